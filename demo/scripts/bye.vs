; BYE.SCR: quitting from the system menu chains here; the game ends with this script.
.code
        MUSIC 4, 30
        PALETTE 3, 0x0000
END
