' TIMER.ASM - blinks pin 0 of port A from timer 0's interrupt: the pin
' changes every 200 ms (a period of 400 ms, 2.5 Hz) while the CPU sleeps in
' HALT between interrupts. Page 08 (1000-11FF hex).
'
' Interrupt vectors: page 00 is the board's and stays closed; its vectors
' send each interrupt to a slot of a jump table at 1000 hex, 3 bytes a
' slot, in the order of the vectors: 1000 reset (the program's start),
' 1003 watchdog, 1006 (unused), 1009 timer 2, 100C timer 1, 100F timer 0,
' 1012 UART0 receive, 1015 UART0 transmit ... (README, "Running a program
' on the board").
' A program fills the table up to the last slot it uses.

:PAADDR EQU     %FD0            ' port A sub-register select
:PACTL  EQU     %FD1            ' port A sub-register data
:PAOUT  EQU     %FD3            ' port A output
:DDR    EQU     1               ' sub-register 1: data direction
:T0H    EQU     %F00            ' timer 0 count, high and low
:T0L    EQU     %F01
:T0RH   EQU     %F02            ' timer 0 reload, high and low
:T0RL   EQU     %F03
:T0CTL1 EQU     %F07            ' timer 0 control 1: TEN, PRES, TMODE
:IRQ0   EQU     %FC0            ' interrupt requests 0
:IRQ0EL EQU     %FC2            ' interrupt request 0 enable, low bits
:SPH    EQU     %FFE            ' stack pointer, high
:SPL    EQU     %FFF            ' ... and low byte

        ORG     %1000
        JP      :START          ' 1000 reset
        JP      :IGNORE         ' 1003 watchdog
        JP      :IGNORE         ' 1006 unused
        JP      :IGNORE         ' 1009 timer 2
        JP      :IGNORE         ' 100C timer 1
        JP      :TICK           ' 100F timer 0

:START  DI
        LDX     :SPH,#%0F       ' the stack below F00 hex, top of RAM
        LDX     :SPL,#%00
        LDX     :PAADDR,#:DDR   ' select data direction ...
        ANDX    :PACTL,#%FE     ' ... and make pin 0 an output
        LDX     :PAADDR,#0
        LDX     :T0H,#%00       ' count from 1 ...
        LDX     :T0L,#%01
        LDX     :T0RH,#%7A      ' ... to 31250 (7A12 hex): 31250 x 128 clocks
        LDX     :T0RL,#%12      ' of 20 MHz = 200 ms
        LDX     :T0CTL1,#%B9    ' enabled, prescale 128, continuous
        LDX     :IRQ0,#0
        ORX     :IRQ0EL,#%20    ' timer 0's request at level 1
        EI
:SLEEP  HALT                    ' wait for the next interrupt
        JR      :SLEEP

' TICK: timer 0 reached its reload value.
:TICK   XORX    :PAOUT,#%01     ' toggle pin 0
:IGNORE IRET
