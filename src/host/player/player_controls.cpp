#include "host/player/player_controls.h"

#include "host/player/overlay.h"

namespace velmo::host::player {
namespace {

// Scan code set 1: Ctrl and Enter, pressed and released.
constexpr uint8_t ctrl_make = 0x1D;
constexpr uint8_t enter_make = 0x1C;
constexpr uint8_t break_bit = 0x80;

KeyBytes key(uint8_t make, bool down) {
  return KeyBytes{{static_cast<uint8_t>(down ? make : make | break_bit)}};
}

}  // namespace

void PlayerControls::text_character(Glyph glyph, int /*column*/, int row) {
  pages_.character(glyph, row);
  last_text_tick_ = clock_.ticks();
}

void PlayerControls::text_line_break(bool to_top) {
  pages_.line_break(to_top);
}

void PlayerControls::text_window_cleared() {
  pages_.cleared();
}

// A choice is the person's to make: skip stops there, and auto waits while it is open.
void PlayerControls::menu_started() {
  menu_ = true;
  release_enter();
  set_skip(false);
  ++changes_;
}

void PlayerControls::menu_ended() {
  menu_ = false;
  pages_.mark();
  ++changes_;
}

bool PlayerControls::key_down(PlayerKey k) {
  if (overlay_ == Overlay::log) return log_key(k);
  if (overlay_ == Overlay::controls) {
    if (k == PlayerKey::help || k == PlayerKey::escape) close_overlay();
    return true;
  }
  // A key pressed while skipping stops it, and does nothing else.
  if (skipping_) {
    set_skip(false);
    return true;
  }
  switch (k) {
    case PlayerKey::log:
    case PlayerKey::page_up:
      open_log();
      return true;
    case PlayerKey::skip:
      // At a choice there is nothing to skip to.
      if (menu_) {
        note("skip refused: a menu runs");
      } else {
        set_skip(true);
      }
      return true;
    case PlayerKey::auto_advance:
      auto_ = !auto_;
      note(auto_ ? "auto on" : "auto off");
      pages_.mark();
      ++changes_;
      return true;
    case PlayerKey::help:
      overlay_ = Overlay::controls;
      ++changes_;
      return true;
    default:
      // The person goes on by themselves: auto counts the text afresh from here.
      pages_.mark();
      return false;
  }
}

void PlayerControls::key_repeated(PlayerKey k) {
  const bool scrolls = k == PlayerKey::up || k == PlayerKey::down || k == PlayerKey::page_up ||
                       k == PlayerKey::page_down;
  if (overlay_ == Overlay::log && scrolls) log_key(k);
}

bool PlayerControls::log_key(PlayerKey k) {
  switch (k) {
    case PlayerKey::up:
      view_.scroll(-1);
      break;
    case PlayerKey::down:
      view_.scroll(1);
      break;
    case PlayerKey::page_up:
      view_.page(-1);
      break;
    case PlayerKey::page_down:
      view_.page(1);
      break;
    case PlayerKey::escape:
    case PlayerKey::log:
      close_overlay();
      break;
    default:
      break;
  }
  ++changes_;
  return true;
}

bool PlayerControls::wheel(bool up) {
  if (overlay_ == Overlay::controls) return true;
  if (overlay_ == Overlay::none) {
    if (!up) return false;
    if (skipping_) set_skip(false);
    open_log();
    return true;
  }
  if (!up && view_.at_end()) {
    close_overlay();
  } else {
    view_.scroll(up ? -1 : 1);
    ++changes_;
  }
  return true;
}

bool PlayerControls::right_click() {
  if (overlay_ == Overlay::none) return false;
  close_overlay();
  return true;
}

// Enter goes down for one tick and up for the next: skip presses it over and over, for the
// waits that a game makes of its own rather than the key wait that Ctrl ends.
void PlayerControls::ticked() {
  if (enter_held_) return release_enter();
  if (menu_ || overlay_ != Overlay::none) return;
  if (skipping_) return press_enter();
  if (!auto_) return;
  const uint64_t characters = pages_.characters_since_mark();
  if (characters == 0 || clock_.ticks() - last_text_tick_ < auto_pause_ticks(characters)) return;
  press_enter();
  pages_.mark();
}

void PlayerControls::press_enter() {
  clock_.arrived(key(enter_make, true));
  enter_held_ = true;
}

// At once when a menu opens, so that the menu never finds Enter held.
void PlayerControls::release_enter() {
  if (!enter_held_) return;
  clock_.arrived(key(enter_make, false));
  enter_held_ = false;
}

uint64_t PlayerControls::auto_pause_ticks(uint64_t characters) const {
  const uint64_t ms = options_.auto_base_ms + options_.auto_ms_per_char * characters;
  return (ms * options_.tick_hz + 999) / 1000;
}

void PlayerControls::set_skip(bool on) {
  if (skipping_ == on) return;
  skipping_ = on;
  if (!on) release_enter();
  // Held Ctrl ends every key wait at once, as it did on the old machine.
  clock_.arrived(key(ctrl_make, on));
  note(on ? "skip on" : "skip off");
  ++changes_;
}

void PlayerControls::open_log() {
  rows_ = log_rows(pages_, log_row_width);
  view_.open(rows_, log_visible_rows);
  overlay_ = Overlay::log;
  ++changes_;
}

void PlayerControls::close_overlay() {
  overlay_ = Overlay::none;
  ++changes_;
}

void PlayerControls::draw(Machine& machine, Frame& frame) const {
  if (overlay_ == Overlay::log) {
    draw_text_log(machine, frame, rows_, view_.top());
  } else if (overlay_ == Overlay::controls) {
    draw_controls(machine, frame);
  } else if (skipping_) {
    draw_corner_mark(machine, frame, "SKIP");
  } else if (auto_) {
    draw_corner_mark(machine, frame, "AUTO");
  }
}

}  // namespace velmo::host::player
