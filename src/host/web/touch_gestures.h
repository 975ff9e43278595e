#pragma once
// A touch screen as the mouse the game knows: a tap is a click of the left button where it
// touched, a tap of two fingers or a finger held still a right click, and a finger dragged
// moves the pointer without a click. Plain code, checked natively: the page hands it the
// touches (in CSS pixels of the canvas) and the time, and sends on what it gives.

#include <cstdint>
#include <optional>
#include <vector>

namespace velmo::host::web {

struct Touch {
  int64_t id = 0;
  double x = 0;
  double y = 0;
};

struct PointerAction {
  enum class Kind : uint8_t { move, left_click, right_click };
  Kind kind = Kind::move;
  double x = 0;
  double y = 0;
  bool operator==(const PointerAction&) const = default;
};

class TouchGestures {
 public:
  // A finger held this long without moving is a right click.
  static constexpr double long_press_ms = 500;
  // How far (CSS pixels) a tap's finger may wander and still be a tap.
  static constexpr double tap_slop = 10;

  // Fingers that came down; `touching` counts all fingers now on the screen.
  std::vector<PointerAction> started(const std::vector<Touch>& changed, int touching,
                                     double now_ms);
  std::vector<PointerAction> moved(const std::vector<Touch>& changed);
  // Fingers that went up; `touching` counts those left on the screen.
  std::vector<PointerAction> ended(int touching);
  // The browser took the touches away (a system gesture): no click.
  void cancelled();
  // A finger held long enough by now: its right click.
  std::vector<PointerAction> due(double now_ms);

 private:
  struct Gesture {
    int64_t first = 0;  // the finger that leads the pointer
    double x = 0;       // where it came down
    double y = 0;
    double since_ms = 0;
    bool two_fingers = false;
    bool dragged = false;
    bool long_pressed = false;
  };
  std::optional<Gesture> gesture_;
};

}  // namespace velmo::host::web
