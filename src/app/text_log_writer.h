#pragma once
// The text log of `velmo run --text-log FILE`: every text the game shows, as UTF-8, with its
// script, offset and position, and a line for each line break and window clear. The format is
// in docs/cli.md.

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>

#include "engine/text_log.h"

namespace velmo::app {

class TextLogWriter final : public engine::TextObserver {
 public:
  // Writes to `out`, which outlives the writer. `failed` is called once, when a line could not
  // be written; nothing more is written after it.
  TextLogWriter(std::ostream& out, std::function<void()> failed);

  void character(const engine::Engine& e, uint16_t at, uint16_t code, bool wide) override;
  void line_break(const engine::Engine& e, engine::LineBreak why, bool to_top) override;
  void window_cleared(const engine::Engine& e) override;
  // Writes the run of text still open.
  void finish();

 private:
  void write_run();
  void write_line(const std::string& line);

  std::ostream& out_;
  std::function<void()> failed_;
  bool broken_ = false;
  // The run being drawn: characters from consecutive bytes of one script, on one line.
  std::string run_;  // its line up to the text
  std::string run_text_;
  std::string run_script_;
  uint16_t run_next_ = 0;  // where its next character's bytes would start
};

}  // namespace velmo::app
