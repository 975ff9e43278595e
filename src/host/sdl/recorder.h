#pragma once
// The window player's input as an events file, in the headless host's language: each line
// carries the tick at which the input reached the machine, so `velmo run --headless --events`
// delivers it at the same point of the run.

#include <cstdint>
#include <filesystem>
#include <ostream>
#include <span>
#include <string_view>

#include "host/game_clock.h"
#include "host/host.h"
#include "host/input_events.h"

namespace velmo::host::sdl {

class Recorder final : public InputLog {
 public:
  // Writes the file's heading; `script` names what was played, for whoever replays it.
  Recorder(std::ostream& out, std::string_view script);

  // The bytes of one key press or release, by the key's name where it has one (the name's
  // bytes are exactly these), else as raw bytes.
  void key(uint64_t tick, std::span<const uint8_t> bytes, bool down);
  void mouse(uint64_t tick, int x, int y);
  void button(uint64_t tick, MouseButton button, bool down);
  void quit(uint64_t tick);
  // A snapshot the player took (F5), to be taken again by the replay; a name the events file
  // cannot carry (a blank in it) only as a note.
  void snapshot(uint64_t tick, const std::filesystem::path& file);
  // Each input as the game clock delivers it.
  void delivered(uint64_t tick, const LiveInput& input) override;
  // A note for the reader (a screenshot taken), as a comment the replay skips.
  void note(uint64_t tick, std::string_view text);

 private:
  std::ostream& out_;
};

}  // namespace velmo::host::sdl
