#pragma once
// The loop whose turns the benchmarks time: a headless session runs WHILE (1) { LET A = A + 1;
// LET B = B + A; } (or an empty body) until its turn limit ends it. Shared by the Google
// Benchmark program and the plain timing program that also runs under node.

#include <cstdint>
#include <memory>
#include <ostream>

#include "app/session.h"

namespace velmo::bench {

// A session over the loop's game directory (made at the first use, removed when the process
// ends) that stops after `turns` turns.
std::unique_ptr<app::Session> make_loop_session(uint64_t turns, bool mouse_driver, bool with_lets,
                                                std::ostream& sink);

// Runs a session to its turn limit; the elapsed time in nanoseconds, or -1 when it ended
// otherwise.
double timed_run(app::Session& session);

}  // namespace velmo::bench
