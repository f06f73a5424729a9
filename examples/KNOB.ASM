' KNOB.ASM - reads the pot KNOB every 100 ms and sends its 10-bit value
' (0-1023) in decimal on UART0, one line each. KNOB is on PB0, the ADC's
' analog input ANA0 on the default board (boards/default.board); the ADC
' measures against its internal 2.0 V reference, so 1.0 V reads 512 and
' 2.0 V and above 1023. Timer 0 wakes the CPU from HALT every 100 ms.
' Page 08 (1000-11FF hex).
' Its scenario KNOB.SCN turns the pot and checks what it says:
'   vboard --load KNOB --scenario KNOB.SCN --uart-stdio

:PAADDR EQU     %FD0            ' port A sub-register select
:PACTL  EQU     %FD1            ' port A sub-register data
:PBADDR EQU     %FD4            ' port B sub-register select
:PBCTL  EQU     %FD5            ' port B sub-register data
:AF     EQU     2               ' sub-register 2: alternate functions
:U0DATA EQU     %F40            ' UART0 transmit / receive data
:U0STAT EQU     %F41            ' UART0 status 0: bit 2 TDRE
:U0CTL0 EQU     %F42            ' UART0 control 0: bit 7 TEN
:U0CTL1 EQU     %F43            ' UART0 control 1
:U0BRH  EQU     %F46            ' UART0 baud rate divisor, high
:U0BRL  EQU     %F47            ' ... and low byte
:ADCCTL EQU     %F70            ' ADC control: CEN, VREF, CONT, ANAIN
:ADCDH  EQU     %F72            ' ADC result bits 9-2
:ADCDL  EQU     %F73            ' ADC result bits 1-0, in bits 7-6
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
        JP      :IGNORE         ' 100F timer 0: wakes the CPU

:START  DI
        LDX     :SPH,#%0F       ' the stack below F00 hex, top of RAM
        LDX     :SPL,#%00
        LDX     :PAADDR,#:AF
        ORX     :PACTL,#%20     ' PA5 is TXD0
        LDX     :PAADDR,#0
        LDX     :PBADDR,#:AF
        ORX     :PBCTL,#%01     ' PB0 is ANA0
        LDX     :PBADDR,#0
        LDX     :U0BRH,#0
        LDX     :U0BRL,#130     ' 20 MHz / (16 x 130) = 9615 baud
        LDX     :U0CTL1,#0
        LDX     :U0CTL0,#%80    ' transmit, no parity
        LDX     :T0H,#%00       ' count from 1 ...
        LDX     :T0L,#%01
        LDX     :T0RH,#%3D      ' ... to 15625 (3D09 hex): 15625 x 128 clocks
        LDX     :T0RL,#%09      ' of 20 MHz = 100 ms
        LDX     :T0CTL1,#%B9    ' enabled, prescale 128, continuous
        LDX     :IRQ0,#0
        ORX     :IRQ0EL,#%20    ' timer 0's request at level 1
        EI
:SLEEP  HALT                    ' until the next 100 ms
        LDX     :ADCCTL,#%80    ' convert ANA0 once, internal reference
:BUSY   LDX     R0,:ADCCTL
        AND     %E0,#%80        ' CEN clears when the result is in
        JR      /NZ,:BUSY
        LD      R8,#0           ' RR8: the result, 0-1023
        LDX     R9,:ADCDH
        LDX     R0,:ADCDL
        RL      %E0             ' result bits 1-0 into the carry, one at a time
        RLC     %E9
        RLC     %E8
        RL      %E0
        RLC     %E9
        RLC     %E8
        CALL    :SAY
        JR      :SLEEP

:IGNORE IRET

' SAY: sends RR8 in decimal, without leading zeros, and LF.
:SAY    LD      R12,#0          ' R12: a digit was sent
        LD      R10,#%03        ' 1000
        LD      R11,#%E8
        CALL    :DIGIT
        LD      R10,#%00        ' 100
        LD      R11,#%64
        CALL    :DIGIT
        LD      R10,#%00        ' 10
        LD      R11,#%0A
        CALL    :DIGIT
        LD      R12,#1          ' the ones always
        LD      R10,#%00
        LD      R11,#%01
        CALL    :DIGIT
        LD      R0,#%0A         ' LF
        JR      :SEND

' DIGIT: how many times RR10 goes into RR8, sent as a digit (a leading
' 0 only once R12 is set); RR8 keeps the rest.
:DIGIT  LD      R0,#%30
:DSUB   SUB     %E9,%EB
        SBC     %E8,%EA
        JR      /C,:DBACK
        INC     R0
        JR      :DSUB
:DBACK  ADD     %E9,%EB         ' one subtraction too many
        ADC     %E8,%EA
        CP      %E0,#%30
        JR      /NZ,:SHOW
        CP      %EC,#0
        JR      /Z,:QUIET
:SHOW   LD      R12,#1
' SEND: sends R0 once the transmit data register is empty. Keeps R0.
:SEND   LDX     R1,:U0STAT
        AND     %E1,#%04        ' TDRE
        JR      /Z,:SEND
        LDX     :U0DATA,R0
:QUIET  RET
