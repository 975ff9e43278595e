// The cost of one interpreter turn: the housekeeping that starts every turn (pointer tracking,
// the animation checks, the deferred reload, the hot-key check) plus one short statement. A
// headless session runs WHILE (1) { LET A = A + 1; LET B = B + A; } until its turn limit ends it.
//
// Start-up and shutdown are not part of a turn: each iteration also times a session that stops
// at its first turn, and "ns/turn" is the difference of the two runs divided by the turns.
//
// The goals are in instructions, which callgrind counts exactly where times on a shared
// machine do not: turn_instructions.sh checks the LET loop at most 200 a turn, 220 without a
// mouse driver (docs/performance.md).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "app/session.h"

namespace {

namespace fs = std::filesystem;
using velmo::app::Session;
using velmo::app::SessionOptions;
using velmo::engine::ExitStatus;

// Code offset, an empty 256-byte dictionary, then WHILE (1) { body }. With the two LETs a pass
// of the loop is three turns (the LETs and the end of the body block); with an empty body it is
// one, which leaves the housekeeping, the block's entry and the condition.
std::vector<uint8_t> loop_script(bool with_lets) {
  std::vector<uint8_t> s(258, 0);
  s[0] = 0x02;  // the code starts at 0x0102
  s[1] = 0x01;
  const std::vector<uint8_t> head = {0x04, 0x10, 0x3F, 0x31, 0x03, 0x01};  // WHILE, unread, (1) {
  const std::vector<uint8_t> lets = {
      0x0C, 0x41, 0x41, 0x31, 0x20, 0x03,  // LET A = A + 1
      0x0C, 0x42, 0x42, 0x41, 0x20, 0x03,  // LET B = B + A
  };
  s.insert(s.end(), head.begin(), head.end());
  if (with_lets) s.insert(s.end(), lets.begin(), lets.end());
  s.push_back(0x00);  // }
  s.push_back(0x00);  // the end of the script
  return s;
}

const char* script_name(bool with_lets) {
  return with_lets ? "lets.scr" : "empty.scr";
}
const char* command_tail(bool with_lets) {
  return with_lets ? " lets.scr" : " empty.scr";
}

// The game directory with its scripts, made at the first use and removed when the process ends.
struct GameDir {
  fs::path path;

  GameDir() {
    std::string pattern = (fs::temp_directory_path() / "velmo-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    path = pattern;
    for (const bool with_lets : {true, false}) {
      const std::vector<uint8_t> script = loop_script(with_lets);
      std::ofstream out(path / script_name(with_lets), std::ios::binary);
      out.write(reinterpret_cast<const char*>(script.data()),
                static_cast<std::streamsize>(script.size()));
      if (!out) std::abort();
    }
  }
  ~GameDir() {
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
  GameDir(const GameDir&) = delete;
  GameDir& operator=(const GameDir&) = delete;
};

const fs::path& game_dir() {
  static const GameDir dir;
  return dir.path;
}

std::unique_ptr<Session> make_session(uint64_t turns, bool mouse_driver, bool with_lets,
                                      std::ostream& sink) {
  SessionOptions o;
  o.pc.dos.game_dir = game_dir();
  o.pc.mouse_driver = mouse_driver;
  o.command_tail = command_tail(with_lets);
  o.max_steps = turns;
  o.console = &sink;
  o.diagnostics = &sink;
  return std::make_unique<Session>(std::move(o));
}

// Runs a session to its turn limit; the elapsed time in nanoseconds, or -1 when it ended
// otherwise.
double timed_run(Session& session) {
  const auto start = std::chrono::steady_clock::now();
  const ExitStatus status = session.run();
  const auto end = std::chrono::steady_clock::now();
  if (status != ExitStatus::limit) return -1;
  return std::chrono::duration<double, std::nano>(end - start).count();
}

void BM_InterpreterTurn(benchmark::State& state) {
  const auto turns = static_cast<uint64_t>(state.range(0));
  const bool mouse_driver = state.range(1) != 0;
  const bool with_lets = state.range(2) != 0;
  double loop_ns = 0;
  double fixed_ns = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::ostringstream sink;
    auto baseline = make_session(0, mouse_driver, with_lets, sink);
    auto session = make_session(turns, mouse_driver, with_lets, sink);
    const double fixed = timed_run(*baseline);
    state.ResumeTiming();
    const double loop = timed_run(*session);
    state.PauseTiming();
    if (fixed < 0 || loop < 0) {
      state.ResumeTiming();
      state.SkipWithError(("the run did not end at its turn limit: " + sink.str()).c_str());
      break;
    }
    fixed_ns += fixed;
    loop_ns += loop;
    session.reset();
    baseline.reset();
    state.ResumeTiming();
  }
  const auto runs = static_cast<double>(state.iterations());
  if (state.error_occurred() || runs == 0) return;
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * turns));
  state.counters["ns/turn"] = (loop_ns - fixed_ns) / (runs * static_cast<double>(turns));
  state.counters["fixed_us"] = fixed_ns / runs / 1000.0;
}

// Turns; whether a mouse driver answers INT 33h (without one the engine's own fallback routine
// does); whether the loop body holds the two LETs or nothing.
BENCHMARK(BM_InterpreterTurn)
    ->ArgNames({"turns", "mouse", "lets"})
    ->Args({100'000, 1, 1})
    ->Args({1'000'000, 1, 1})
    ->Args({1'000'000, 0, 1})
    ->Args({1'000'000, 1, 0})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
