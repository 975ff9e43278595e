; HILL.SCR: the hill and the observatory, reached by CHAIN with the lantern. The star is found
; through the telescope; the ending is opened with the circle reveal, and the credits take the
; place of this script through the deferred reload.
sparkle:
.anim {
  cel colour index=4 value=0x0FFF
  cel colour index=4 value=0x0557
  cel colour index=12 value=0x0CF5
  cel colour index=12 value=0x0AC3
  program stars {
    CEL 0
    DELAY 9
    CEL 1
    DELAY 13
    RESTART
  }
  program door {
    CEL 2
    DELAY 25
    CEL 3
    DELAY 6
    RESTART
  }
}
spots:
.hitrect 0, 360, 80, 480, 262    ; the observatory
.hitrect 1, 0, 0, 359, 200       ; the sky
.hitend
.code
        .include "velmo/ui.vsi"
        .include "velmo/language.vsi"
        LET image_load_offset = 0xC000
        LET H = 0x0C
        ; 50: hands over to CREDITS.SCR in place (lib/handover.vsi).
        DEFPROC 50, swap
        BYTE_STORE @[18] = byte(0xE256, 18) | 4
        PALETTE 2, 0x0000
        LET active_page = 1
        LOAD_IMAGE "SPRITES.PIC"
        LET active_page = 2
        LOAD_IMAGE "HILL.PIC"
        LET active_page = 0
        COPY_RECT 0, 0, 79, 399, 2, 0, 0, 0
        ; The lantern on the path, its key colour letting the hill show round it.
        KEYED_RECT 24, 336, 26, 367, 1, 43, 266, 0
        CALLPROC 10
        MUSIC 3, 2
        PALETTE 3
        LET anim_base = sparkle
        ANIM 0, 0, 0
        ANIM 0, 1, 1
        ANIM 1, 0
        ANIM 1, 1
        IF L {
          "The lantern lights the path. At the top the observatory door stands open."
        } ELSE {
          "ランタンが道を照らす。丘の上で、天文台の扉が開いている。"
        }
        CALLPROC 13
        LET D = 0
        WHILE D == 0 {
          LET T = spots
          IF L {
            MENU_LOOP items { "Look through the telescope" | "Look at the sky" | "Go back to the village" }
          } ELSE {
            MENU_LOOP items { "望遠鏡をのぞく" | "空を見上げる" | "村へ戻る" }
          }
          LET T = 0
          CALLPROC 11
          IF M == 255 {
            CALLPROC 20
          } ELSE IF M == 0 {
            LET D = 1
          } ELSE IF M == 1 {
            IF L {
              "So many stars, and the one you look for is not among them."
            } ELSE {
              "満天の星。でも、探している星は見あたらない。"
            }
            CALLPROC 13
          } ELSE {
            MUSIC 4, 40
            PALETTE 3, 0x0000
            CHAIN "VILLAGE.SCR"
          }
        }
        IF L {
          "In the eyepiece a small light trembles behind a cloud. It was hiding there all along."
        } ELSE {
          "接眼レンズの中、雲の陰で小さな光がふるえている。\nずっとそこに隠れていたのだ。"
        }
        CALLPROC 13
        ; The ending opens from the middle over a black screen.
        ANIM 7, 0
        PALETTE 3, 0x0000
        LET active_page = 2
        LOAD_IMAGE "ENDING.PIC"
        LET active_page = 0
        SET_COLOUR 0x00
        FILL_BOX 0, 0, 79, 399
        PALETTE 2
        TRANSITION 0, 0, 639, 399, 2, 0, 0, 0, 0, 0
        CALLPROC 10
        IF L {
          "The star climbs back to its place, and the village below is bright again."
        } ELSE {
          "星はもとの場所へのぼっていき、ふもとの村がまた明るくなった。"
        }
        CALLPROC 13
        CALLPROC 50
END

.org 0x3000
swap:
{
        .include "lib/handover.vsi"
        ; Not reached: from here on the bytes are those of CREDITS.SCR.
        CHAIN "START.SCR"
}
