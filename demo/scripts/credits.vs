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
        IF L {
          "Starlight - a small game made with velmo's own tools: the pictures drawn by a "
          "program, packed with velmo image, the scripts assembled with velmo asm, all of it "
          "read from an archive made with velmo archive."
        } ELSE {
          "「ほしあかり」――ｖｅｌｍｏのツールだけで作った小さなゲーム。絵はプログラムで描き、"
          "ｖｅｌｍｏ　ｉｍａｇｅで圧縮し、スクリプトはｖｅｌｍｏ　ａｓｍで組み立て、"
          "すべてをｖｅｌｍｏ　ａｒｃｈｉｖｅのアーカイブから読んでいます。"
        }
        CALLPROC 13
        IF L {
          "Thank you for playing."
        } ELSE {
          "遊んでくれて、ありがとう。"
        }
        CALLPROC 13
        PALETTE 3, 0x0000
        CHAIN "START.SCR"
}
END
