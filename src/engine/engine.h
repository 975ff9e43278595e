#pragma once
// The engine's shared state: the PC it runs on, its data segment, its options, and the few
// things about a run that live outside the PC's memory (nesting depth; the PC counts the turns).

#include <array>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <tuple>

#include "common/message_text.h"
#include "engine/data_segment.h"
#include "engine/layout.h"
#include "engine/menu_observer.h"
#include "engine/place.h"
#include "engine/text_log.h"
#include "engine/trace.h"
#include "platform/part.h"
#include "platform/pc.h"

namespace velmo::engine {

// Process exit statuses.
enum class ExitStatus : int {
  ok = 0,
  file_error = 1,
  usage = 2,
  limit = 3,
  script_fault = 4,
  ems_error = 5,
};

// Thrown once the machine has been restored, to end the program; caught by the command line.
struct ProgramExit {
  ExitStatus status;
};

struct EngineOptions {
  // Stop after this many interpreter turns (headless runs).
  std::optional<uint64_t> max_steps;
  // Stop once this much drawing has been done, counted in rough accesses of video memory and
  // VGA registers (draw_cost). The fuzzer's bound on the work of one input: one turn can draw
  // round the whole segment (an unclosed text run, a huge rectangle or transition).
  std::optional<uint64_t> max_work;
  // The archive reader's directory key (--archive-key): it descrambles the first directory byte.
  uint8_t directory_key = 0x00;
  // Where messages go (standard error).
  std::ostream* diagnostics = nullptr;
  // Called once when the run ends, before the video mode is reset: the dumps.
  std::function<void()> at_end;
};

// What drawing costs against EngineOptions::max_work, in rough accesses of video memory and VGA
// registers: a glyph of a text run, a byte of a rectangle (four planes read and written), a
// pixel a transition visits (its registers, a read and a write).
namespace draw_cost {
inline constexpr uint64_t run_character = 80;
inline constexpr uint64_t rectangle_byte = 8;
inline constexpr uint64_t transition_pixel = 10;
}  // namespace draw_cost

// run_block may nest no deeper: more than the old machine's stack ever held.
inline constexpr int max_nesting = 1000;

// What the input polls found the last time they looked at the vectors: INT 16h leads to the
// BIOS with an empty key buffer, and INT 33h to the mouse driver (`driver` holds the memory's
// input_changes() of then) or to the engine's fallback (`fallback` holds it). It holds while
// input_changes() still equals the one; a cache, not state. One count for each, so that a
// quiet poll knows where the mouse state lies from the one compare.
struct QuietInput {
  uint64_t driver = ~uint64_t{0};  // all ones: never found
  uint64_t fallback = ~uint64_t{0};
};

// Where an expression's short forms find the value of each operand byte: a variable's word in
// the data segment, a one-byte constant's in a table of constants; null for every other byte
// (engine/script/expression.cpp). One load then gives any operand without testing its kind.
struct OperandPlaces {
  explicit OperandPlaces(const DataSegment& ds);
  std::array<const uint8_t*, 256> at;
};

struct Engine {
  Engine(platform::Pc& pc, EngineOptions options);
  // The PC's interrupt routines hold the engine's address.
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // Fixed while the engine lives.
  platform::Pc& pc;
  DataSegment ds;
  EngineOptions options;
  uint64_t turn_limit;  // options.max_steps, or all ones
  // The statement trace, or null: beside the turn limit, in the cache line every turn reads.
  // Its owner attaches it again after a restart.
  TraceObserver* trace = nullptr;
  uint64_t work_limit;  // options.max_work, or all ones
  // The text log, or null; like the trace, attached again by its owner after a restart.
  TextObserver* text_log = nullptr;
  // Told of the choice menus, or null; attached again by its owner after a restart.
  MenuObserver* menus = nullptr;
  QuietInput quiet;
  OperandPlaces operands{ds};  // fixed while the engine lives, as the data segment is

  // What a run changes outside the PC's memory (the data segment is memory).
  int depth = 0;
  uint64_t work = 0;
  bool ended = false;
  int warnings = 0;
  // Where the interpreter stands in its nested levels (engine/place.h).
  PlaceStack place;

  // The engine's lifecycle, as every part of the machine has it (platform/part.h): the run's
  // fields above and the place kept and brought back. The PC is a part of its own.
  void keep_start_state();
  void restart();
  void write_state(platform::StateWriter& out) const;
  void read_state(platform::StateReader& in);

  platform::Memory& memory() { return pc.memory; }

  // Writes the program's initial data into the data segment (a fresh start).
  void load_initial_image();

  // Messages to standard error; control bytes in them are shown escaped.
  void message(const std::string& text) const;
  void warn(uint16_t position, const std::string& text);
  // The name of the running script, for messages.
  std::string script_label() const;

  // A poll point: the host delivers input; a stop request ends the run here.
  void poll_point() {
    const host::HostRequest r = pc.poll();
    if (r != host::HostRequest::none) stop(r);
  }
  // The top of one iteration of a wait loop.
  void wait_point();
  // The wait point a load goes on from: the rest of the tick's input, without a tick.
  void resume_point() { poll_point(); }
  // A wait loop's wait point, or the resume point for the first one of a loop a load enters.
  void wait_or_resume(bool& resumed) {
    if (resumed) {
      resumed = false;
      resume_point();
    } else {
      wait_point();
    }
  }
  [[noreturn]] void stop(host::HostRequest r);
  // Counts drawing work against options.max_work; past it the run ends as a limit.
  void spend(uint64_t units) {
    work += units;
    if (work > work_limit) work_limit_reached();
  }
  [[noreturn]] void work_limit_reached();
  // Runs the at_end hook once.
  void run_end_hook();

 private:
  struct Parts;
  std::tuple<int, uint64_t, bool, int> kept_run_;
};

// Restores the machine and ends the program with `status`; `message` (if any) goes to
// standard error first.
[[noreturn]] void shutdown(Engine& e, ExitStatus status = ExitStatus::ok,
                           const std::string& message = {});

// The end a host asks for at a poll or wait point.
[[noreturn]] void host_stop(Engine& e, host::HostRequest request);

// Ends the program: a script fault (exit 4) with its message, through the orderly shutdown.
[[noreturn]] void script_fault(Engine& e, uint16_t position, const std::string& what);

// The engine's messages use the project's hex and printable (common/message_text.h).
using velmo::hex;
using velmo::hex_bytes;
using velmo::printable;

// Reads a zero-terminated string from the data segment, at most max characters.
std::string read_string(const Engine& e, uint16_t offset, size_t max = 31);

}  // namespace velmo::engine
