#include "host/web/touch_gestures.h"

#include <cmath>

namespace velmo::host::web {

using Kind = PointerAction::Kind;

std::vector<PointerAction> TouchGestures::started(const std::vector<Touch>& changed, int touching,
                                                  double now_ms) {
  if (changed.empty()) return {};
  if (!gesture_) {
    const Touch& t = changed.front();
    gesture_ = Gesture{.first = t.id, .x = t.x, .y = t.y, .since_ms = now_ms};
    if (touching > 1) gesture_->two_fingers = true;
    // The pointer goes where the finger is, so that the click falls there.
    return {{Kind::move, t.x, t.y}};
  }
  if (!gesture_->dragged && !gesture_->long_pressed) gesture_->two_fingers = true;
  return {};
}

std::vector<PointerAction> TouchGestures::moved(const std::vector<Touch>& changed) {
  if (!gesture_) return {};
  for (const Touch& t : changed) {
    if (t.id != gesture_->first) continue;
    if (!gesture_->dragged && std::hypot(t.x - gesture_->x, t.y - gesture_->y) <= tap_slop) {
      return {};
    }
    gesture_->dragged = true;
    // Two fingers that move (a pinch) are neither a drag nor a tap.
    if (gesture_->two_fingers) return {};
    return {{Kind::move, t.x, t.y}};
  }
  return {};
}

std::vector<PointerAction> TouchGestures::ended(int touching) {
  if (!gesture_ || touching > 0) return {};
  const Gesture g = *gesture_;
  gesture_.reset();
  if (g.dragged || g.long_pressed) return {};
  return {{g.two_fingers ? Kind::right_click : Kind::left_click, g.x, g.y}};
}

void TouchGestures::cancelled() {
  gesture_.reset();
}

std::vector<PointerAction> TouchGestures::due(double now_ms) {
  if (!gesture_ || gesture_->dragged || gesture_->long_pressed || gesture_->two_fingers) return {};
  if (now_ms - gesture_->since_ms < long_press_ms) return {};
  gesture_->long_pressed = true;
  return {{Kind::right_click, gesture_->x, gesture_->y}};
}

}  // namespace velmo::host::web
