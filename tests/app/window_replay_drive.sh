#!/usr/bin/env bash
# Plays an events file through the window player, inside the X server that xvfb-run started:
# runs the test binary's own window half, which opens the window in process and hands it the
# events of DIR/window.events. window_player_test.cpp compares what it leaves in DIR with the
# headless run of the same events.
#   window_replay_drive.sh VELMO DIR TEST_BINARY
set -u
. "$(dirname "$0")/window_drive_lib.sh"
# Frames out of step with the display: none has to be seen on time here, and the X server's
# refresh would hold every one back.
SDL_RENDER_VSYNC=0 VELMO_WINDOW_PLAY="$2" "$3" --gtest_filter=WindowPlayer.WindowHalfOfTheSameInputTest \
  >"$2/drive.txt" 2>&1
