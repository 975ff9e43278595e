// Loads arbitrary bytes as a save file into a running script, in all three ways: the load that
// keeps the script, then statements that use what it brought (the text window, the cursor,
// colours, pages, the palette, the menu and animation settings), a save of that state over the
// slot file, and the full load, which restarts the script the file names. Whatever the bytes
// are, the run must come to one of the engine's own ends (exit status 0 to 5): a crash, a
// sanitizer report or a run that never ends is a fault of the engine or of the small PC.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "app/session.h"
#include "engine/layout.h"
#include "fuzz_session.h"
#include "tools/asm/assembler.h"

namespace {

constexpr uint64_t max_turns = 3000;
constexpr uint64_t max_ticks = 300;
constexpr uint64_t max_work = 2'000'000;
// Far past the block: a longer slot file is read only up to it, and its tail is copied by a save.
constexpr size_t max_save_bytes = 0x4000;

// The procedure table lies outside the block, so the script knows it has run before a full load
// restarted it (procedure 5 is bound), whatever the loaded state says.
const std::string driver_source = R"(
menu:   .word 0
.code
        IF word()" + std::to_string(velmo::engine::layout::proc_table) +
                                  R"(, 5) == 0 {
          DEFPROC 5, { LET A = A + 1 }
          SAVE_LOAD 2, 0
          "Loaded: "
          PRINT_NUMBER A
          "\n漢字のテキスト"
          FILL_BOX 0, 0, 10, 20
          INVERT_BOX 2, 2, 8, 16
          COPY_RECT 0, 0, 9, 19, 1, 4, 4, 0
          PALETTE 3, 0
          MENU_ITEMS 1
          HIT_TEST menu, sys(pointer_x), sys(pointer_y)
          WAIT 1
          CLEAR_WINDOW
          SAVE_LOAD 1, 0
          SAVE_LOAD 0, 0
        }
        CALLPROC 5
        "Restarted"
        PRINT_NUMBER A
        SAVE_LOAD 1, 1
        END
)";

// The driver script and the slot file, in a session of their own.
struct Harness {
  FuzzSession fuzz{FuzzSession::script_run(max_turns, max_ticks, max_work)};
  std::vector<uint8_t> driver;

  Harness() {
    const velmo::tools::AssemblyResult assembled = velmo::tools::assemble(driver_source);
    if (!assembled.ok()) {
      for (const auto& e : assembled.errors) std::cerr << velmo::tools::format_error("driver", e);
      std::abort();
    }
    driver = assembled.bytes;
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
  h.fuzz.next();
  h.fuzz.files->game["start.scr"] = h.driver;
  h.fuzz.files->game["flag0"].assign(data, data + (size < max_save_bytes ? size : max_save_bytes));

  h.fuzz.run_checked();
  return 0;
}
