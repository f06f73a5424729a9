' CLOCK.ASM - reads a DS1307-style real-time clock on the I2C bus (CLOCK
' at 68 hex on boards/clock.board) and sends the date and time on UART0
' each time the seconds change: "2026-12-31 23:59:59". A clock that is
' halted (CH, bit 7 of its seconds register, set) is first set to
' 2026-01-01 00:00:00, 24-hour mode, which starts it.
'
' The DS1307 (its data sheet): registers 00-06 hold seconds, minutes,
' hours, day, date, month and year in BCD; a write sends the register
' pointer, then the bytes; a read of the time is a write of the pointer,
' a repeated START with the read address, and the bytes, the last one not
' acknowledged. The I2C controller (product specification, "I2C
' Controller"): the address byte goes into I2CDATA before START; TDRE
' tells when I2CDATA takes the next byte; reading, RDRF tells a byte came
' in, and the byte under way when STOP is set is the last.
' Page 08 (1000-11FF hex).
'   vboard --board boards/clock.board --load CLOCK --scenario CLOCK.SCN --uart-stdio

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
:RTCW   EQU     %D0             ' the clock at 68 hex, writing
:RTCR   EQU     %D1             ' ... reading
:TIME   EQU     %20             ' registers 20-26: the clock's 00-06
:LAST   EQU     %27             ' the seconds sent last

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
        LD      :LAST,#%FF
        CALL    :GET
        TM      :TIME,#%80      ' CH: the clock is halted
        JR      /Z,:LOOP
        CALL    :SET
:LOOP   CALL    :GET
        CP      :TIME,:LAST
        JR      /Z,:LOOP
        LD      :LAST,:TIME
        LD      R0,#%32         ' "20"
        CALL    :SEND
        LD      R0,#%30
        CALL    :SEND
        LD      %E4,%26          ' year
        CALL    :BCD
        LD      R0,#%2D         ' "-"
        CALL    :SEND
        LD      %E4,%25          ' month
        CALL    :BCD
        LD      R0,#%2D
        CALL    :SEND
        LD      %E4,%24          ' date
        CALL    :BCD
        LD      R0,#%20
        CALL    :SEND
        LD      %E4,%22          ' hours (24-hour mode)
        AND     %E4,#%3F
        CALL    :BCD
        LD      R0,#%3A         ' ":"
        CALL    :SEND
        LD      %E4,%21          ' minutes
        CALL    :BCD
        LD      R0,#%3A
        CALL    :SEND
        LD      %E4,%20          ' seconds
        CALL    :BCD
        LD      R0,#%0A
        CALL    :SEND
        JR      :LOOP

' GET: the clock's registers 00-06 into TIME.
:GET    CALL    :BEGIN
        LD      R0,#0           ' the register pointer
        CALL    :PUT
        LD      R0,#:RTCR       ' the read address ...
        CALL    :PUT
        ORX     :I2CC,#%40      ' ... after a repeated START
:GTDRE  LDX     R1,:I2CS
        TM      %E1,#%80        ' the read address is going out
        JR      /Z,:GTDRE
        LD      R2,#:TIME
        LD      R3,#7
:GNEXT  CP      %E3,#1
        JR      /NZ,:GWAIT
        ORX     :I2CC,#%24      ' the last byte: NAK it, then STOP
:GWAIT  LDX     R1,:I2CS
        TM      %E1,#%40        ' RDRF
        JR      /Z,:GWAIT
        LDX     R0,:I2CD
        LD      @%E2,%E0
        INC     R2
        DJNZ    R3,:GNEXT
        JR      :SDONE

' SET: 2026-01-01 00:00:00, a Thursday (day 5), CH clear.
:SET    CALL    :BEGIN
        LD      R0,#0           ' from register 00
        CALL    :PUT
        LD      R0,#%00         ' seconds, CH clear: the clock runs
        CALL    :PUT
        LD      R0,#%00         ' minutes
        CALL    :PUT
        LD      R0,#%00         ' hours, 24-hour mode
        CALL    :PUT
        LD      R0,#%05         ' day
        CALL    :PUT
        LD      R0,#%01         ' date
        CALL    :PUT
        LD      R0,#%01         ' month
        CALL    :PUT
        LD      R0,#%26         ' year
        CALL    :PUT
:END    LDX     R1,:I2CS
        TM      %E1,#%80        ' the last byte went into the shift register
        JR      /Z,:END
        ORX     :I2CC,#%20      ' STOP
' SDONE: until the controller has sent the STOP.
:SDONE  LDX     R1,:I2CC
        TM      %E1,#%20
        JR      /NZ,:SDONE
        RET

' BEGIN: START with the write address.
:BEGIN  LDX     :I2CD,#:RTCW
        ORX     :I2CC,#%40      ' START
        RET
' PUT: sends R0 once I2CDATA is free.
:PUT    LDX     R1,:I2CS
        TM      %E1,#%80        ' TDRE
        JR      /Z,:PUT
        LDX     :I2CD,R0
        RET

' BCD: R4 as two digits.
:BCD    LD      %E0,%E4
        SWAP    %E0
        AND     %E0,#%0F
        ADD     %E0,#%30
        CALL    :SEND
        LD      %E0,%E4
        AND     %E0,#%0F
        ADD     %E0,#%30
' SEND: sends R0 once the transmit data register is empty. Keeps R0.
:SEND   LDX     R1,:U0STAT
        TM      %E1,#%04        ' TDRE
        JR      /Z,:SEND
        LDX     :U0DATA,R0
        RET
