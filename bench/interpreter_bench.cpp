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

#include <cstdint>
#include <sstream>
#include <string>

#include "turn_loop.h"

namespace {

using velmo::bench::make_loop_session;
using velmo::bench::timed_run;

void BM_InterpreterTurn(benchmark::State& state) {
  const auto turns = static_cast<uint64_t>(state.range(0));
  const bool mouse_driver = state.range(1) != 0;
  const bool with_lets = state.range(2) != 0;
  double loop_ns = 0;
  double fixed_ns = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::ostringstream sink;
    auto baseline = make_loop_session(0, mouse_driver, with_lets, sink);
    auto session = make_loop_session(turns, mouse_driver, with_lets, sink);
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
