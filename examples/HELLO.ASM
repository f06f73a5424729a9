' HELLO.ASM - says HELLO on a 16x2 character LCD (HD44780) wired to port E
' in 4-bit mode (boards/lcd.board: RS PE0, RW PE1, E PE2, D4-D7 PE4-PE7)
' and counts from 00 to 42 on its second line: "EZ8 42" at the end.
'
' The HD44780U data sheet: after power-on the program waits more than
' 40 ms, then initializes by instruction: 3 (8-bit) three times, with
' 4.1 ms and 100 us between the first ones, then 2 (4-bit). From then on
' each byte goes as two nibbles, the high one first, each latched by the
' falling edge of E; the busy flag is read with RS 0 and RW 1 (D7 of the
' first nibble while E is high) and each instruction waits until it is 0.
' Function set 28 (4 bits, 2 lines), display off 08, clear 01, entry mode
' 06 (increment), display on 0C; DDRAM address 80 is line 1, C0 line 2.
' Page 08 (1000-11FF hex).
'   vboard --board boards/lcd.board --load HELLO --scenario HELLO.SCN

:PEADDR EQU     %FE0            ' port E sub-register select
:PECTL  EQU     %FE1            ' port E sub-register data
:PEIN   EQU     %FE2            ' port E pins
:PEOUT  EQU     %FE3            ' port E output
:DDR    EQU     1               ' sub-register 1: data direction, 1 = input
:SPH    EQU     %FFE            ' stack pointer, high
:SPL    EQU     %FFF            ' ... and low byte
:RS     EQU     %01             ' PE0
:RW     EQU     %02             ' PE1
:E      EQU     %04             ' PE2

        ORG     %1000
        JP      :START          ' 1000 reset

:START  DI
        LDX     :SPH,#%0F       ' the stack below F00 hex, top of RAM
        LDX     :SPL,#%00
        LDX     :PEOUT,#0
        LDX     :PEADDR,#:DDR
        LDX     :PECTL,#%08     ' PE0-PE2, PE4-PE7 outputs
        LDX     :PEADDR,#0
        LD      R5,#6           ' more than 40 ms
        CALL    :WAIT
        LD      R0,#%30         ' 8-bit, three times
        CALL    :NIBBLE
        LD      R5,#1           ' more than 4.1 ms
        CALL    :WAIT
        LD      R0,#%30
        CALL    :NIBBLE
        LD      R5,#1           ' more than 100 us
        CALL    :WAIT
        LD      R0,#%30
        CALL    :NIBBLE
        LD      R5,#1
        CALL    :WAIT
        LD      R0,#%20         ' 4-bit
        CALL    :NIBBLE
        LD      R0,#%28         ' 4 bits, 2 lines, 5x8 dots
        CALL    :CMD
        LD      R0,#%08         ' display off
        CALL    :CMD
        LD      R0,#%01         ' clear
        CALL    :CMD
        LD      R0,#%06         ' increment, no shift
        CALL    :CMD
        LD      R0,#%0C         ' display on, no cursor
        CALL    :CMD
        LD      R0,#%48         ' "HELLO"
        CALL    :DATA
        LD      R0,#%45
        CALL    :DATA
        LD      R0,#%4C
        CALL    :DATA
        CALL    :DATA
        LD      R0,#%4F
        CALL    :DATA
        LD      R0,#%C0         ' line 2
        CALL    :CMD
        LD      R0,#%45         ' "EZ8 "
        CALL    :DATA
        LD      R0,#%5A
        CALL    :DATA
        LD      R0,#%38
        CALL    :DATA
        LD      R0,#%20
        CALL    :DATA
        LD      R8,#0           ' R8: the count in BCD
:COUNT  LD      R0,#%C4         ' line 2, column 5
        CALL    :CMD
        LD      %E0,%E8
        SWAP    %E0
        AND     %E0,#%0F
        ADD     %E0,#%30
        CALL    :DATA
        LD      %E0,%E8
        AND     %E0,#%0F
        ADD     %E0,#%30
        CALL    :DATA
        CP      %E8,#%42
        JR      /Z,:IDLE
        ADD     %E8,#1
        DA      %E8
        JR      :COUNT
:IDLE   JR      :IDLE

' CMD: the instruction R0, once the busy flag is 0; DATA: the character.
:CMD    CALL    :READY
        CLR     %E2             ' RS 0
        JR      :BYTE
:DATA   CALL    :READY
        LD      R2,#:RS
' BYTE: R0 as two nibbles with RS as R2 has it. Keeps R0.
:BYTE   LD      %E1,%E0
        AND     %E1,#%F0
        OR      %E1,%E2
        CALL    :PULSE
        LD      %E1,%E0
        SWAP    %E1
        AND     %E1,#%F0
        OR      %E1,%E2
        JR      :PULSE
' NIBBLE: the high nibble of R0 with RS 0.
:NIBBLE LD      %E1,%E0
        AND     %E1,#%F0
' PULSE: R1 on the port, then E high and low again.
:PULSE  LDX     :PEOUT,R1
        OR      %E1,#:E
        LDX     :PEOUT,R1
        AND     %E1,#%FB
        LDX     :PEOUT,R1
        RET

' READY: until the busy flag (D7 of the first nibble read) is 0.
:READY  LDX     :PEADDR,#:DDR
        LDX     :PECTL,#%F8     ' D4-D7 inputs
        LDX     :PEADDR,#0
:RPOLL  LDX     :PEOUT,#:RW
        LDX     :PEOUT,#%06     ' the high nibble: busy flag and AC6-AC4
        LDX     R3,:PEIN
        LDX     :PEOUT,#:RW
        LDX     :PEOUT,#%06     ' the low nibble, read and let go
        LDX     :PEOUT,#:RW
        TM      %E3,#%80
        JR      /NZ,:RPOLL
        LDX     :PEOUT,#0
        LDX     :PEADDR,#:DDR
        LDX     :PECTL,#%08     ' D4-D7 outputs again
        LDX     :PEADDR,#0
        RET

' WAIT: R5 x about 10 ms (256 x 256 turns of DJNZ at 20 MHz and more).
:WAIT   CLR     %E6
:WOUT   CLR     %E7
:WIN    DJNZ    R7,:WIN
        DJNZ    R6,:WOUT
        DJNZ    R5,:WAIT
        RET
