' BEGIN.ASM - the start every self-checking program shares (its .INC lists
' it first): at 1000 hex, interrupts off, working registers at 000 hex, the
' stack at E00 hex, R13 and R14 (see CHECKS.ASM) cleared, EXPECT comparing
' no flags until the program says which (R3, R4).
        ORG     %1000
:START  DI
        SRP     #%00
        LDX     %FFE,#%0E
        LDX     %FFF,#%00
        CLR     %ED
        CLR     %EE
        CLR     %E3
        CLR     %E4
