' SEVEN.ASM - counts from 00 to 42 on two multiplexed 7-segment digits
' (boards/seven.board: segments a-g on PF0-PF6 shared by both digits,
' common cathodes selected by PD0 for the tens and PD1 for the ones), then
' keeps showing 42. A digit is lit while its select pin is 0; the program
' lights one digit at a time, a few hundred times a second, and counts up
' every 32 rounds.
'
' A common-cathode 7-segment digit: a segment lights when its anode is
' driven high while the common cathode is pulled low. The usual patterns,
' bit 0 = a ... bit 6 = g: 0 3F, 1 06, 2 5B, 3 4F, 4 66, 5 6D, 6 7D, 7 07,
' 8 7F, 9 6F. Page 08 (1000-11FF hex).
'   vboard --board boards/seven.board --load SEVEN --scenario SEVEN.SCN

:PDADDR EQU     %FDC            ' port D sub-register select
:PDCTL  EQU     %FDD            ' port D sub-register data
:PDOUT  EQU     %FDF            ' port D output
:PFADDR EQU     %FE4            ' port F sub-register select
:PFCTL  EQU     %FE5            ' port F sub-register data
:PFOUT  EQU     %FE7            ' port F output
:DDR    EQU     1               ' sub-register 1: data direction, 1 = input
:SPH    EQU     %FFE            ' stack pointer, high
:SPL    EQU     %FFF            ' ... and low byte
:FONT   EQU     %30             ' registers 30-39: the digits' patterns

        ORG     %1000
        JP      :START          ' 1000 reset

:START  DI
        LDX     :SPH,#%0F       ' the stack below F00 hex, top of RAM
        LDX     :SPL,#%00
        LDX     :PDOUT,#%03     ' both digits off
        LDX     :PFOUT,#%00
        LDX     :PDADDR,#:DDR
        LDX     :PDCTL,#%FC     ' PD0, PD1 outputs
        LDX     :PDADDR,#0
        LDX     :PFADDR,#:DDR
        LDX     :PFCTL,#%80     ' PF0-PF6 outputs
        LDX     :PFADDR,#0
        LD      %30,#%3F
        LD      %31,#%06
        LD      %32,#%5B
        LD      %33,#%4F
        LD      %34,#%66
        LD      %35,#%6D
        LD      %36,#%7D
        LD      %37,#%07
        LD      %38,#%7F
        LD      %39,#%6F
        LD      R8,#0           ' R8: the count in BCD
:ROUND  LD      R9,#32          ' R9: rounds until the next count
:SHOW   LD      %E4,%E8         ' the tens
        SWAP    %E4
        AND     %E4,#%0F
        LD      R5,#%02         ' PD0 low: the tens' digit
        CALL    :LIGHT
        LD      %E4,%E8         ' the ones
        AND     %E4,#%0F
        LD      R5,#%01         ' PD1 low: the ones' digit
        CALL    :LIGHT
        DJNZ    R9,:SHOW
        CP      %E8,#%42
        JR      /Z,:ROUND       ' 42: show it for ever
        ADD     %E8,#1
        DA      %E8
        JR      :ROUND

' LIGHT: the pattern of digit R4 with the select R5, for a while; both
' digits are off while the segments change.
:LIGHT  LDX     :PDOUT,#%03
        ADD     %E4,#:FONT
        LD      %E0,@%E4
        LDX     :PFOUT,R0
        LDX     :PDOUT,R5
        CLR     %E6
:HOLD   DJNZ    R6,:HOLD
        RET
