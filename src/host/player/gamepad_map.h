#pragma once
// A game controller as keys: the d-pad and the left stick are the arrows, A is Enter, B and
// Start are Esc (which opens the game's system menu), the shoulders are Page Up and Page Down.
// The keys go out as USB usage codes, which host/player/scancodes.h turns into the bytes the
// keyboard controller takes, so the game and a recording see only keys; first they go to the
// player's own features as the keyboard's do (the shoulders page the text log). Kept free of SDL's
// headers: the controls are numbered as SDL's game controller API numbers them.

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "host/player/player_controls.h"

namespace velmo::host::player {

// SDL_GameControllerButton's numbers.
enum class PadButton : uint8_t {
  a = 0,
  b = 1,
  x = 2,
  y = 3,
  back = 4,
  guide = 5,
  start = 6,
  left_stick = 7,
  right_stick = 8,
  left_shoulder = 9,
  right_shoulder = 10,
  dpad_up = 11,
  dpad_down = 12,
  dpad_left = 13,
  dpad_right = 14,
};

// SDL_GameControllerAxis's numbers: the sticks run from -32768 to 32767, up and left negative.
enum class PadAxis : uint8_t { left_x = 0, left_y = 1, right_x = 2, right_y = 3 };

// The key a button stands for (a USB usage code); 0 for a button that is no key.
int pad_button_usage(int button);

struct KeyChange {
  int usage = 0;
  bool down = false;
  bool operator==(const KeyChange&) const = default;
};

// Which keys the controllers hold. A key goes down when the first control that stands for it
// does (the d-pad or the stick) and up when the last lets go. The last key pressed repeats its
// press while held, as the PC keyboard's typematic repeats a held key.
class PadKeys {
 public:
  using Clock = std::chrono::steady_clock;

  // The stick's dead zone: a direction goes down past half way and up again inside a quarter,
  // so a stick resting near a threshold does not chatter.
  static constexpr int press_at = 16384;
  static constexpr int release_at = 8192;
  static constexpr Clock::duration repeat_delay = std::chrono::milliseconds(500);
  static constexpr Clock::duration repeat_interval = std::chrono::milliseconds(50);

  std::vector<KeyChange> button(int pad, int button, bool down, Clock::time_point now);
  std::vector<KeyChange> axis(int pad, int axis, int value, Clock::time_point now);
  // The controller went away: what it held is let go.
  std::vector<KeyChange> removed(int pad);
  // The repeated presses due by `now`.
  std::vector<KeyChange> repeats(Clock::time_point now);

 private:
  using Source = std::pair<int, int>;  // the controller, and its control (button or direction)

  void hold(Source source, int usage, bool down, Clock::time_point now,
            std::vector<KeyChange>& out);
  bool usage_held(int usage) const;

  std::map<Source, int> held_;  // each control that holds a key, and the key
  int repeating_ = 0;           // the key whose press repeats; 0: none
  Clock::time_point next_repeat_{};
};

// A controller's key changes (`repeats`: PadKeys::repeats') through the player's own features
// as the keyboard's go: the shoulders (Page Up and Down) open and page the text log, and while
// an overlay is open or skip runs every key is theirs. Returns those the game is to get.
std::vector<KeyChange> through_controls(const std::vector<KeyChange>& changes, bool repeats,
                                        PlayerControls& controls, TakenKeys& taken);

}  // namespace velmo::host::player
