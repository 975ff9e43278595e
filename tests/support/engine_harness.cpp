#include "support/engine_harness.h"

namespace velmo::test {

Bytes make_script(const Bytes& code, const std::vector<uint16_t>& dictionary, const Bytes& data) {
  Bytes s(258, 0);
  const uint16_t start = code_start(data);
  s[0] = static_cast<uint8_t>(start);
  s[1] = static_cast<uint8_t>(start >> 8);
  for (size_t i = 0; i < dictionary.size() && i < 128; ++i) {
    s[2 + 2 * i] = static_cast<uint8_t>(dictionary[i] >> 8);
    s[3 + 2 * i] = static_cast<uint8_t>(dictionary[i]);
  }
  s.insert(s.end(), data.begin(), data.end());
  s.insert(s.end(), code.begin(), code.end());
  return s;
}

EngineHarness::EngineHarness() {
  options.command_tail = " start.scr";
  options.pc.dos.directory = files_;
  options.keep_end_snapshot = true;
  options.max_turns = 1'000'000;
  options.max_ticks = 1'000'000;
}

ScriptRun EngineHarness::run(const Bytes& script) {
  add_file("start.scr", script);
  return run_existing();
}

ScriptRun EngineHarness::run_existing() {
  diagnostics_.str("");
  console_.str("");
  app::SessionOptions o = options;
  o.diagnostics = &diagnostics_;
  o.console = &console_;
  session_ = std::make_unique<app::Session>(std::move(o));
  if (fonts != nullptr) session_->pc().video_bios.set_font_source(fonts);
  ScriptRun r;
  r.status = session_->run();
  r.diagnostics = diagnostics_.str();
  r.console = console_.str();
  r.segment = session_->end_segment();
  r.planes = session_->end_planes();
  return r;
}

}  // namespace velmo::test
