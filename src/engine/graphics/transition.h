#pragma once
// Screen transitions: a picture on page 1 or 2 brought onto the screen page pixel by pixel.
// Effect 0 is the circle reveal; every other effect number does nothing.

#include <cstdint>
#include <limits>

#include "engine/engine.h"

namespace velmo::engine {

// One transition's rectangle, in pixels (x) and game-area rows (y), as 16-bit signed values:
// destination pixel (px, py) comes from source pixel (px - dx, py - dy).
struct TransitionArea {
  int16_t x = 0;  // left edge of the destination on the screen page
  int16_t y = 0;  // top edge of the destination
  int16_t width = 0;
  int16_t height = 0;
  int16_t dx = 0;
  int16_t dy = 0;
  uint16_t source_page = 1;  // 1 or 2
};

// The area of a transition from (sx1, sy1)-(sx2, sy2) on the page that `page_argument` names
// (page 2 if its bit 1 is set, else page 1) to (x, y).
TransitionArea transition_area(uint16_t sx1, uint16_t sy1, uint16_t sx2, uint16_t sy2,
                               uint16_t page_argument, uint16_t x, uint16_t y);

// Integer half-width of the circle of step r at row distance d from its centre, found by
// subtracting odd numbers: about the square root of r x r - d x d inside the circle, 0 at and
// below r rows under the centre, -2 more than r rows above it.
int chord_half_width(int d, int r);

// Copies pixel (px, py) of the screen page from the source page through write mode 2; only
// that pixel changes.
void reveal_pixel(Engine& e, const TransitionArea& a, int px, int py);

// The circle opening from the rectangle's centre, one pixel of every 16 x 16 block per step.
// The steps alone can end before every block has all its pixels, so the interior pixels they
// missed are copied after the last one: a reveal always ends on the new picture. The left
// column, the top row and the last two columns and rows are never written. `max_steps` stops
// it part-way, without that final copy (a picture of the reveal in progress). Returns the
// number of pixels the final copy wrote.
int circle_reveal(Engine& e, const TransitionArea& a,
                  int max_steps = std::numeric_limits<int>::max());

// Runs effect `effect` over the area; numbers other than 0 do nothing.
void run_transition(Engine& e, const TransitionArea& a, uint16_t effect);

}  // namespace velmo::engine
