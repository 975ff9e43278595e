; CREDITS.SCR: entered in the middle, at offset 3000h, when HILL.SCR replaces itself with it
; through the deferred reload (lib/handover.vsi). It defines its procedures again, since those
; of HILL.SCR point into bytes that are gone, then says thanks and returns to the title.
.org 0x3000
.code
{
        .include "lib/handover.vsi"
        .include "velmo/ui.vsi"
        .include "velmo/language.vsi"
        LET T = 0
        CALLPROC 11
        SET_COLOUR 0x0F
        ; Line by line, and velmo's names in the narrow font: one column a character.
        IF L {
          "Starlight - a small game made with velmo's own tools.\n"
          "The pictures were drawn by a program and packed with velmo image,\n"
          "the scripts assembled with velmo asm, and all of it is read from\n"
          "archives made with velmo archive."
        } ELSE {
          "「ほしあかり」――"
          BYTE_STORE @[43] = 1
          "velmo"
          BYTE_STORE @[43] = 2
          "のツールだけで作った小さなゲーム。\n絵はプログラムで描き、"
          BYTE_STORE @[43] = 1
          "velmo image"
          BYTE_STORE @[43] = 2
          "で圧縮し、\nスクリプトは"
          BYTE_STORE @[43] = 1
          "velmo asm"
          BYTE_STORE @[43] = 2
          "で組み立て、\nすべてを"
          BYTE_STORE @[43] = 1
          "velmo archive"
          BYTE_STORE @[43] = 2
          "のアーカイブから読んでいます。"
        }
        CALLPROC 13
        IF L {
          "Thank you for playing."
        } ELSE {
          "遊んでくれて、ありがとう。"
        }
        CALLPROC 13
        MUSIC 4, 60
        PALETTE 3, 0x0000
        CHAIN "START.SCR"
}
END
