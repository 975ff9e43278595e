; Counts to ten and says so.
.dict 0 = "漢"
table: .hitrect 1, 0, 0, 100, 50
       .hitend
.code
        LET A = 0
        WHILE A < 10 {
          LET A = A + 1
          SET_FLAGS 5, A, flag(4) + 1
        }
        IF A == 10 {
          "十まで数えた\n"
        } ELSE IF word(table, 1) > 3 {
          "漢 ok"
        } ELSE {
          WORD_STORE @[8] = 10
        }
        DEFPROC 5, {
          LET text_delay = sys(text_delay) + random(6)
        }
        CALLPROC 5
        END
