#pragma once
// Runs compiled scripts headless in-process over a game directory held in memory, and keeps
// what the run left behind: the data segment and planes as they were at the end (before
// shutdown restored the machine), the messages, the console text, and the machine itself
// after shutdown.

#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/session.h"
#include "engine/layout.h"
#include "platform/dos_files.h"
#include "support/bytes.h"

namespace velmo::test {

// A compiled script file: code_offset, the 256-byte dictionary, `data` (the area between the
// dictionary and the code, which scripts may address), then `code`. Dictionary entry i is
// dictionary[i] (a Shift-JIS code, lead byte high); missing entries are 0.
Bytes make_script(const Bytes& code, const std::vector<uint16_t>& dictionary = {},
                  const Bytes& data = {});

// Script-buffer offset of the first code byte of make_script(code, dictionary, data).
inline uint16_t code_start(const Bytes& data = {}) {
  return static_cast<uint16_t>(258 + data.size());
}

struct ScriptRun {
  engine::ExitStatus status = engine::ExitStatus::ok;
  std::string diagnostics;
  std::string console;
  Bytes segment;  // the engine data segment at the end of the run
  Bytes planes;   // pages 0 to 3, planes 0 to 3

  uint8_t byte(uint16_t offset) const { return segment.at(offset); }
  uint16_t word(uint16_t offset) const {
    return static_cast<uint16_t>(segment.at(offset) | (segment.at(offset + 1u) << 8));
  }
  uint16_t var(char letter) const {
    return word(static_cast<uint16_t>(engine::layout::sb::vars +
                                      2 * (letter == '@' ? 0 : letter - 'A' + 1)));
  }
  uint8_t flag(uint16_t i) const {
    const uint8_t b = byte(static_cast<uint16_t>(engine::layout::sb::flags + i / 2));
    return (i & 1) ? static_cast<uint8_t>(b >> 4) : static_cast<uint8_t>(b & 0x0F);
  }
};

// Options of a session whose console and messages go to `out`, for tests that call engine
// routines directly on a session that has not started.
inline app::SessionOptions quiet_options(std::ostream& out) {
  app::SessionOptions o;
  o.console = &out;
  o.diagnostics = &out;
  return o;
}

class EngineHarness {
 public:
  EngineHarness();

  // Options of the next run; the game directory is files(), the tail " start.scr".
  app::SessionOptions options;
  // The font service's patterns in the next run (none: blank patterns).
  host::FontSource* fonts = nullptr;
  platform::MemoryDirectory& files() { return *files_; }
  void add_file(const std::string& name, const Bytes& bytes) { files_->game[name] = bytes; }

  // Writes the script as start.scr and runs it.
  ScriptRun run(const Bytes& script);
  // Runs with the files as they are.
  ScriptRun run_existing();

  // The session of the last run, with the machine as shutdown left it.
  app::Session& session() { return *session_; }

 private:
  std::shared_ptr<platform::MemoryDirectory> files_ = std::make_shared<platform::MemoryDirectory>();
  std::unique_ptr<app::Session> session_;
  std::ostringstream diagnostics_;
  std::ostringstream console_;
};

}  // namespace velmo::test
