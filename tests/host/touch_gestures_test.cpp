// A touch screen as the game's mouse: taps, two-finger taps, long presses and drags, each
// a run of touches and what the pointer does.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/web/touch_gestures.h"

namespace velmo::host::web {
namespace {

using Kind = PointerAction::Kind;
using Actions = std::vector<PointerAction>;

// One thing a finger does, at a moment.
struct Step {
  enum class What { down, move, up, cancel, look } what;
  int64_t id = 0;
  double x = 0;
  double y = 0;
  int touching = 0;  // fingers on the screen after the step
  double ms = 0;
};

Actions play(const std::vector<Step>& steps) {
  TouchGestures g;
  Actions out;
  for (const Step& s : steps) {
    Actions got;
    switch (s.what) {
      case Step::What::down:
        got = g.started({{s.id, s.x, s.y}}, s.touching, s.ms);
        break;
      case Step::What::move:
        got = g.moved({{s.id, s.x, s.y}});
        break;
      case Step::What::up:
        got = g.ended(s.touching);
        break;
      case Step::What::cancel:
        g.cancelled();
        break;
      case Step::What::look:
        got = g.due(s.ms);
        break;
    }
    out.insert(out.end(), got.begin(), got.end());
  }
  return out;
}

TEST(TouchGestures, TapsDragsAndLongPressesAsTheMouse) {
  using W = Step::What;
  struct Case {
    const char* what;
    std::vector<Step> steps;
    Actions actions;
  };
  const std::vector<Case> cases = {
      {"a tap: the pointer there, a left click",
       {{W::down, 1, 100, 50, 1, 0}, {W::look, 0, 0, 0, 1, 100}, {W::up, 1, 100, 50, 0, 120}},
       {{Kind::move, 100, 50}, {Kind::left_click, 100, 50}}},
      {"a tap that wanders a little is still one",
       {{W::down, 1, 100, 50, 1, 0}, {W::move, 1, 106, 56, 1, 50}, {W::up, 1, 106, 56, 0, 90}},
       {{Kind::move, 100, 50}, {Kind::left_click, 100, 50}}},
      {"a drag moves the pointer and clicks nothing",
       {{W::down, 1, 100, 50, 1, 0},
        {W::move, 1, 130, 50, 1, 40},
        {W::move, 1, 132, 51, 1, 60},
        {W::look, 0, 0, 0, 1, 900},
        {W::up, 1, 132, 51, 0, 1000}},
       {{Kind::move, 100, 50}, {Kind::move, 130, 50}, {Kind::move, 132, 51}}},
      {"a finger held still: a right click once, nothing when it goes up",
       {{W::down, 1, 10, 20, 1, 0},
        {W::look, 0, 0, 0, 1, 499},
        {W::look, 0, 0, 0, 1, 500},
        {W::look, 0, 0, 0, 1, 800},
        {W::up, 1, 10, 20, 0, 900}},
       {{Kind::move, 10, 20}, {Kind::right_click, 10, 20}}},
      {"two fingers tapped: a right click where the first came down",
       {{W::down, 1, 10, 20, 1, 0},
        {W::down, 2, 60, 20, 2, 30},
        {W::look, 0, 0, 0, 2, 700},  // two fingers held are no long press
        {W::up, 2, 60, 20, 1, 750},
        {W::up, 1, 10, 20, 0, 760}},
       {{Kind::move, 10, 20}, {Kind::right_click, 10, 20}}},
      {"two fingers that come down together",
       {{W::down, 1, 10, 20, 2, 0}, {W::up, 1, 10, 20, 0, 80}},
       {{Kind::move, 10, 20}, {Kind::right_click, 10, 20}}},
      {"two fingers moved (a pinch) click nothing and do not drag",
       {{W::down, 1, 10, 20, 1, 0},
        {W::down, 2, 60, 20, 2, 10},
        {W::move, 1, 40, 20, 2, 40},
        {W::up, 1, 40, 20, 1, 100},
        {W::up, 2, 60, 20, 0, 110}},
       {{Kind::move, 10, 20}}},
      {"taken away by the browser: no click",
       {{W::down, 1, 10, 20, 1, 0}, {W::cancel}, {W::up, 1, 10, 20, 0, 50}},
       {{Kind::move, 10, 20}}},
      {"the next tap starts afresh",
       {{W::down, 1, 10, 20, 1, 0},
        {W::move, 1, 90, 20, 1, 10},
        {W::up, 1, 90, 20, 0, 20},
        {W::down, 3, 5, 5, 1, 30},
        {W::up, 3, 5, 5, 0, 60}},
       {{Kind::move, 10, 20}, {Kind::move, 90, 20}, {Kind::move, 5, 5}, {Kind::left_click, 5, 5}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(play(c.steps), c.actions);
  }
}

}  // namespace
}  // namespace velmo::host::web
