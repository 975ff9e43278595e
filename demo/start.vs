; The sample that `velmo run` plays until the demo game exists: it computes the first twelve
; Fibonacci numbers into the script's own part of the state block, sets two flags, steps the
; text cursor over a line of text and draws a random number.
.code
        LET A = 0
        LET B = 1
        LET N = 0
        LET U = sys(user_area_ptr)
        WHILE N < 12 {
          WORD_STORE U[N] = B
          LET C = A + B
          LET A = B
          LET B = C
          LET N = N + 1
        }
        "velmo"
        SET_FLAGS 1, 3, 4
        LET R = random(6)
        END
