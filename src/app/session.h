#pragma once
// One run of the engine on a headless small PC: the pieces put together from the options, the
// dumps written when the run ends, and the exit status. The command line, the tests, the
// fuzzer and the benchmark all run the engine through it.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "host/headless/event_schedule.h"
#include "host/headless/headless_host.h"
#include "platform/pc.h"

namespace velmo::app {

struct SessionOptions {
  platform::PcConfig pc;
  std::string command_tail;  // starts with the space behind the program name
  host::EventSchedule events;
  std::optional<uint64_t> max_ticks;
  std::optional<uint64_t> max_steps;
  // A tick after this many turns without one (0: never), so that busy loops go on.
  uint64_t turns_per_tick = host::HeadlessHost::default_turns_per_tick;

  std::optional<std::filesystem::path> dump_state;
  std::optional<std::filesystem::path> dump_segment;
  std::optional<std::filesystem::path> dump_planes;
  std::optional<std::filesystem::path> dump_screen;
  std::optional<std::filesystem::path> music_log;
  // Keep a copy of the data segment and the planes as they were at the end (for tests).
  bool keep_end_snapshot = false;

  std::ostream* console = nullptr;      // DOS console output; default std::cout
  std::ostream* diagnostics = nullptr;  // messages; default std::cerr
};

class Session final : public host::DumpWriter {
 public:
  explicit Session(SessionOptions options);
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Start-up to the end of the program.
  engine::ExitStatus run();

  platform::Pc& pc() { return pc_; }
  engine::Engine& engine() { return engine_; }
  host::HeadlessHost& host() { return host_; }

  // As the machine was when the run ended, before shutdown restored it.
  const std::vector<uint8_t>& end_segment() const { return end_segment_; }
  const std::vector<uint8_t>& end_planes() const { return end_planes_; }
  std::vector<uint8_t> end_state_block() const;

  // The four pages, four planes each, as the dump holds them.
  std::vector<uint8_t> planes();
  std::vector<uint8_t> segment() const;

  void dump_state(const std::filesystem::path& file) override;
  void screenshot(const std::filesystem::path& file) override;

 private:
  void at_end();
  void write_file(const std::filesystem::path& file, const std::vector<uint8_t>& bytes);
  void log_music_call(const platform::MusicCall& call);

  SessionOptions options_;
  host::HeadlessHost host_;
  platform::Pc pc_;
  engine::Engine engine_;
  std::unique_ptr<std::ofstream> music_log_;
  std::vector<uint8_t> end_segment_;
  std::vector<uint8_t> end_planes_;
  bool write_failed_ = false;
};

}  // namespace velmo::app
