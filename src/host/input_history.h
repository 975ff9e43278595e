#pragma once
// Every input that has reached the machine since the start of the run, as an events file: what
// a snapshot carries so that a run started from it can play the same input again. It passes
// each input on to a further log (the window's recording), if one is given.

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "host/game_clock.h"
#include "host/input_events.h"
#include "host/sdl/recorder.h"

namespace velmo::host {

class InputHistory final : public InputLog {
 public:
  // The recorder's heading is for a file of its own, not for this.
  InputHistory() : recorder_(text_, {}) { text_.str({}); }
  InputHistory(const InputHistory&) = delete;
  InputHistory& operator=(const InputHistory&) = delete;

  void pass_on_to(InputLog* next) { next_ = next; }
  void delivered(uint64_t tick, const LiveInput& input) override {
    recorder_.delivered(tick, input);
    if (next_ != nullptr) next_->delivered(tick, input);
  }
  std::string text() const { return text_.str(); }
  // The bytes of text so far: the input before a tick, when taken as the tick begins.
  std::size_t size() { return static_cast<std::size_t>(text_.tellp()); }
  // Forgets everything, as at the start of a run.
  void clear() { text_.str({}); }

 private:
  std::ostringstream text_;
  sdl::Recorder recorder_;
  InputLog* next_ = nullptr;
};

}  // namespace velmo::host
