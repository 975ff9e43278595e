// The interpreter turn timed without Google Benchmark, so that the same program runs natively
// and as WebAssembly under node (Debian ships no sources of Google Benchmark to build with
// emcc). It times the loops of interpreter_bench.cpp the same way: each repetition runs a
// session to its turn limit and one that stops at its first turn, and a turn costs the
// difference divided by the turns. It prints the median of the repetitions.
//
//   turn_timing [REPETITIONS]   (default 5)
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "turn_loop.h"

namespace {

using velmo::bench::make_loop_session;
using velmo::bench::timed_run;

constexpr uint64_t turns = 1'000'000;

struct Loop {
  const char* name;
  bool mouse_driver;
  bool with_lets;
};

// One repetition's nanoseconds a turn, or a negative number when a run did not end at its limit.
double ns_per_turn(const Loop& loop) {
  std::ostringstream sink;
  auto baseline = make_loop_session(0, loop.mouse_driver, loop.with_lets, sink);
  auto session = make_loop_session(turns, loop.mouse_driver, loop.with_lets, sink);
  const double fixed = timed_run(*baseline);
  const double run = timed_run(*session);
  if (fixed < 0 || run < 0) {
    std::fprintf(stderr, "turn_timing: the run did not end at its turn limit: %s\n",
                 sink.str().c_str());
    return -1;
  }
  return (run - fixed) / static_cast<double>(turns);
}

}  // namespace

int main(int argc, char** argv) {
  const int repetitions = argc > 1 ? std::atoi(argv[1]) : 5;
  if (repetitions < 1) {
    std::fprintf(stderr, "usage: turn_timing [REPETITIONS]\n");
    return 2;
  }
  const Loop loops[] = {
      {"LET loop", true, true},
      {"LET loop, no mouse driver", false, true},
      {"empty loop", true, false},
  };
  std::printf("%-28s %12s %12s %12s\n", "loop", "median ns", "min ns", "max ns");
  for (const Loop& loop : loops) {
    std::vector<double> times;
    for (int i = 0; i < repetitions; ++i) {
      const double t = ns_per_turn(loop);
      if (t < 0) return 1;
      times.push_back(t);
    }
    std::sort(times.begin(), times.end());
    std::printf("%-28s %12.1f %12.1f %12.1f\n", loop.name, times[times.size() / 2], times.front(),
                times.back());
  }
  return 0;
}
