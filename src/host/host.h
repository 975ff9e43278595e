#pragma once
// What the small PC is attached to: a window and a clock (the SDL player) or a virtual clock
// with scheduled input (the headless host). The PC calls the host at its poll and wait points;
// the host answers by delivering input and ticks into the Machine it is given. Nothing here
// knows the engine.

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace velmo::host {

// 640 x 480 pixels, 0xRRGGBB each, as the display shows them.
struct Frame {
  static constexpr int width = 640;
  static constexpr int height = 480;
  std::array<uint32_t, width * height> pixels{};
};

enum class MouseButton : uint8_t { left = 0, right = 1 };

// The PC as its host sees it: the wires into its devices and the picture it shows.
class Machine {
 public:
  virtual ~Machine() = default;
  // One byte of scan code set 1 from the keyboard, as it reaches the keyboard controller.
  virtual void key_byte(uint8_t byte) = 0;
  // The pointing device's position in mouse-driver coordinates (the driver clamps it).
  virtual void mouse_position(int x, int y) = 0;
  virtual void mouse_button(MouseButton button, bool down) = 0;
  // One tick of the music driver's timer.
  virtual void tick() = 0;
  virtual void render(Frame& frame) = 0;
  // A count that grows whenever the picture may have changed: a window redraws only when it
  // moved, and so costs nothing while a game waits on a still screen.
  virtual uint64_t picture_changes() const = 0;
  // The video mode as the BIOS holds it: in a text mode the players show the DOS console.
  virtual uint8_t video_mode() = 0;
  // The font service's pattern of `code` at `width` x `height` dots (as INT 10h 1800h hands it
  // out: rows top to bottom, width/8 bytes each); false when the font has none.
  virtual bool font_pattern(uint16_t code, int width, int height, std::span<uint8_t> out) = 0;
};

class DumpWriter;

// Told of each tick of the game's clock once the machine has had it (the music's sound, which
// applies what the driver sent during the tick and renders the tick's samples).
class TickObserver {
 public:
  virtual ~TickObserver() = default;
  virtual void ticked() = 0;
};

// Headless runs: after this many interpreter turns without a tick, the next poll brings one, so
// that a script polling the tick counters in a loop goes on (--turns-per-tick).
inline constexpr uint64_t default_turns_per_tick = 100'000;

// Why a host wants the run to end.
enum class HostRequest : uint8_t { none, quit, limit };

// Shared by the machine and its host so that a poll point with nothing to deliver costs one
// compare and no call. The machine counts its interpreter turns in `turns` and calls
// poll only once `turns` has reached `poll_from`; the host sets `poll_from` after each of its
// calls. A host that leaves it at 0 is polled every time.
struct PollGate {
  uint64_t turns = 0;
  uint64_t poll_from = 0;
};

class Host {
 public:
  virtual ~Host() = default;
  PollGate gate;
  // A poll point: deliver whatever has happened since the last call (input, elapsed ticks).
  virtual HostRequest poll(Machine& machine) = 0;
  // The top of one iteration of a wait loop: the engine has nothing to do until the next tick
  // or input. The window host sleeps until then; the headless host advances its clock by one
  // tick. Deliveries follow as for poll.
  virtual HostRequest wait(Machine& machine) = 0;
  // DOS is waiting for a keystroke and the key buffer is empty (the wait of a fatal message).
  // Returns when a key may have arrived or waiting makes no sense (headless: at once).
  virtual HostRequest wait_for_key(Machine& machine) = 0;
  // Text that DOS writes to the console (standard output, the fatal file message).
  virtual void console_write(std::string_view text) = 0;
  // A drawing that takes no game time but is long enough to be seen as it happens (the circle
  // reveal) has finished `done` of its `total` steps. The window shows the picture as it
  // stands and paces the steps; the headless host ignores it, so headless runs are not slowed.
  virtual void drawing_progress(Machine& /*machine*/, int /*done*/, int /*total*/) {}
  // Where the dumps the host asks for during the run go (nullptr: nowhere). The session
  // attaches itself while it lives; a host that never asks for dumps ignores it.
  virtual void attach_dumps(DumpWriter* /*dumps*/) {}
  // Who hears of the clock's ticks (nullptr: nobody); a host without a clock ignores it.
  virtual void attach_ticks(TickObserver* /*ticks*/) {}
  // A run loaded from a snapshot goes on as tick `tick` begins, after `turns` turns: the
  // clock stands there, with what is queued for that tick still to come.
  virtual void resume_clock(uint64_t /*tick*/, uint64_t /*turns*/) {}
};

}  // namespace velmo::host
