' SPIROM.ASM - counts its runs in a 25LC640 serial EEPROM on the SPI bus
' (R1 on boards/spirom.board, selected by PC2; its contents live in the
' file SPIROM.EEP between runs). At each start it reads the count at
' EEPROM address 0000, adds one, writes it back, writes "EZ8" at 0010-0012
' hex, and sends "SPIROM n " on UART0 (n in decimal, 1-255; a new EEPROM
' holds FF, which counts as 0) and the three bytes read back: "SPIROM 1 EZ8".
'
' The SPI controller (product specification, "Serial Peripheral
' Interface"): a master with SPIEN and MMEN set; writing SPIDATA sends a
' character while the one coming in on MISO shifts in; IRQ in SPISTAT sets
' when it is done (writing 1 clears it) and SPIDATA then holds the byte
' received. With SSIO set, the SS pin (PC2) shows SSV. SCK runs at the
' system clock / (2 x BRG). The 25LC640 (its data sheet): SPI mode 0 (SCK
' idles low, data sampled on the rising edge); CS low starts an
' instruction, CS high ends it. READ 03h and a 16-bit address, then the
' bytes as long as CS stays low. WREN 06h sets the write enable latch,
' which every WRITE needs; WRITE 02h, the address and up to a 32-byte page
' of data; the write starts when CS goes high and takes up to 5 ms, while
' RDSR 05h shows WIP (bit 0 of the status register) set.
'   vboard --board boards/spirom.board --load SPIROM --scenario SPIROM.SCN --uart-stdio

:PAADDR EQU     %FD0            ' port A sub-register select
:PACTL  EQU     %FD1            ' port A sub-register data
:PCADDR EQU     %FD8            ' port C sub-register select
:PCCTL  EQU     %FD9            ' port C sub-register data
:AF     EQU     2               ' sub-register 2: alternate functions
:U0DATA EQU     %F40            ' UART0 transmit / receive data
:U0STAT EQU     %F41            ' UART0 status 0: bit 2 TDRE
:U0CTL0 EQU     %F42            ' UART0 control 0: bit 7 TEN
:U0CTL1 EQU     %F43            ' UART0 control 1
:U0BRH  EQU     %F46            ' UART0 baud rate divisor, high
:U0BRL  EQU     %F47            ' ... and low byte
:SPID   EQU     %F60            ' SPI data
:SPIC   EQU     %F61            ' SPI control: IRQE STR BIRQ PHASE CLKPOL WOR MMEN SPIEN
:SPIS   EQU     %F62            ' SPI status: IRQ OVR COL ABT - - TXST SLAS
:SPIM   EQU     %F63            ' SPI mode: - - DIAG NUMBITS(3) SSIO SSV
:SPIBH  EQU     %F66            ' SPI baud rate, high
:SPIBL  EQU     %F67            ' ... and low byte
:SPH    EQU     %FFE            ' stack pointer, high
:SPL    EQU     %FFF            ' ... and low byte

        ORG     %1000
        JP      :START          ' 1000 reset

:START  DI
        LDX     :SPH,#%0F       ' the stack below F00 hex, top of RAM
        LDX     :SPL,#%00
        LDX     :PAADDR,#:AF
        ORX     :PACTL,#%20     ' PA5 is TXD0
        LDX     :PAADDR,#0
        LDX     :PCADDR,#:AF
        ORX     :PCCTL,#%3C     ' PC2 SS, PC3 SCK, PC4 MOSI, PC5 MISO
        LDX     :PCADDR,#0
        LDX     :U0BRH,#0
        LDX     :U0BRL,#130     ' 20 MHz / (16 x 130) = 9615 baud
        LDX     :U0CTL1,#0
        LDX     :U0CTL0,#%80    ' transmit, no parity
        LDX     :SPIM,#%03      ' SS an output, high: R1 not selected
        LDX     :SPIBH,#0
        LDX     :SPIBL,#10      ' 20 MHz / (2 x 10) = 1 MHz
        LDX     :SPIC,#%03      ' SPIEN, MMEN; PHASE 0, CLKPOL 0: mode 0
        LD      R4,#%00         ' the count at 0000
        LD      R3,#1
        CALL    :READ
        CP      %E0,#%FF        ' a new EEPROM's FF counts as 0
        JR      /NZ,:COUNT
        LD      R0,#0
:COUNT  INC     R0
        LD      %EA,%E0         ' R10 keeps the count
        LD      R4,#%00
        CALL    :BEGIN          ' WRITE 0000: the count
        LD      %E0,%EA
        CALL    :XFER
        CALL    :END
        LD      R4,#%10         ' WRITE 0010: "EZ8", within one page
        CALL    :BEGIN
        LD      R0,#%45
        CALL    :XFER
        LD      R0,#%5A
        CALL    :XFER
        LD      R0,#%38
        CALL    :XFER
        CALL    :END
        LD      R0,#%53         ' "SPIROM "
        CALL    :SEND
        LD      R0,#%50
        CALL    :SEND
        LD      R0,#%49
        CALL    :SEND
        LD      R0,#%52
        CALL    :SEND
        LD      R0,#%4F
        CALL    :SEND
        LD      R0,#%4D
        CALL    :SEND
        LD      R0,#%20
        CALL    :SEND
        LD      %E8,%EA
        CALL    :DEC
        LD      R0,#%20
        CALL    :SEND
        LD      R4,#%10         ' the three bytes at 0010, read back
        LD      R3,#3
        CALL    :READ
        LD      R0,#%0A
        CALL    :SEND
:IDLE   JR      :IDLE

' XFER: sends R0 and puts the byte that came back in R2. Keeps R0.
:XFER   LDX     :SPID,R0
:XWAIT  LDX     R1,:SPIS
        TM      %E1,#%80         ' IRQ: the character is done
        JR      /Z,:XWAIT
        LDX     :SPIS,#%80      ' clear IRQ
        LDX     R2,:SPID
        RET

' SEL and DESEL: CS low and high.
:SEL    LDX     :SPIM,#%02
        RET
:DESEL  LDX     :SPIM,#%03
        RET

' BEGIN: WREN, then WRITE with the address 00:R4; the data follow with XFER.
:BEGIN  CALL    :SEL
        LD      R0,#%06         ' WREN
        CALL    :XFER
        CALL    :DESEL
        CALL    :SEL
        LD      R0,#%02         ' WRITE
        CALL    :XFER
        LD      R0,#%00
        CALL    :XFER
        LD      %E0,%E4
        JR      :XFER

' END: CS high starts the write; then RDSR until WIP is 0.
:END    CALL    :DESEL
        CALL    :SEL
        LD      R0,#%05         ' RDSR, read again and again
        CALL    :XFER
:EPOLL  CALL    :XFER
        TM      %E2,#%01         ' WIP
        JR      /NZ,:EPOLL
        JR      :DESEL

' READ: R3 bytes from 00:R4 on, each sent on UART0 unless R3 is 1 (then
' kept in R0).
:READ   LD      %E5,%E3         ' R5: how many, R3 counts down
        CALL    :SEL
        LD      R0,#%03         ' READ
        CALL    :XFER
        LD      R0,#%00
        CALL    :XFER
        LD      %E0,%E4
        CALL    :XFER
:RNEXT  CALL    :XFER
        LD      %E0,%E2
        CP      %E5,#1
        JR      /Z,:RKEEP
        CALL    :SEND
:RKEEP  DJNZ    R3,:RNEXT
        JR      :DESEL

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
