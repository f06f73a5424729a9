' BOOT.ASM - counts its boots in a 24C02 serial EEPROM on the I2C bus
' (E1 at 50 hex on boards/eeprom.board, whose contents live in the file
' BOOT.EEP between runs). At each start it reads the count at EEPROM
' address 00, adds one, writes it back, and sends "BOOT n" on UART0 (n in
' decimal, 1-255; a new EEPROM holds FF, which counts as 0). It also
' writes "EZ8" at 10-12 hex as one page write and reads it back with a
' sequential read, which it sends after the count: "BOOT 1 EZ8".
'
' The I2C controller (product specification, "I2C Controller"): the
' program loads the address byte into I2CDATA and sets START; TDRE tells
' when I2CDATA may take the next byte, TAS is set while the address goes
' out, ACK and NCKI tell whether it was acknowledged; STOP is sent after
' the byte under way. The 24C02 (its data sheet): a byte or page write
' is the device address, the word address and the data; the part then
' writes for up to 5 ms and does not acknowledge its address meanwhile
' (acknowledge polling); a random read is a write of the word address,
' a repeated START with the read address and the bytes, the last one
' not acknowledged. Page 08 (1000-11FF hex).
'   vboard --board boards/eeprom.board --load BOOT --scenario BOOT.SCN --uart-stdio

:PAADDR EQU     %FD0            ' port A sub-register select
:PACTL  EQU     %FD1            ' port A sub-register data
:AF     EQU     2               ' sub-register 2: alternate functions
:U0DATA EQU     %F40            ' UART0 transmit / receive data
:U0STAT EQU     %F41            ' UART0 status 0: bit 2 TDRE
:U0CTL0 EQU     %F42            ' UART0 control 0: bit 7 TEN
:U0CTL1 EQU     %F43            ' UART0 control 1
:U0BRH  EQU     %F46            ' UART0 baud rate divisor, high
:U0BRL  EQU     %F47            ' ... and low byte
:I2CD   EQU     %F50            ' I2C data
:I2CS   EQU     %F51            ' I2C status: TDRE RDRF ACK 10B RD TAS DSS NCKI
:I2CC   EQU     %F52            ' I2C control: IEN START STOP BIRQ TXI NAK FLUSH FILTEN
:I2CBH  EQU     %F53            ' I2C baud rate, high
:I2CBL  EQU     %F54            ' ... and low byte
:SPH    EQU     %FFE            ' stack pointer, high
:SPL    EQU     %FFF            ' ... and low byte
:EEW    EQU     %A0             ' the 24C02 at 50 hex, writing
:EER    EQU     %A1             ' ... reading

        ORG     %1000
        JP      :START          ' 1000 reset

:START  DI
        LDX     :SPH,#%0F       ' the stack below F00 hex, top of RAM
        LDX     :SPL,#%00
        LDX     :PAADDR,#:AF
        ORX     :PACTL,#%E0     ' PA5 is TXD0, PA6 SCL, PA7 SDA
        LDX     :PAADDR,#0
        LDX     :U0BRH,#0
        LDX     :U0BRL,#130     ' 20 MHz / (16 x 130) = 9615 baud
        LDX     :U0CTL1,#0
        LDX     :U0CTL0,#%80    ' transmit, no parity
        LDX     :I2CBH,#0
        LDX     :I2CBL,#50      ' 20 MHz / (4 x 50) = 100 kHz
        LDX     :I2CC,#%80      ' IEN
        LD      R4,#%00         ' the count at 00
        CALL    :RDBYTE
        CP      %E0,#%FF        ' a new EEPROM's FF counts as 0
        JR      /NZ,:COUNT
        LD      R0,#0
:COUNT  INC     R0
        LD      %EA,%E0
        LD      %E5,%E0
        CALL    :WRBYTE
        LD      R4,#%10         ' "EZ8" at 10 hex, one page write
        CALL    :BEGIN
        LD      R0,#%45
        CALL    :PUT
        LD      R0,#%5A
        CALL    :PUT
        LD      R0,#%38
        CALL    :PUT
        CALL    :END
        LD      R0,#%42         ' "BOOT "
        CALL    :SEND
        LD      R0,#%4F
        CALL    :SEND
        CALL    :SEND
        LD      R0,#%54
        CALL    :SEND
        LD      R0,#%20
        CALL    :SEND
        LD      %E8,%EA
        CALL    :DEC
        LD      R0,#%20
        CALL    :SEND
        LD      R4,#%10         ' the three bytes at 10 hex, read back
        LD      R3,#3
        CALL    :READ
        LD      R0,#%0A
        CALL    :SEND
