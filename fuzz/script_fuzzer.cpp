// Runs arbitrary bytes as the start script of a headless session. Whatever the bytes are, the run
// must come to one of the engine's own ends (exit status 0 to 5): a crash, a sanitizer report or
// a run that never ends is a fault of the engine or of the small PC.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <utility>

#include "app/session.h"
#include "platform/dos_files.h"

namespace {

// The loader refuses longer files before anything runs, so longer inputs would only repeat
// that one refusal.
constexpr size_t max_script_bytes = 0xFFFF;
// Small limits keep every run short; the interesting faults show within a few turns.
constexpr uint64_t max_steps = 2000;
constexpr uint64_t max_ticks = 200;
// One turn can draw round the whole segment (an unclosed text run: 65,535 glyphs; a rectangle
// or a transition of 65,536 x 65,536): this much drawing is plenty to reach every path.
constexpr uint64_t max_work = 2'000'000;

// One session for the whole process, reset before every input to exactly the state of a new
// one, over a game directory in memory that holds only the script: each finding reproduces on
// its own, and no input pays for building a machine or touches the disk.
struct Harness {
  std::ostringstream discarded;
  std::shared_ptr<velmo::platform::MemoryDirectory> files =
      std::make_shared<velmo::platform::MemoryDirectory>();
  std::unique_ptr<velmo::app::Session> session;

  Harness() {
    velmo::app::SessionOptions options;
    options.pc.dos.directory = files;
    options.command_tail = " start.scr";
    options.max_steps = max_steps;
    options.max_ticks = max_ticks;
    options.max_work = max_work;
    options.console = &discarded;
    options.diagnostics = &discarded;
    options.reusable = true;
    // The machine holds a whole megabyte of memory: too much for the stack.
    session = std::make_unique<velmo::app::Session>(std::move(options));
  }
};

Harness* harness = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  harness = new Harness;  // lives as long as the process
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Harness& h = *harness;
  h.session->reset();
  // A run may have rewritten a file; the next input finds the directory as the first did.
  h.files->game.clear();
  h.files->game["start.scr"].assign(data,
                                    data + (size < max_script_bytes ? size : max_script_bytes));
  h.discarded.str("");

  const int status = static_cast<int>(h.session->run());
  if (status < 0 || status > 5) std::abort();
  return 0;
}
