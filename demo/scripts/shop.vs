; SHOP.SCR: the owl's shop, run by CALL_SCRIPT from the village: the village goes on after it
; with its own procedures and hot keys back. Buying the lantern sets flag 1. The shopkeeper's
; bell is a music call.
.code
        .include "velmo/ui.vsi"
        .include "velmo/language.vsi"
        LET H = 0x0A
        LET T = 0
        ANIM 7, 0
        PALETTE 2, 0x0000
        LET active_page = 2
        LOAD_IMAGE "SHOP.PIC"
        LET active_page = 0
        CALLPROC 10
        COPY_RECT 0, 0, 79, 299, 2, 0, 0, 0
        MUSIC 2, 1
        PALETTE 3
        IF L {
          "\"Hoo. Welcome, welcome. What will it be tonight?\""
        } ELSE {
          "「ほう、いらっしゃい。今夜は何をお探しかな」"
        }
        CALLPROC 13
        LET D = 0
        WHILE D == 0 {
          IF L {
            MENU_LOOP items { [flag(1) == 0] "Buy a lantern" | "Ask about the star" | "Leave" }
          } ELSE {
            MENU_LOOP items { [flag(1) == 0] "ランタンを買う" | "星のことを聞く" | "店を出る" }
          }
          CALLPROC 11
          ; With the lantern bought the list is one item shorter: count from the end.
          IF flag(1) {
            IF M < 255 {
              LET M = M + 1
            }
          }
          IF M == 255 {
            CALLPROC 20
          } ELSE IF M == 0 {
            SET_FLAGS 1, 1
            MUSIC 2, 2
            IF L {
              "\"A fine one. It never goes out, they say, as long as someone looks for it.\""
            } ELSE {
              "「いい品だよ。探しものをする人がいる限り、消えないそうだ」"
            }
            CALLPROC 13
          } ELSE IF M == 1 {
            IF L {
              "\"Stars do not fall, child. They hide. Look for it up at the observatory.\""
            } ELSE {
              "「星は落ちやせん。隠れておるだけじゃ。天文台で探してごらん」"
            }
            CALLPROC 13
          } ELSE {
            LET D = 1
          }
        }
        MUSIC 1
END
