' BCD.ASM - self-checking decimal adjust (DA) after additions and
' subtractions, one byte and four digits, with the flags DA defines (C Z S,
' mask E0 hex). Checks as in CHECKS.ASM.

        LD      R4,#%E0

        LD      R15,#1                  ' 15 + 27 = 42
        LD      R0,#%15
        ADD     %E0,#%27
        DA      %E0
        LDX     %001,%FFC
        LD      R2,#%42
        LD      R3,#%00
        CALL    :EXPECT

        LD      R15,#2                  ' 99 + 01 = 00, carry
        LD      R0,#%99
        ADD     %E0,#%01
        DA      %E0
        LDX     %001,%FFC
        LD      R2,#%00
        LD      R3,#%C0
        CALL    :EXPECT

        LD      R15,#3                  ' 58 + 46 = 04, carry
        LD      R0,#%58
        ADD     %E0,#%46
        DA      %E0
        LDX     %001,%FFC
        LD      R2,#%04
        LD      R3,#%80
        CALL    :EXPECT

        LD      R15,#4                  ' 09 + 09 = 18 (half carry)
        LD      R0,#%09
        ADD     %E0,#%09
        DA      %E0
        LDX     %001,%FFC
        LD      R2,#%18
        LD      R3,#%00
        CALL    :EXPECT

        LD      R15,#5                  ' 42 - 15 = 27 (half borrow)
        LD      R0,#%42
        SUB     %E0,#%15
        DA      %E0
        LDX     %001,%FFC
        LD      R2,#%27
        LD      R3,#%00
        CALL    :EXPECT

        LD      R15,#6                  ' 10 - 20 = 90, borrow
        LD      R0,#%10
        SUB     %E0,#%20
        DA      %E0
        LDX     %001,%FFC
        LD      R2,#%90
        LD      R3,#%A0
        CALL    :EXPECT

        LD      R15,#7                  ' 50 - 50 = 00
        LD      R0,#%50
        SUB     %E0,#%50
        DA      %E0
        LDX     %001,%FFC
        LD      R2,#%00
        LD      R3,#%40
        CALL    :EXPECT

        LD      R15,#8                  ' 0999 + 0001: high byte 10
        LD      R7,#%09
        LD      R6,#%99
        ADD     %E6,#%01
        DA      %E6
        ADC     %E7,#%00
        DA      %E7
        LDX     %001,%FFC
        LD      %E0,%E7
        LD      R2,#%10
        LD      R3,#%00
        CALL    :EXPECT

        LD      R15,#9                  ' 0999 + 0001: low byte 00
        LD      %E0,%E6
        CLR     %E1
        LD      R2,#%00
        LD      R3,#%00
        CALL    :EXPECT

        LD      R15,#10                 ' 1000 - 0001: high byte 09
        SUB     %E6,#%01
        DA      %E6
        SBC     %E7,#%00
        DA      %E7
        LDX     %001,%FFC
        LD      %E0,%E7
        LD      R2,#%09
        LD      R3,#%00
        CALL    :EXPECT

        LD      R15,#11                 ' 1000 - 0001: low byte 99
        LD      %E0,%E6
        CLR     %E1
        LD      R2,#%99
        LD      R3,#%00
        CALL    :EXPECT

        JP      :PASS
