' STACK.ASM - self-checking stack: PUSH and POP (register and immediate),
' a chain of nested CALLs and RETs (direct and through a register pair),
' the return address a call leaves on the 12-bit stack, and a recursive
' sum six calls deep. Checks as in CHECKS.ASM.
' LEVEL2, LEVEL3 and the expected trace sit at fixed addresses.


        LD      R15,#1          ' POP takes back in reverse order
        LD      R5,#%11
        LD      R6,#%22
        PUSH    %E5
        PUSH    %E6
        PUSH    #%33
        POP     %E0
        POP     %E7
        POP     %E8
        LD      R2,#%33
        CALL    :EXPECT
        LD      R15,#2
        LD      %E0,%E7
        LD      R2,#%22
        CALL    :EXPECT
        LD      R15,#3
        LD      %E0,%E8
        LD      R2,#%11
        CALL    :EXPECT

        LD      R15,#4          ' a push stores just below SP: 0DFF hex
        PUSH    #%44
        LDX     %000,%DFF
        POP     %E9
        LD      R2,#%44
        CALL    :EXPECT

        LD      R15,#5          ' the stack is back at E00 hex
        LDX     %000,%FFE
        LD      R2,#%0E
        CALL    :EXPECT
        LD      R15,#6
        LDX     %000,%FFF
        LD      R2,#%00
        CALL    :EXPECT

' Nested calls leave a trace at 040 hex: 01 02 03 on the way in, 83 82 81
' on the way out. Checks 7-12 compare it with the table at 1180 hex.
        LD      R8,#%40
        CALL    :LEVEL1
        LD      R10,#%11
        LD      R11,#%80
        LD      R8,#%40
        LD      R12,#6
        LD      R15,#6
:TRACE  INC     R15
        LDC     R2,@RR10
        LD      R0,@R8
        CALL    :EXPECT
        INC     R8
        INCW    %EA
        DJNZ    R12,:TRACE

        LD      R15,#13         ' three calls deep, SP was 0DFA hex
        LDX     %000,%030
        LD      R2,#%FA
        CALL    :EXPECT
        LD      R15,#14         ' LEVEL3's return address: 114B hex
        LDX     %000,%031
        LD      R2,#%11
        CALL    :EXPECT
        LD      R15,#15
        LDX     %000,%032
        LD      R2,#%4B
        CALL    :EXPECT

        LD      R15,#16         ' recursion: 6 + 5 + 4 + 3 + 2 + 1 = 21
        LD      R0,#6
        CALL    :SUM
        LD      %E0,%E1
        LD      R2,#21
        CALL    :EXPECT

        LD      R15,#17         ' and the stack is back at E00 hex
        LDX     %000,%FFF
        LD      R2,#%00
        CALL    :EXPECT

        JP      :PASS

' SUM: R1 = R0 + (R0 - 1) + ... + 1, by recursion.
:SUM    CP      %E0,#0
        JR      /NE,:SUM1
        CLR     %E1
        RET
:SUM1   PUSH    %E0
        DEC     %E0
        CALL    :SUM
        POP     %E0
        ADD     %E1,%E0
        RET

:LEVEL1 LD      R9,#%01
        LD      @R8,R9
        INC     R8
        CALL    %1140
        LD      R9,#%81
        LD      @R8,R9
        INC     R8
        RET

' LEVEL2 calls LEVEL3 through the register pair RR10.
        ORG     %1140
:LEVEL2 LD      R9,#%02
        LD      @R8,R9
        INC     R8
        LD      R10,#%11
        LD      R11,#%00
        CALL    @%EA
        LD      R9,#%82
        LD      @R8,R9
        INC     R8
        RET

' LEVEL3 keeps SPL and the return address on the top of the stack.
        ORG     %1100
:LEVEL3 LD      R9,#%03
        LD      @R8,R9
        INC     R8
        LDX     %030,%FFF
        LDX     %031,%DFA
        LDX     %032,%DFB
        LD      R9,#%83
        LD      @R8,R9
        INC     R8
        RET

        ORG     %1180
:TABLE  DB      %01
        DB      %02
        DB      %03
        DB      %83
        DB      %82
        DB      %81
