; The graphics screenshots: a picture fades in, a second one opens over it in a circle, a
; bird flies across the sky of the second and a window light blinks. The pictures come from
; make_pictures.py; docs/graphics.md says how to run it.
birds:
.anim {
  cel composite bg=1 sprite=1 dst=0 x1=0 y1=380 x2=5 y2=395 bg_x=2 bg_y=60 to_x=2 to_y=60
  cel composite bg=1 sprite=1 dst=0 x1=6 y1=380 x2=11 y2=395 bg_x=3 bg_y=60 to_x=3 to_y=60
  cel composite bg=1 sprite=1 dst=0 x1=0 y1=380 x2=5 y2=395 bg_x=4 bg_y=60 to_x=4 to_y=60
  cel composite bg=1 sprite=1 dst=0 x1=6 y1=380 x2=11 y2=395 bg_x=5 bg_y=60 to_x=5 to_y=60
  cel composite bg=1 sprite=1 dst=0 x1=0 y1=380 x2=5 y2=395 bg_x=6 bg_y=60 to_x=6 to_y=60
  cel composite bg=1 sprite=1 dst=0 x1=6 y1=380 x2=11 y2=395 bg_x=7 bg_y=60 to_x=7 to_y=60
  cel composite bg=1 sprite=1 dst=0 x1=0 y1=380 x2=5 y2=395 bg_x=8 bg_y=60 to_x=8 to_y=60
  cel composite bg=1 sprite=1 dst=0 x1=6 y1=380 x2=11 y2=395 bg_x=9 bg_y=60 to_x=9 to_y=60
  cel composite bg=1 sprite=1 dst=0 x1=0 y1=380 x2=5 y2=395 bg_x=10 bg_y=60 to_x=10 to_y=60
  cel composite bg=1 sprite=1 dst=0 x1=6 y1=380 x2=11 y2=395 bg_x=11 bg_y=60 to_x=11 to_y=60
  cel composite bg=1 sprite=1 dst=0 x1=0 y1=380 x2=5 y2=395 bg_x=12 bg_y=60 to_x=12 to_y=60
  cel composite bg=1 sprite=1 dst=0 x1=6 y1=380 x2=11 y2=395 bg_x=13 bg_y=60 to_x=13 to_y=60
  cel composite bg=1 sprite=1 dst=0 x1=0 y1=380 x2=5 y2=395 bg_x=14 bg_y=60 to_x=14 to_y=60
  cel composite bg=1 sprite=1 dst=0 x1=6 y1=380 x2=11 y2=395 bg_x=15 bg_y=60 to_x=15 to_y=60
  cel composite bg=1 sprite=1 dst=0 x1=0 y1=380 x2=5 y2=395 bg_x=16 bg_y=60 to_x=16 to_y=60
  cel composite bg=1 sprite=1 dst=0 x1=6 y1=380 x2=11 y2=395 bg_x=17 bg_y=60 to_x=17 to_y=60
  cel composite bg=1 sprite=1 dst=0 x1=0 y1=380 x2=5 y2=395 bg_x=18 bg_y=60 to_x=18 to_y=60
  cel composite bg=1 sprite=1 dst=0 x1=6 y1=380 x2=11 y2=395 bg_x=19 bg_y=60 to_x=19 to_y=60
  cel composite bg=1 sprite=1 dst=0 x1=0 y1=380 x2=5 y2=395 bg_x=20 bg_y=60 to_x=20 to_y=60
  cel composite bg=1 sprite=1 dst=0 x1=6 y1=380 x2=11 y2=395 bg_x=21 bg_y=60 to_x=21 to_y=60
  cel composite bg=1 sprite=1 dst=0 x1=0 y1=380 x2=5 y2=395 bg_x=22 bg_y=60 to_x=22 to_y=60
  cel composite bg=1 sprite=1 dst=0 x1=6 y1=380 x2=11 y2=395 bg_x=23 bg_y=60 to_x=23 to_y=60
  cel composite bg=1 sprite=1 dst=0 x1=0 y1=380 x2=5 y2=395 bg_x=24 bg_y=60 to_x=24 to_y=60
  cel composite bg=1 sprite=1 dst=0 x1=6 y1=380 x2=11 y2=395 bg_x=25 bg_y=60 to_x=25 to_y=60
  cel composite bg=1 sprite=1 dst=0 x1=0 y1=380 x2=5 y2=395 bg_x=26 bg_y=60 to_x=26 to_y=60
  cel composite bg=1 sprite=1 dst=0 x1=6 y1=380 x2=11 y2=395 bg_x=27 bg_y=60 to_x=27 to_y=60
  cel composite bg=1 sprite=1 dst=0 x1=0 y1=380 x2=5 y2=395 bg_x=28 bg_y=60 to_x=28 to_y=60
  cel composite bg=1 sprite=1 dst=0 x1=6 y1=380 x2=11 y2=395 bg_x=29 bg_y=60 to_x=29 to_y=60
  cel composite bg=1 sprite=1 dst=0 x1=0 y1=380 x2=5 y2=395 bg_x=30 bg_y=60 to_x=30 to_y=60
  cel composite bg=1 sprite=1 dst=0 x1=6 y1=380 x2=11 y2=395 bg_x=31 bg_y=60 to_x=31 to_y=60
  cel composite bg=1 sprite=1 dst=0 x1=0 y1=380 x2=5 y2=395 bg_x=32 bg_y=60 to_x=32 to_y=60
  cel composite bg=1 sprite=1 dst=0 x1=6 y1=380 x2=11 y2=395 bg_x=33 bg_y=60 to_x=33 to_y=60
  cel composite bg=1 sprite=1 dst=0 x1=0 y1=380 x2=5 y2=395 bg_x=34 bg_y=60 to_x=34 to_y=60
  cel composite bg=1 sprite=1 dst=0 x1=6 y1=380 x2=11 y2=395 bg_x=35 bg_y=60 to_x=35 to_y=60
  cel composite bg=1 sprite=1 dst=0 x1=0 y1=380 x2=5 y2=395 bg_x=36 bg_y=60 to_x=36 to_y=60
  cel composite bg=1 sprite=1 dst=0 x1=6 y1=380 x2=11 y2=395 bg_x=37 bg_y=60 to_x=37 to_y=60
  cel composite bg=1 sprite=1 dst=0 x1=0 y1=380 x2=5 y2=395 bg_x=38 bg_y=60 to_x=38 to_y=60
  cel composite bg=1 sprite=1 dst=0 x1=6 y1=380 x2=11 y2=395 bg_x=39 bg_y=60 to_x=39 to_y=60
  cel composite bg=1 sprite=1 dst=0 x1=0 y1=380 x2=5 y2=395 bg_x=40 bg_y=60 to_x=40 to_y=60
  cel composite bg=1 sprite=1 dst=0 x1=6 y1=380 x2=11 y2=395 bg_x=41 bg_y=60 to_x=41 to_y=60
  cel composite bg=1 sprite=1 dst=0 x1=0 y1=380 x2=5 y2=395 bg_x=42 bg_y=60 to_x=42 to_y=60
  cel composite bg=1 sprite=1 dst=0 x1=6 y1=380 x2=11 y2=395 bg_x=43 bg_y=60 to_x=43 to_y=60
  cel composite bg=1 sprite=1 dst=0 x1=0 y1=380 x2=5 y2=395 bg_x=44 bg_y=60 to_x=44 to_y=60
  cel composite bg=1 sprite=1 dst=0 x1=6 y1=380 x2=11 y2=395 bg_x=45 bg_y=60 to_x=45 to_y=60
  cel composite bg=1 sprite=1 dst=0 x1=0 y1=380 x2=5 y2=395 bg_x=46 bg_y=60 to_x=46 to_y=60
  cel composite bg=1 sprite=1 dst=0 x1=6 y1=380 x2=11 y2=395 bg_x=47 bg_y=60 to_x=47 to_y=60
  cel composite bg=1 sprite=1 dst=0 x1=0 y1=380 x2=5 y2=395 bg_x=48 bg_y=60 to_x=48 to_y=60
  cel composite bg=1 sprite=1 dst=0 x1=6 y1=380 x2=11 y2=395 bg_x=49 bg_y=60 to_x=49 to_y=60
  cel composite bg=1 sprite=1 dst=0 x1=0 y1=380 x2=5 y2=395 bg_x=50 bg_y=60 to_x=50 to_y=60
  cel composite bg=1 sprite=1 dst=0 x1=6 y1=380 x2=11 y2=395 bg_x=51 bg_y=60 to_x=51 to_y=60
  cel composite bg=1 sprite=1 dst=0 x1=0 y1=380 x2=5 y2=395 bg_x=52 bg_y=60 to_x=52 to_y=60
  cel composite bg=1 sprite=1 dst=0 x1=6 y1=380 x2=11 y2=395 bg_x=53 bg_y=60 to_x=53 to_y=60
  cel composite bg=1 sprite=1 dst=0 x1=0 y1=380 x2=5 y2=395 bg_x=54 bg_y=60 to_x=54 to_y=60
  cel composite bg=1 sprite=1 dst=0 x1=6 y1=380 x2=11 y2=395 bg_x=55 bg_y=60 to_x=55 to_y=60
  cel composite bg=1 sprite=1 dst=0 x1=0 y1=380 x2=5 y2=395 bg_x=56 bg_y=60 to_x=56 to_y=60
  cel composite bg=1 sprite=1 dst=0 x1=6 y1=380 x2=11 y2=395 bg_x=57 bg_y=60 to_x=57 to_y=60
  cel composite bg=1 sprite=1 dst=0 x1=0 y1=380 x2=5 y2=395 bg_x=58 bg_y=60 to_x=58 to_y=60
  cel composite bg=1 sprite=1 dst=0 x1=6 y1=380 x2=11 y2=395 bg_x=59 bg_y=60 to_x=59 to_y=60
  cel composite bg=1 sprite=1 dst=0 x1=0 y1=380 x2=5 y2=395 bg_x=60 bg_y=60 to_x=60 to_y=60
  cel composite bg=1 sprite=1 dst=0 x1=6 y1=380 x2=11 y2=395 bg_x=61 bg_y=60 to_x=61 to_y=60
  cel colour index=4 value=0x0EF5  ; 60: the window lit
  cel colour index=4 value=0x0783  ; 61: the window dim
  cel copy src=1 dst=0 x1=61 y1=60 x2=66 y2=75 to_x=61 to_y=60  ; 62: the sky where the bird left
  program fly {
    CEL 0
    DELAY 2
    CEL 1
    DELAY 2
    CEL 2
    DELAY 2
    CEL 3
    DELAY 2
    CEL 4
    DELAY 2
    CEL 5
    DELAY 2
    CEL 6
    DELAY 2
    CEL 7
    DELAY 2
    CEL 8
    DELAY 2
    CEL 9
    DELAY 2
    CEL 10
    DELAY 2
    CEL 11
    DELAY 2
    CEL 12
    DELAY 2
    CEL 13
    DELAY 2
    CEL 14
    DELAY 2
    CEL 15
    DELAY 2
    CEL 16
    DELAY 2
    CEL 17
    DELAY 2
    CEL 18
    DELAY 2
    CEL 19
    DELAY 2
    CEL 20
    DELAY 2
    CEL 21
    DELAY 2
    CEL 22
    DELAY 2
    CEL 23
    DELAY 2
    CEL 24
    DELAY 2
    CEL 25
    DELAY 2
    CEL 26
    DELAY 2
    CEL 27
    DELAY 2
    CEL 28
    DELAY 2
    CEL 29
    DELAY 2
    CEL 30
    DELAY 2
    CEL 31
    DELAY 2
    CEL 32
    DELAY 2
    CEL 33
    DELAY 2
    CEL 34
    DELAY 2
    CEL 35
    DELAY 2
    CEL 36
    DELAY 2
    CEL 37
    DELAY 2
    CEL 38
    DELAY 2
    CEL 39
    DELAY 2
    CEL 40
    DELAY 2
    CEL 41
    DELAY 2
    CEL 42
    DELAY 2
    CEL 43
    DELAY 2
    CEL 44
    DELAY 2
    CEL 45
    DELAY 2
    CEL 46
    DELAY 2
    CEL 47
    DELAY 2
    CEL 48
    DELAY 2
    CEL 49
    DELAY 2
    CEL 50
    DELAY 2
    CEL 51
    DELAY 2
    CEL 52
    DELAY 2
    CEL 53
    DELAY 2
    CEL 54
    DELAY 2
    CEL 55
    DELAY 2
    CEL 56
    DELAY 2
    CEL 57
    DELAY 2
    CEL 58
    DELAY 2
    CEL 59
    DELAY 2
    CEL 62
    DELAY 30
    RESTART
  }
  program lamp {
    CEL 60
    DELAY 20
    CEL 61
    DELAY 20
    RESTART
  }
}
.code
LET anim_base = birds
LET bank_select = 1  ; pictures are read into bank 1, not over this script
PALETTE 2, 0x0000
LET active_page = 0
LOAD_IMAGE "DAY.PIC"
PALETTE 3
WAIT 200
LET active_page = 2
LOAD_IMAGE "DUSK.PIC"
TRANSITION 0, 0, 639, 399, 2, 0, 0, 0, 0, 0
COPY_RECT 0, 0, 79, 199, 0, 0, 0, 1
LET active_page = 1
LOAD_IMAGE "BIRDS.PIC"
ANIM 0, 0, 0
ANIM 0, 1, 1
ANIM 1, 0
ANIM 1, 1
WAIT 1200
END
