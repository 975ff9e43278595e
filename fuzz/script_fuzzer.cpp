// Runs arbitrary bytes as the start script of a headless session. Whatever the bytes are, the run
// must come to one of the engine's own ends (exit status 0 to 5): a crash, a sanitizer report or
// a run that never ends is a fault of the engine or of the small PC.
#include <cstddef>
#include <cstdint>

#include "fuzz_session.h"

namespace {

// The loader refuses longer files before anything runs, so longer inputs would only repeat
// that one refusal.
constexpr size_t max_script_bytes = 0xFFFF;
// Small limits keep every run short; the interesting faults show within a few turns.
constexpr uint64_t max_turns = 2000;
constexpr uint64_t max_ticks = 200;
// One turn can draw round the whole segment (an unclosed text run: 65,535 glyphs; a rectangle
// or a transition of 65,536 x 65,536): this much drawing is plenty to reach every path.
constexpr uint64_t max_work = 2'000'000;

struct Harness {
  FuzzSession fuzz{FuzzSession::script_run(max_turns, max_ticks, max_work)};
};

Harness* harness = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  harness = new Harness;  // lives as long as the process
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Harness& h = *harness;
  h.fuzz.next();
  h.fuzz.files->game["start.scr"].assign(
      data, data + (size < max_script_bytes ? size : max_script_bytes));

  h.fuzz.run_checked();
  return 0;
}
