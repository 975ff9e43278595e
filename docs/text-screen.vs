; A screen of the engine's text: one-byte and two-byte characters, every glyph style, colours,
; numbers, a menu drawn by its own procedures, and the pointer. docs/text-screen.png is this
; script's screen (see docs/text-screen.md for how it is made).
.code
        SET_COLOUR 0x17
        CLEAR_WINDOW
        LET text_x = 2
        LET text_y = 8
        "velmo: テキストの表示と選択肢"
        ; One-byte characters take one byte column each.
        BYTE_STORE @[43] = 1
        LET text_x = 2
        LET text_y = 32
        "ABCDEFG abcdefg 0123456789 !?#&() ｱｲｳｴｵ ｶﾀｶﾅ"
        BYTE_STORE @[43] = 2
        LET text_x = 2
        LET text_y = 56
        SET_COLOUR 0x1E
        "漢字とかなの文章を、一文字ずつ描きます。"
        ; The styles: 24 x 24, 32 x 32, bold across, bold upwards, both scales mixed.
        SET_COLOUR 0x1A
        LET glyph_style = 0x11
        BYTE_STORE @[43] = 3
        LET text_x = 2
        LET text_y = 84
        "一・五倍"
        SET_COLOUR 0x1C
        LET glyph_style = 0x22
        BYTE_STORE @[43] = 4
        LET text_x = 30
        LET text_y = 80
        "二倍角"
        SET_COLOUR 0x1B
        LET glyph_style = 0x20
        LET text_x = 56
        LET text_y = 88
        "横長"
        SET_COLOUR 0x1F
        LET glyph_style = 0x80
        BYTE_STORE @[43] = 2
        LET text_x = 2
        LET text_y = 124
        "太字（横）"
        LET glyph_style = 0x08
        LET text_x = 24
        "太字（縦）"
        LET glyph_style = 0x02
        LET text_x = 46
        LET text_y = 116
        "縦長"
        LET glyph_style = 0
        ; Colours: the two nibbles of text_colour.
        LET text_x = 2
        LET text_y = 156
        SET_COLOUR 0x4F
        "赤の上に白"
        SET_COLOUR 0x71
        "灰色の上に青"
        SET_COLOUR 0x26
        "緑の上に茶"
        ; Numbers in both widths.
        SET_COLOUR 0x17
        BYTE_STORE @[41] = 0
        LET text_x = 2
        LET text_y = 180
        "数字："
        PRINT_NUMBER 1994
        BYTE_STORE @[41] = 0x15
        BYTE_STORE @[43] = 1
        "  "
        PRINT_NUMBER 640
        BYTE_STORE @[43] = 2
        ; The menu: a window of its own; the entry procedure fills three slots, draws them and
        ; lights the first; confirm ends the loop.
        SET_COLOUR 0x07
        FILL_BOX 20, 216, 59, 327
        LET text_left = 22
        LET text_top = 224
        LET text_right = 58
        LET text_bottom = 320
        LET text_x = 22
        LET text_y = 224
        "どうする？"
        LET menu_slots = 3
        DEFPROC 38, {
          MENU_ITEMS 0
          LET text_y = 248
          LET I = 0
          WHILE I < 3 {
            LET text_x = 24
            TEXT_AT word(menu_slot_table, I * 2)
            LET text_y = sys(text_y) + 24
            LET I = I + 1
          }
          SET_COLOUR 0x70
          INVERT_BOX 23, 246, 56, 265
          SET_COLOUR 0x07
        }
        DEFPROC 39, { }
        DEFPROC 32, {
          LET menu_running = 0
        }
        BYTE_STORE @[19] = 0x02
        MENU_LOOP items { "話す" | "調べる" | [0] "隠れた項目" | "移動する" }
        POINTER 3, 372, 258
        POINTER 0
        WAIT 8
        END
