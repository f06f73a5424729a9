' CHECKS.ASM - the end every self-checking program shares (its .INC lists
' it last). A program numbers its checks in R15, sets R4 to the flags it
' compares, and calls EXPECT after each check with the result in R0 and
' FLAGS in R1; it ends with JP :PASS.
' EXPECT: R0 = R2 and (R1 AND R4) = R3 count in R14; a mismatch stops at
' the BRK in FAIL with the failing check's number in R15.
:EXPECT AND     R1,R4
        CP      R0,R2
        JP      /NE,:FAIL
        CP      R1,R3
        JP      /NE,:FAIL
        INC     R14
        RET
:FAIL   BRK
        JR      :FAIL

' PASS: every check passed; R13 says so.
:PASS   LD      R13,#%A5
        BRK
:DONE   JR      :DONE
