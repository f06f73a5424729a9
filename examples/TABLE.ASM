' TABLE.ASM - sends a table of eight bytes, kept in flash, to port A,
' one byte per call of a small subroutine, then waits in a loop.
' Two segments: the code at 1200 hex (TABLE.OJ1) and the table at 1300
' hex (TABLE.OJ2). Both lie in flash page 9 (1200-13FF hex): erase it,
' then write both files.

:PAOUT  EQU     %FD3            ' port A output
:SPH    EQU     %FFE            ' stack pointer, high and low byte
:SPL    EQU     %FFF
:COUNT  EQU     8               ' bytes in the table

        ORG     %1200
:START  DI
        LDX     :SPH,#%0F       ' the stack grows down from 0F00h (RAM
        LDX     :SPL,#%00       '   ends at EFFh); CALL needs it
        LD      R4,#%13         ' RR4 points at the table (1300 hex)
        LD      R5,#%00
        LD      R6,#:COUNT
:NEXT   LDC     R0,@RR4         ' the next byte from flash
        CALL    :SEND
        INCW    %E4             ' step RR4 on to the following byte
        DJNZ    R6,:NEXT
:DONE   JR      :DONE

' SEND: writes R0 to port A.
:SEND   LDX     :PAOUT,R0
        RET

        ORG     %1300
:TABLE  DB      %01
        DB      %02
        DB      %04
        DB      %08
        DB      %10
        DB      %20
        DB      %40
        DB      %80
