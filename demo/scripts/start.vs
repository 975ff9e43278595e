; START.SCR: the title over a starry sky, the choice of language, the opening lines; then the
; village (CHAIN). The first script of the demo.
twinkle:
.anim {
  cel colour index=4 value=0x0FFF  ; 0, 1: one set of stars bright and dim
  cel colour index=4 value=0x0668
  cel colour index=5 value=0x0EF9  ; 2, 3: the other set, out of step
  cel colour index=5 value=0x0554
  program stars {
    CEL 0
    DELAY 14
    CEL 1
    DELAY 10
    RESTART
  }
  program more_stars {
    CEL 3
    DELAY 8
    CEL 2
    DELAY 17
    RESTART
  }
}
.code
        .include "velmo/ui.vsi"
        .include "velmo/language.vsi"
        ; Pictures are read behind the scripts, below the state block: the scripts keep bank 0
        ; for their own tables (menus, flags), and no picture is larger than 8 KiB.
        LET image_load_offset = 0xC000
        ; The songs go to the start of the music bank once; every scene after plays from there.
        ; 0 the title, 1 the village, 2 the hill and the ending.
        LET bank_select = 2
        LOAD_DATA "MUSIC.DAT", 0
        LET bank_select = 0
        LET music_data_offset = 0
        LET song_table_offset = 8
        MUSIC 0
        MUSIC 3, 0
        LET H = 0x07  ; the moon's yellow, brighter than the items: the twinkling colours dim
        LET T = 0
        PALETTE 2, 0x0000
        LET active_page = 2
        LOAD_IMAGE "TITLE.PIC"
        ; The title in large glyphs, drawn on page 1 over the key colour and stamped onto the
        ; picture, so that the sky shows between the strokes.
        LET active_page = 1
        SET_COLOUR 0x87
        LET glyph_style = 0x22
        BYTE_STORE @[43] = 4
        LET text_x = 30
        LET text_y = 40
        "ほしあかり"
        LET glyph_style = 0
        SET_COLOUR 0x8F
        BYTE_STORE @[43] = 1
        LET text_x = 35
        LET text_y = 104
        "Starlight"
        BYTE_STORE @[43] = 2
        KEYED_RECT 30, 40, 49, 71, 1, 30, 40, 2
        KEYED_RECT 35, 104, 43, 119, 1, 35, 104, 2
        LET active_page = 0
        LET text_delay = 2
        PALETTE 2
        TRANSITION 0, 0, 639, 399, 2, 0, 0, 0, 0, 0
        LET anim_base = twinkle
        ANIM 0, 0, 0
        ANIM 0, 1, 1
        ANIM 1, 0
        ANIM 1, 1
        CALLPROC 10
        MENU_LOOP items { "日本語で遊ぶ" | "Play in English" }
        LET L = 0
        IF M == 1 {
          LET L = 1
        }
        CALLPROC 14
        CALLPROC 11
        IF L {
          "One night the brightest star of the village sky went out. Old Tama the cat says "
          "it fell on the hill where the observatory stands."
        } ELSE {
          "ある夜、村の空でいちばん明るい星が消えてしまった。\n猫のタマは言う。「星は天文台の丘に落ちたのさ」"
        }
        CALLPROC 13
        MUSIC 4, 40
        PALETTE 3, 0x0000
        CHAIN "VILLAGE.SCR"
END
