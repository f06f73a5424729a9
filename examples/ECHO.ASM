' ECHO.ASM - the board's side of SUNAP: UART0 at 9600 baud, 8N1. Echoes
' every byte it receives and, after "0" and CR, sends a block of data
' between two "~" (SUNAP's menu item 1 saves what is between them).
' Polls the UART: no interrupts. Page 08 (1000-11FF hex): erase page 8
' and write ECHO.OJ1 with TIBEL, reset the board, then talk to it with SUNAP
' on UART0's port (vboard --uart-port).

:PAADDR EQU     %FD0            ' port A sub-register select
:PACTL  EQU     %FD1            ' port A sub-register data
:AF     EQU     2               ' sub-register 2: alternate functions
:U0DATA EQU     %F40            ' UART0 transmit / receive data
:U0STAT EQU     %F41            ' UART0 status 0: bit 7 RDA, bit 2 TDRE
:U0CTL0 EQU     %F42            ' UART0 control 0: bit 7 TEN, bit 6 REN
:U0CTL1 EQU     %F43            ' UART0 control 1
:U0BRH  EQU     %F46            ' UART0 baud rate divisor, high
:U0BRL  EQU     %F47            ' ... and low byte
:SPH    EQU     %FFE            ' stack pointer, high
:SPL    EQU     %FFF            ' ... and low byte
:CR     EQU     13

        ORG     %1000
        JP      :START          ' the board's start-up starts 1000 hex
' TEXT (1003 hex): what "0" CR asks for, up to the 00h byte.
:TEXT   DB      %0D             ' CR
        DB      %0A             ' LF
        DB      %53             ' S
        DB      %65             ' e
        DB      %6E             ' n
        DB      %64             ' d
        DB      %69             ' i
        DB      %6E             ' n
        DB      %67             ' g
        DB      %20             ' blank
        DB      %62             ' b
        DB      %6C             ' l
        DB      %6F             ' o
        DB      %63             ' c
        DB      %6B             ' k
        DB      %0D             ' CR
        DB      %0A             ' LF
        DB      %7E             ' ~
        DB      %45             ' E
        DB      %43             ' C
        DB      %48             ' H
        DB      %4F             ' O
        DB      %2E             ' .
        DB      %41             ' A
        DB      %53             ' S
        DB      %4D             ' M
        DB      %20             ' blank
        DB      %64             ' d
        DB      %61             ' a
        DB      %74             ' t
        DB      %61             ' a
        DB      %20             ' blank
        DB      %62             ' b
        DB      %6C             ' l
        DB      %6F             ' o
        DB      %63             ' c
        DB      %6B             ' k
        DB      %0D             ' CR
        DB      %0A             ' LF
        DB      %30             ' 0
        DB      %30             ' 0
        DB      %30             ' 0
        DB      %30             ' 0
        DB      %20             ' blank
        DB      %30             ' 0
        DB      %31             ' 1
        DB      %30             ' 0
        DB      %32             ' 2
        DB      %30             ' 0
        DB      %33             ' 3
        DB      %30             ' 0
        DB      %34             ' 4
        DB      %30             ' 0
        DB      %35             ' 5
        DB      %30             ' 0
        DB      %36             ' 6
        DB      %30             ' 0
        DB      %37             ' 7
        DB      %30             ' 0
        DB      %38             ' 8
        DB      %0D             ' CR
        DB      %0A             ' LF
        DB      %30             ' 0
        DB      %30             ' 0
        DB      %30             ' 0
        DB      %38             ' 8
        DB      %20             ' blank
        DB      %30             ' 0
        DB      %39             ' 9
        DB      %30             ' 0
        DB      %41             ' A
        DB      %30             ' 0
        DB      %42             ' B
        DB      %30             ' 0
        DB      %43             ' C
        DB      %30             ' 0
        DB      %44             ' D
        DB      %30             ' 0
        DB      %45             ' E
        DB      %30             ' 0
        DB      %46             ' F
        DB      %31             ' 1
        DB      %30             ' 0
        DB      %0D             ' CR
        DB      %0A             ' LF
        DB      %7E             ' ~
        DB      %0D             ' CR
        DB      %0A             ' LF
        DB      %44             ' D
        DB      %6F             ' o
        DB      %6E             ' n
        DB      %65             ' e
        DB      %0D             ' CR
        DB      %0A             ' LF
        DB      %00             ' end
:START  DI
        LDX     :SPH,#%0F       ' the stack below F00 hex, top of RAM
        LDX     :SPL,#%00
        LDX     :PAADDR,#:AF
        ORX     :PACTL,#%30     ' PA4 is RXD0, PA5 is TXD0
        LDX     :PAADDR,#0
        LDX     :U0BRH,#0
        LDX     :U0BRL,#130     ' 20 MHz / (16 x 130) = 9615 baud
        LDX     :U0CTL1,#0
        LDX     :U0CTL0,#%C0    ' transmit and receive, no parity
        LD      R3,#0           ' R3: the byte received before
:WAIT   LDX     R0,:U0STAT
        AND     %E0,#%80        ' a byte received?
        JR      /Z,:WAIT
        LDX     R0,:U0DATA
        CALL    :SEND           ' echo it
        CP      %E0,#:CR
        JR      /NE,:KEEP
        CP      %E3,#48     ' "0"
        JR      /NE,:KEEP
        CALL    :BLOCK
:KEEP   LD      %E3,%E0
        JR      :WAIT

' SEND: sends R0 once the transmit data register is empty. Keeps R0.
:SEND   LDX     R1,:U0STAT
        AND     %E1,#%04        ' TDRE
        JR      /Z,:SEND
        LDX     :U0DATA,R0
        RET

' BLOCK: sends :TEXT up to its 00h byte. Keeps R0.
:BLOCK  PUSH    %E0
        LD      R4,#%10         ' RR4 points at :TEXT (1003 hex)
        LD      R5,#%03
:NEXT   LDC     R0,@RR4
        CP      %E0,#0
        JR      /Z,:END
        CALL    :SEND
        INCW    %E4
        JR      :NEXT
:END    POP     %E0
        RET
