' BUTTON.ASM - counts the presses of button B1 and sends the count on
' UART0 ("COUNT 01" ...) and shows it on the LEDs LED1-LED4 (PG0-PG3),
' as the default board (boards/default.board) wires them. B1 pulls PD2
' low; its falling edge requests PD2's port interrupt, and the program
' takes a press only when the pin is still low 20 ms later (a bouncing
' contact makes several edges). Page 08 (1000-11FF hex).
' Its scenario BUTTON.SCN presses B1 and checks what it says:
'   vboard --load BUTTON --scenario BUTTON.SCN --uart-stdio

:PAADDR EQU     %FD0            ' port A sub-register select
:PACTL  EQU     %FD1            ' port A sub-register data
:PDIN   EQU     %FDE            ' port D input
:PGADDR EQU     %FE8            ' port G sub-register select
:PGCTL  EQU     %FE9            ' port G sub-register data
:PGOUT  EQU     %FEB            ' port G output
:DDR    EQU     1               ' sub-register 1: data direction
:AF     EQU     2               ' sub-register 2: alternate functions
:U0DATA EQU     %F40            ' UART0 transmit / receive data
:U0STAT EQU     %F41            ' UART0 status 0: bit 2 TDRE
:U0CTL0 EQU     %F42            ' UART0 control 0: bit 7 TEN
:U0CTL1 EQU     %F43            ' UART0 control 1
:U0BRH  EQU     %F46            ' UART0 baud rate divisor, high
:U0BRL  EQU     %F47            ' ... and low byte
:IRQ1   EQU     %FC3            ' interrupt requests 1: port A/D pins
:IRQ1EL EQU     %FC5            ' interrupt request 1 enable, low bits
:IRQPS  EQU     %FCE            ' port select: bit n set, pin n of port D
:SPH    EQU     %FFE            ' stack pointer, high
:SPL    EQU     %FFF            ' ... and low byte

' The jump table the board's start-up sends the vectors to (README,
' "Running a program on the board"), up to PD2's slot at 1030 hex.
        ORG     %1000
        JP      :START          ' 1000 reset
        JP      :IGNORE         ' 1003 watchdog
        JP      :IGNORE         ' 1006 unused
        JP      :IGNORE         ' 1009 timer 2
        JP      :IGNORE         ' 100C timer 1
        JP      :IGNORE         ' 100F timer 0
        JP      :IGNORE         ' 1012 UART0 receive
        JP      :IGNORE         ' 1015 UART0 transmit
        JP      :IGNORE         ' 1018 I2C
        JP      :IGNORE         ' 101B SPI
        JP      :IGNORE         ' 101E ADC
        JP      :IGNORE         ' 1021 port A/D pin 7
        JP      :IGNORE         ' 1024 pin 6
        JP      :IGNORE         ' 1027 pin 5
        JP      :IGNORE         ' 102A pin 4
        JP      :IGNORE         ' 102D pin 3
        JP      :EDGE           ' 1030 pin 2
' "COUNT " (1033 hex), up to its 00h byte.
:COUNT  DB      %43             ' C
        DB      %4F             ' O
        DB      %55             ' U
        DB      %4E             ' N
        DB      %54             ' T
        DB      %20             ' space
        DB      %00             ' end

:START  DI
        LDX     :SPH,#%0F       ' the stack below F00 hex, top of RAM
        LDX     :SPL,#%00
        LDX     :PAADDR,#:AF
        ORX     :PACTL,#%20     ' PA5 is TXD0
        LDX     :PAADDR,#0
        LDX     :U0BRH,#0
        LDX     :U0BRL,#130     ' 20 MHz / (16 x 130) = 9615 baud
        LDX     :U0CTL1,#0
        LDX     :U0CTL0,#%80    ' transmit, no parity
        LDX     :PGADDR,#:DDR
        ANDX    :PGCTL,#%F0     ' PG0-PG3 drive the LEDs
        LDX     :PGADDR,#0
        LDX     :PGOUT,#0
        ORX     :IRQPS,#%04     ' IRQ1 bit 2 is PD2 (not PA2) ...
        LDX     :IRQ1,#0
        ORX     :IRQ1EL,#%04    ' ... at level 1; falling edge (IRQES 0)
        LD      R3,#0           ' R3: the count in BCD, for the text
        LD      R6,#0           ' R6: the count, for the LEDs
        LD      R7,#0           ' R7: an edge came
        EI
:IDLE   HALT                    ' until B1's edge
        CP      %E7,#0
        JR      /Z,:IDLE
        CALL    :PAUSE          ' let the contact settle
        LDX     R0,:PDIN
        AND     %E0,#%04
        JR      /NZ,:AGAIN      ' high again: it bounced, no press
        ADD     %E3,#1
        DA      %E3
        INC     R6
        LDX     :PGOUT,R6       ' the count's low four bits on the LEDs
        CALL    :SAY
:HELD   LDX     R0,:PDIN        ' until B1 is let go ...
        AND     %E0,#%04
        JR      /Z,:HELD
        CALL    :PAUSE          ' ... and has settled
:AGAIN  LD      R7,#0
        JR      :IDLE

' EDGE: PD2 fell.
:EDGE   LD      R7,#1
:IGNORE IRET

' PAUSE: about 20 ms (50000 turns of 8 clocks at 20 MHz). Keeps R0-R3.
:PAUSE  LD      R4,#%C3
        LD      R5,#%50
:WAIT   DECW    %E4
        JR      /NZ,:WAIT
        RET

' SAY: sends "COUNT nn" and LF, the count R3 as two decimal digits.
:SAY    LD      R4,#%10         ' RR4 points at "COUNT " (1033 hex)
        LD      R5,#%33
:TEXT   LDC     R0,@RR4
        CP      %E0,#0
        JR      /Z,:DIGITS
        CALL    :SEND
        INCW    %E4
        JR      :TEXT
:DIGITS LD      %E0,%E3
        SWAP    %E0
        AND     %E0,#%0F
        ADD     %E0,#%30        ' tens
        CALL    :SEND
        LD      %E0,%E3
        AND     %E0,#%0F
        ADD     %E0,#%30        ' ones
        CALL    :SEND
        LD      R0,#%0A         ' LF
' SEND: sends R0 once the transmit data register is empty. Keeps R0.
:SEND   LDX     R1,:U0STAT
        AND     %E1,#%04        ' TDRE
        JR      /Z,:SEND
        LDX     :U0DATA,R0
        RET
