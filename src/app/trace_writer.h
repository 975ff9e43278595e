#pragma once
// The statement trace of `velmo run --trace FILE`: one line per statement as it runs, with what
// it read, and a line for every script loaded. The format is in docs/cli.md.

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>

#include "engine/trace.h"

namespace velmo::app {

class TraceWriter final : public engine::TraceObserver {
 public:
  // Writes to `out`, which outlives the writer. `failed` is called once, when a line could not
  // be written; nothing more is written after it.
  TraceWriter(std::ostream& out, std::function<void()> failed);

  void statement(const engine::Engine& e, uint16_t at, const format::StatementInfo& s) override;
  void arguments(const engine::Engine& e) override;
  void script_loaded(const engine::Engine& e) override;
  // Writes the line that still waits for its arguments (the run ended inside its statement).
  void finish();

 private:
  void write_line();

  std::ostream& out_;
  std::function<void()> failed_;
  bool broken_ = false;
  // The line of the running statement, until its arguments are read.
  std::string line_;
  // What tells a call, a return and a chain apart when the next script is loaded.
  std::string_view last_mnemonic_;
  uint8_t call_depth_ = 0;
};

}  // namespace velmo::app
