; VILLAGE.SCR: the village at dusk. Tama the cat's tail swings and the windows and the lamp
; flicker while the player talks, looks, goes into the shop (CALL_SCRIPT) or up the hill
; (CHAIN, with a lantern only). Flags: 1 the lantern is bought, 2 Tama was asked, 3 the sky
; was looked at.
life:
.anim {
  ; 0-2: the tail (page 1 rows 336 on) over the picture's copy on page 1, onto the screen
  cel composite bg=1 sprite=1 dst=0 x1=0 y1=336 x2=2 y2=383 bg_x=73 bg_y=208 to_x=73 to_y=208
  cel composite bg=1 sprite=1 dst=0 x1=3 y1=336 x2=5 y2=383 bg_x=73 bg_y=208 to_x=73 to_y=208
  cel composite bg=1 sprite=1 dst=0 x1=6 y1=336 x2=8 y2=383 bg_x=73 bg_y=208 to_x=73 to_y=208
  cel colour index=9 value=0x0DF6   ; 3, 4: the windows
  cel colour index=9 value=0x0AC4
  cel colour index=10 value=0x0FFA  ; 5, 6: the lamp
  cel colour index=10 value=0x0DD7
  program tail {
    CEL 0
    DELAY 10
    CEL 1
    DELAY 10
    CEL 2
    DELAY 10
    CEL 1
    DELAY 10
    RESTART
  }
  program lights {
    LOOP_A 3
    CEL 5
    DELAY 4
    CEL 6
    DELAY 3
    NEXT_A
    CEL 4
    DELAY 2
    CEL 3
    CEL 5
    DELAY 30
    RESTART
  }
}
; The clickable areas: their codes are the menu's items.
places:
.hitrect 0, 552, 200, 608, 268   ; Tama
.hitrect 1, 0, 0, 639, 120       ; the sky
.hitrect 2, 296, 130, 515, 299   ; the shop
.hitrect 3, 214, 190, 296, 299   ; the lane up between the houses
.hitend
.code
        .include "velmo/ui.vsi"
        .include "velmo/language.vsi"
        LET image_load_offset = 0xC000
        LET H = 0x04
        ; 16: the scene: the picture faded in, its copy and the sprites on page 1, the animations.
        DEFPROC 16, {
          BYTE_STORE @[18] = byte(0xE256, 18) | 4
          PALETTE 2, 0x0000
          LET active_page = 1
          LOAD_IMAGE "SPRITES.PIC"
          LET active_page = 2
          LOAD_IMAGE "VILLAGE.PIC"
          LET active_page = 0
          COPY_RECT 0, 0, 79, 299, 2, 0, 0, 1
          COPY_RECT 0, 0, 79, 399, 2, 0, 0, 0
          CALLPROC 10
          MUSIC 3, 1
          PALETTE 3
          LET anim_base = life
          ANIM 0, 0, 0
          ANIM 0, 1, 1
          ANIM 1, 0
          ANIM 1, 1
        }
        CALLPROC 16
        CALLPROC 11
        IF L {
          "The lamps are being lit. Tama sits on the hedge and watches you."
        } ELSE {
          "村に灯りがともりはじめた。タマが生け垣の上からこちらを見ている。"
        }
        CALLPROC 13
        WHILE 1 {
          LET T = places
          IF L {
            MENU_LOOP items { "Talk to Tama" | "Look at the sky" | "Go into the shop" | "Climb the hill" }
          } ELSE {
            MENU_LOOP items { "タマと話す" | "空を見る" | "店に入る" | "丘へ登る" }
          }
          LET T = 0
          CALLPROC 11
          IF M == 255 {
            CALLPROC 20
          } ELSE IF M == 0 {
            SET_FLAGS 2, 1
            IF flag(1) {
              IF L {
                "\"A lantern! Now the path up the hill will not swallow you. Go on.\""
              } ELSE {
                "「ランタンだね。それなら丘の道も迷わないよ。行っておいで」"
              }
            } ELSE {
              IF L {
                "\"The hill is dark at night. The owl in the shop sells lanterns, they say.\""
              } ELSE {
                "「夜の丘はまっくらさ。店のフクロウがランタンを売ってるって話だよ」"
              }
            }
            CALLPROC 13
          } ELSE IF M == 1 {
            SET_FLAGS 3, 1
            IF L {
              "Where the brightest star stood there is only a dark gap now."
            } ELSE {
              "いちばん明るい星のあった所に、ぽっかりと暗い穴があいている。"
            }
            CALLPROC 13
          } ELSE IF M == 2 {
            PALETTE 3, 0x0000
            CALL_SCRIPT "SHOP.SCR"
            PALETTE 3, 0x0000
            CALLPROC 16
          } ELSE IF M == 3 {
            IF flag(1) {
              BREAK
            }
            IF L {
              "It is too dark to find the path without a light."
            } ELSE {
              "明かりがないと、暗くて道が分からない。"
            }
            CALLPROC 13
          }
        }
        MUSIC 4, 40
        PALETTE 3, 0x0000
        CHAIN "HILL.SCR"
END
