' ARITH.ASM - self-checking arithmetic and logic with all their flags.
' Each check runs one instruction, copies FLAGS into R1 and calls EXPECT
' (CHECKS.ASM) with the flags the instruction defines as the eZ8 CPU manual
' gives them (C Z S V D H = 80 40 20 10 08 04 hex).


        LD      R15,#1                  ' ADD: no carry
        LD      R0,#%12
        ADD     %E0,#%34
        LDX     %001,%FFC
        LD      R2,#%46
        LD      R3,#%00
        LD      R4,#%FC
        CALL    :EXPECT

        LD      R15,#2                  ' ADD: carry, overflow, half carry
        LD      R0,#%8F
        ADD     %E0,#%81
        LDX     %001,%FFC
        LD      R2,#%10
        LD      R3,#%94
        LD      R4,#%FC
        CALL    :EXPECT

        LD      R15,#3                  ' ADD: positive overflow to negative
        LD      R0,#%7F
        ADD     %E0,#%01
        LDX     %001,%FFC
        LD      R2,#%80
        LD      R3,#%34
        LD      R4,#%FC
        CALL    :EXPECT

        LD      R15,#4                  ' ADD: zero with carry
        LD      R0,#%FF
        ADD     %E0,#%01
        LDX     %001,%FFC
        LD      R2,#%00
        LD      R3,#%C4
        LD      R4,#%FC
        CALL    :EXPECT

        LD      R15,#5                  ' ADC: carry in
        LD      R0,#%16
        SCF
        ADC     %E0,#%20
        LDX     %001,%FFC
        LD      R2,#%37
        LD      R3,#%00
        LD      R4,#%FC
        CALL    :EXPECT

        LD      R15,#6                  ' ADC: carry in, overflow, half carry
        LD      R0,#%7F
        SCF
        ADC     %E0,#%7F
        LDX     %001,%FFC
        LD      R2,#%FF
        LD      R3,#%34
        LD      R4,#%FC
        CALL    :EXPECT

        LD      R15,#7                  ' SUB: borrow
        LD      R0,#%16
        SUB     %E0,#%20
        LDX     %001,%FFC
        LD      R2,#%F6
        LD      R3,#%A8
        LD      R4,#%FC
        CALL    :EXPECT

        LD      R15,#8                  ' SUB: half borrow
        LD      R0,#%10
        SUB     %E0,#%01
        LDX     %001,%FFC
        LD      R2,#%0F
        LD      R3,#%0C
        LD      R4,#%FC
        CALL    :EXPECT

        LD      R15,#9                  ' SUB: negative overflow to positive
        LD      R0,#%80
        SUB     %E0,#%01
        LDX     %001,%FFC
        LD      R2,#%7F
        LD      R3,#%1C
        LD      R4,#%FC
        CALL    :EXPECT

        LD      R15,#10                 ' SUB: zero
        LD      R0,#%55
        SUB     %E0,#%55
        LDX     %001,%FFC
        LD      R2,#%00
        LD      R3,#%48
        LD      R4,#%FC
        CALL    :EXPECT

        LD      R15,#11                 ' SBC: borrow in
        LD      R0,#%20
        SCF
        SBC     %E0,#%10
        LDX     %001,%FFC
        LD      R2,#%0F
        LD      R3,#%0C
        LD      R4,#%FC
        CALL    :EXPECT

        LD      R15,#12                 ' SBC: no borrow in, borrow out
        LD      R0,#%00
        RCF
        SBC     %E0,#%01
        LDX     %001,%FFC
        LD      R2,#%FF
        LD      R3,#%AC
        LD      R4,#%FC
        CALL    :EXPECT

        LD      R15,#13                 ' CP: sets C Z S V, keeps the operand
        LD      R0,#%30
        CP      %E0,#%40
        LDX     %001,%FFC
        LD      R2,#%30
        LD      R3,#%A0
        LD      R4,#%F0
        CALL    :EXPECT

        LD      R15,#14                 ' INC: overflow
        LD      R0,#%7F
        INC     R0
        LDX     %001,%FFC
        LD      R2,#%80
        LD      R3,#%30
        LD      R4,#%70
        CALL    :EXPECT

        LD      R15,#15                 ' INC: zero
        LD      R0,#%FF
        INC     R0
        LDX     %001,%FFC
        LD      R2,#%00
        LD      R3,#%40
        LD      R4,#%70
        CALL    :EXPECT

        LD      R15,#16                 ' DEC: overflow
        LD      R0,#%80
        DEC     %E0
        LDX     %001,%FFC
        LD      R2,#%7F
        LD      R3,#%10
        LD      R4,#%70
        CALL    :EXPECT

        LD      R15,#17                 ' DEC: zero
        LD      R0,#%01
        DEC     %E0
        LDX     %001,%FFC
        LD      R2,#%00
        LD      R3,#%40
        LD      R4,#%70
        CALL    :EXPECT

        LD      R15,#18                 ' AND
        LD      R0,#%F0
        AND     %E0,#%3C
        LDX     %001,%FFC
        LD      R2,#%30
        LD      R3,#%00
        LD      R4,#%70
        CALL    :EXPECT

        LD      R15,#19                 ' OR: sign
        LD      R0,#%80
        OR      %E0,#%01
        LDX     %001,%FFC
        LD      R2,#%81
        LD      R3,#%20
        LD      R4,#%70
        CALL    :EXPECT

        LD      R15,#20                 ' XOR: zero
        LD      R0,#%5A
        XOR     %E0,#%5A
        LDX     %001,%FFC
        LD      R2,#%00
        LD      R3,#%40
        LD      R4,#%70
        CALL    :EXPECT

        LD      R15,#21                 ' COM
        LD      R0,#%0F
        COM     %E0
        LDX     %001,%FFC
        LD      R2,#%F0
        LD      R3,#%20
        LD      R4,#%70
        CALL    :EXPECT

        LD      R15,#22                 ' RL: carry out, sign change
        LD      R0,#%81
        RL      %E0
        LDX     %001,%FFC
        LD      R2,#%03
        LD      R3,#%90
        LD      R4,#%F0
        CALL    :EXPECT

        LD      R15,#23                 ' RLC: carry in 0
        LD      R0,#%40
        RCF
        RLC     %E0
        LDX     %001,%FFC
        LD      R2,#%80
        LD      R3,#%30
        LD      R4,#%F0
        CALL    :EXPECT

        LD      R15,#24                 ' RR: bit 0 to bit 7 and carry
        LD      R0,#%01
        RR      %E0
        LDX     %001,%FFC
        LD      R2,#%80
        LD      R3,#%B0
        LD      R4,#%F0
        CALL    :EXPECT

        LD      R15,#25                 ' RRC: carry in 1
        LD      R0,#%02
        SCF
        RRC     %E0
        LDX     %001,%FFC
        LD      R2,#%81
        LD      R3,#%30
        LD      R4,#%F0
        CALL    :EXPECT

        LD      R15,#26                 ' SRA: sign kept
        LD      R0,#%81
        SRA     %E0
        LDX     %001,%FFC
        LD      R2,#%C0
        LD      R3,#%A0
        LD      R4,#%F0
        CALL    :EXPECT

        LD      R15,#27                 ' SWAP
        LD      R0,#%3C
        SWAP    %E0
        LDX     %001,%FFC
        LD      R2,#%C3
        LD      R3,#%20
        LD      R4,#%60
        CALL    :EXPECT

        LD      R15,#28                 ' MULT: 12h x 34h = 03A8h
        LD      R0,#%12
        LD      R1,#%34
        MULT    %E0
        LD      R2,#%03
        LD      R3,#%A8
        LD      R4,#%FF
        CALL    :EXPECT

        LD      R15,#29                 ' ADD clears D left by SUB
        LD      R0,#%05
        SUB     %E0,#%01
        ADD     %E0,#%01
        LDX     %001,%FFC
        LD      R2,#%05
        LD      R3,#%00
        LD      R4,#%FC
        CALL    :EXPECT

        JP      :PASS