:IDLE   JR      :IDLE

' BEGIN: START with the write address, polling while the part writes,
' then the word address R4. The bytes follow with PUT.
:BEGIN  LDX     :I2CD,#:EEW
        ORX     :I2CC,#%40      ' START
:BTDRE  LDX     R1,:I2CS
        TM      %E1,#%80         ' TDRE: the address went out of I2CDATA
        JR      /Z,:BTDRE
:BTAS   LDX     R1,:I2CS
        TM      %E1,#%04         ' TAS: until the acknowledge is in
        JR      /NZ,:BTAS
        TM      %E1,#%01         ' NCKI: still writing, not acknowledged
        JR      /Z,:BACKED
        ORX     :I2CC,#%20      ' STOP, and poll again
        CALL    :SDONE
        JR      :BEGIN
:BACKED LD      %E0,%E4
' PUT: sends R0 once I2CDATA is free.
:PUT    LDX     R1,:I2CS
        TM      %E1,#%80         ' TDRE
        JR      /Z,:PUT
        LDX     :I2CD,R0
        RET

' END: STOP after the last byte; the part starts writing.
:END    LDX     R1,:I2CS
        TM      %E1,#%80         ' the last byte went into the shift register
        JR      /Z,:END
        ORX     :I2CC,#%20      ' STOP
' SDONE: until the controller has sent the STOP.
:SDONE  LDX     R1,:I2CC
        TM      %E1,#%20
        JR      /NZ,:SDONE
        RET

' WRBYTE: R5 into address R4.
:WRBYTE CALL    :BEGIN
        LD      %E0,%E5
        CALL    :PUT
        JR      :END

' RDBYTE: the byte at R4 into R0.
:RDBYTE LD      R3,#1
        CALL    :READ
        RET

' READ: R3 bytes from R4 on, each sent on UART0 unless R3 is 1 (then
' kept in R0): the word address, a repeated START to read, the bytes.
:READ   LD      %E2,%E3           ' R2: how many, R3 counts down
        CALL    :BEGIN
        LD      R0,#:EER        ' the read address, after the word address
        CALL    :PUT
        ORX     :I2CC,#%40      ' repeated START once the word address is out
:RTDRE  LDX     R1,:I2CS
        TM      %E1,#%80         ' the read address is going out
        JR      /Z,:RTDRE
:RNEXT  CP      %E3,#1
        JR      /NZ,:RWAIT
        ORX     :I2CC,#%24      ' the last byte: NAK it, then STOP
:RWAIT  LDX     R1,:I2CS
        TM      %E1,#%40         ' RDRF
        JR      /Z,:RWAIT
        LDX     R0,:I2CD
        CP      %E2,#1
        JR      /Z,:RKEEP
        CALL    :SEND
:RKEEP  DJNZ    R3,:RNEXT
        PUSH    %E0
        CALL    :SDONE
        POP     %E0
        RET

' DEC: R8 in decimal, without leading zeros.
:DEC    LD      R12,#0          ' R12: a digit was sent
        LD      R11,#100
        CALL    :DIGIT
        LD      R11,#10
        CALL    :DIGIT
        LD      R12,#1
        LD      R11,#1
' DIGIT: how many times R11 goes into R8, sent as a digit; R8 keeps the rest.
:DIGIT  LD      R0,#%30
:DSUB   SUB     %E8,%EB
        JR      /C,:DBACK
        INC     R0
        JR      :DSUB
:DBACK  ADD     %E8,%EB
        CP      %E0,#%30
        JR      /NZ,:SHOW
        CP      %EC,#0
        JR      /Z,:QUIET
:SHOW   LD      R12,#1
' SEND: sends R0 once the transmit data register is empty. Keeps R0.
:SEND   LDX     R1,:U0STAT
        TM      %E1,#%04         ' TDRE
        JR      /Z,:SEND
        LDX     :U0DATA,R0
:QUIET  RET
