#pragma once
// A mouse driver on INT 33h: functions 0 (reset: AX = FFFFh, BX = 2 buttons; position to the
// centre, limits to the whole 640 x 480 screen), 1 and 2 (its own cursor, which the engine
// never shows; only counted), 3 (BX buttons, CX x, DX y), 4 (set position, clamped), 7 and 8
// (horizontal and vertical limits; a reversed pair is swapped). The host moves the pointing
// device and presses its buttons; positions are clamped to the limits.
// Without a driver no routine is installed and INT 33h falls on the default IRET, so function
// 0 returns with AX still 0: "no driver".

#include <cstdint>

#include "platform/interrupts.h"
#include "platform/memory.h"
#include "platform/part.h"

namespace velmo::platform {

class MouseDriver {
 public:
  static constexpr FarPtr entry{0x0010, 0x0C80};

  MouseDriver() = default;
  // Its address is registered with the interrupt table as the routine's context.
  MouseDriver(const MouseDriver&) = delete;
  MouseDriver& operator=(const MouseDriver&) = delete;
  MouseDriver(MouseDriver&&) = delete;
  MouseDriver& operator=(MouseDriver&&) = delete;

  // `changes` is told of every change of the state by a call of the driver.
  void install(Interrupts& interrupts, Memory& changes);
  void keep_start_state() { kept_ = state_; }
  void restart() { state_ = kept_; }
  void write_state(StateWriter& out) const;
  void read_state(StateReader& in);

  // Whether INT 33h now leads to this driver's routine: function 3 is then buttons(), x() and
  // y(), without a call.
  bool answers(const Interrupts& interrupts) const {
    return installed_ && interrupts.vector_is(0x33, entry);
  }

  // From the host.
  void move_to(int x, int y);
  void set_button(int button, bool down);

  int x() const { return state_.x; }
  int y() const { return state_.y; }
  uint16_t buttons() const { return state_.buttons; }
  int min_x() const { return state_.min_x; }
  int max_x() const { return state_.max_x; }
  int min_y() const { return state_.min_y; }
  int max_y() const { return state_.max_y; }
  // 0 while the driver's own cursor would be visible, below 0 while hidden.
  int cursor_level() const { return state_.cursor_level; }

 private:
  static void service(void* self, Regs& r);
  void note_change() {
    if (changes_ != nullptr) changes_->note_input_change();
  }
  void clamp();

  struct State {
    int x = 320, y = 240;
    int min_x = 0, max_x = 639, min_y = 0, max_y = 479;
    uint16_t buttons = 0;
    int cursor_level = -1;
  };
  State state_;
  State kept_;
  bool installed_ = false;  // this driver's routine stands at `entry`
  Memory* changes_ = nullptr;
};

}  // namespace velmo::platform
