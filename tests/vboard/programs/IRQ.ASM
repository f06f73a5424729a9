' IRQ.ASM - self-checking interrupts. The board raises request 5 (IRQ0
' bit 5, vector 000C hex) at a fixed period (vboard --interrupt 5:N): it
' wakes the CPU from HALT five times. Then the program raises requests 4 and
' 3 itself: at levels 1 and 3 the higher level is served first, at one
' level the controller's fixed order (bit 4 before bit 3). The service
' routines leave a trace at 040 hex and clear the carry, which IRET brings
' back. Checks as in CHECKS.ASM. The vectors are in page 00: write this
' program in unrestricted mode.

        CLR     %E5             ' R5: ticks of request 5
        LD      R8,#%40         ' R8: where the next trace byte goes

        LDX     %FC2,#%20       ' request 5 at level 1
        EI
:WAIT   HALT
        CP      %E5,#5
        JR      /ULT,:WAIT
        LD      R15,#1          ' five ticks woke the CPU
        LD      %E0,%E5
        LD      R2,#5
        CALL    :EXPECT

        DI                      ' request 4 at level 1, request 3 at level 3
        LDX     %FC1,#%08
        LDX     %FC2,#%18
        LDX     %FC0,#%18
        SCF
        EI
        NOP
        NOP
        DI
        LD      R15,#2          ' the carry came back with IRET
        LDX     %000,%FFC
        AND     %E0,#%80
        LD      R2,#%80
        CALL    :EXPECT

        LDX     %FC1,#%18       ' both at level 2: bit 4 first
        LDX     %FC2,#%00
        LDX     %FC0,#%18
        EI
        NOP
        NOP
        DI
        LD      R15,#3          ' trace: 03 04 04 03
        LDX     %000,%040
        LD      R2,#%03
        CALL    :EXPECT
        LD      R15,#4
        LDX     %000,%041
        LD      R2,#%04
        CALL    :EXPECT
        LD      R15,#5
        LDX     %000,%042
        LD      R2,#%04
        CALL    :EXPECT
        LD      R15,#6
        LDX     %000,%043
        LD      R2,#%03
        CALL    :EXPECT
        LD      R15,#7          ' served requests are cleared
        LDX     %000,%FC0
        AND     %E0,#%18
        LD      R2,#%00
        CALL    :EXPECT
        LD      R15,#8          ' IRET left the stack where it was
        LDX     %000,%FFF
        LD      R2,#%00
        CALL    :EXPECT

        JP      :PASS

' The service routines, reached through the vectors above.
        ORG     %1100
        JP      :TICK
        JP      :SRC4
        JP      :SRC3
        JP      :FAIL
:TICK   INC     R5              ' five ticks are enough: request 5 off
        CP      %E5,#5
        JR      /NE,:TICK1
        ANDX    %FC2,#%DF
:TICK1  IRET
:SRC4   LD      R9,#%04
        JR      :TRACE
:SRC3   LD      R9,#%03
:TRACE  LD      @R8,R9
        INC     R8
        RCF
        IRET

' The vectors, in page 00.
        ORG     %0000
        DB      %FF             ' option bytes
        DB      %FF
        DB      %10             ' reset: 1000 hex
        DB      %00
        DB      %FF             ' watchdog
        DB      %FF
        DB      %11             ' illegal instruction: 1109 hex
        DB      %09
        DB      %FF             ' request 7
        DB      %FF
        DB      %FF             ' request 6
        DB      %FF
        DB      %11             ' request 5: 1100 hex
        DB      %00
        DB      %11             ' request 4: 1103 hex
        DB      %03
        DB      %11             ' request 3: 1106 hex
        DB      %06
