#pragma once
// The player's own features over the game, the same in the window and on the page: the text
// log and the list of keys as overlays, skip (until a choice, a key or S again) and auto-advance
// (a key wait ends by itself after a pause that grows with the text shown since the last one).
// What the game gets from them is input, handed to the game clock like a person's, so that a
// recording replays it: skip holds Ctrl, which ends the engine's key waits, and presses Enter
// every other tick for the waits a game makes of its own; auto presses Enter. Times are in ticks of
// the game clock, so a run is the same however fast the machine is.

#include <cstdint>
#include <functional>
#include <set>
#include <string_view>
#include <vector>

#include "host/game_clock.h"
#include "host/host.h"
#include "host/player/game_events.h"
#include "host/player/text_log_pages.h"

namespace velmo::host::player {

// The keys the player's features know; `other` is any key the game would get.
enum class PlayerKey : uint8_t {
  log,  // L
  page_up,
  page_down,
  up,
  down,
  escape,
  skip,          // S
  auto_advance,  // A
  help,          // F1
  other,
};

struct ControlsOptions {
  uint32_t tick_hz = 60;
  // Auto-advance's pause: this, and this much for each character shown since the last advance.
  uint32_t auto_base_ms = 1000;
  uint32_t auto_ms_per_char = 50;
};

enum class Overlay : uint8_t { none, log, controls };

class PlayerControls final : public GameEvents {
 public:
  // What the features give the game goes to `clock`, as a person's input does.
  PlayerControls(ControlsOptions options, GameClock& clock) : options_(options), clock_(clock) {}

  void text_character(Glyph glyph, int column, int row) override;
  void text_line_break(bool to_top) override;
  void text_window_cleared() override;
  void menu_started() override;
  void menu_ended() override;

  // A key went down. True when the player's features took it: the game sees neither it nor
  // its release.
  bool key_down(PlayerKey key);
  // A key the features took repeats as it is held: only the log's scrolling follows it.
  void key_repeated(PlayerKey key);
  // The wheel turned (`up` or down): it opens, scrolls and closes the log. True when taken.
  bool wheel(bool up);
  // A right click closes an overlay. True when taken.
  bool right_click();

  // After each tick of the game clock: auto's presses when due.
  void ticked();

  // Ticks auto-advance waits after a text of `characters` before it presses Enter.
  uint64_t auto_pause_ticks(uint64_t characters) const;

  Overlay overlay() const { return overlay_; }
  bool skipping() const { return skipping_; }
  bool auto_advancing() const { return auto_; }
  bool in_menu() const { return menu_; }
  const TextLogPages& pages() const { return pages_; }
  const std::vector<LogRow>& log_rows_shown() const { return rows_; }
  const LogView& view() const { return view_; }

  // Told when skip or auto goes on or off, or S is refused at a choice: a note for the
  // recording's reader.
  std::function<void(std::string_view)> notes;

  // Draws what is shown over the game's picture in `frame` (the host's copy).
  void draw(Machine& machine, Frame& frame) const;
  // Grows whenever what draw() draws may have changed.
  uint64_t changes() const { return changes_; }

 private:
  void set_skip(bool on);
  void note(std::string_view text) const {
    if (notes) notes(text);
  }
  void press_enter();
  void release_enter();
  void open_log();
  void close_overlay();
  bool log_key(PlayerKey key);

  ControlsOptions options_;
  GameClock& clock_;
  TextLogPages pages_;
  std::vector<LogRow> rows_;  // the log as it was when opened
  LogView view_;
  Overlay overlay_ = Overlay::none;
  bool skipping_ = false;
  bool auto_ = false;
  bool menu_ = false;
  bool enter_held_ = false;  // skip or auto pressed Enter at the last tick: release it
  uint64_t last_text_tick_ = 0;
  uint64_t changes_ = 0;
};

// The held keys that the player's features took, by the code they came as, so that their
// repeats and their releases go with them and never to the game.
class TakenKeys {
 public:
  // `key` went down as `code`, or repeats (`repeat`): true when the player's features take it.
  bool pressed(PlayerControls& controls, int code, PlayerKey key, bool repeat) {
    if (repeat) {
      if (taken_.count(code) == 0) return false;
      controls.key_repeated(key);
      return true;
    }
    if (!controls.key_down(key)) return false;
    taken_.insert(code);
    return true;
  }
  // `code` came up: true when its press was taken.
  bool released(int code) { return taken_.erase(code) != 0; }

 private:
  std::set<int> taken_;
};

}  // namespace velmo::host::player
