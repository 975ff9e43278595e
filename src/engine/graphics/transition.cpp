#include "engine/graphics/transition.h"

#include <algorithm>
#include <array>
#include <vector>

#include "engine/graphics/pages.h"
#include "engine/graphics/vga_registers.h"

namespace velmo::engine {

namespace {

using namespace vga;

constexpr uint8_t write_mode_2 = 2;

// v rounded down to a multiple of 16, negative values included.
int floor16(int v) {
  return v & ~15;
}

// The byte of pixel (x, y) of a page. x is shifted arithmetically, so that a pixel left of
// column 0 lies in the byte before it, as its bit (x & 7) says.
uint16_t pixel_offset(const Engine& e, int x, int y) {
  return page_offset(e, static_cast<uint16_t>(x >> 3), static_cast<uint16_t>(y));
}

uint8_t pixel_bit(int x) {
  return static_cast<uint8_t>(0x80 >> (x & 7));
}

// Which of the interior pixels (strictly inside the rectangle's left column and top row,
// before its last two columns and rows) have been written.
class InteriorMarks {
 public:
  explicit InteriorMarks(const TransitionArea& a)
      : left_(a.x + 1),
        top_(a.y + 1),
        width_(std::max(0, a.width - 2)),
        height_(std::max(0, a.height - 2)),
        marks_(static_cast<size_t>(width_) * static_cast<size_t>(height_), false) {}

  void mark(int px, int py) { marks_[index(px, py)] = true; }

  // Visits every interior pixel not marked, row by row.
  template <typename Visit>
  void for_each_unmarked(Visit visit) const {
    for (int py = top_; py < top_ + height_; ++py) {
      for (int px = left_; px < left_ + width_; ++px) {
        if (!marks_[index(px, py)]) visit(px, py);
      }
    }
  }

 private:
  size_t index(int px, int py) const {
    return static_cast<size_t>(py - top_) * static_cast<size_t>(width_) +
           static_cast<size_t>(px - left_);
  }

  int left_;
  int top_;
  int width_;
  int height_;
  std::vector<bool> marks_;
};

}  // namespace

TransitionArea transition_area(uint16_t sx1, uint16_t sy1, uint16_t sx2, uint16_t sy2,
                               uint16_t page_argument, uint16_t x, uint16_t y) {
  TransitionArea a;
  a.x = static_cast<int16_t>(x);
  a.y = static_cast<int16_t>(y);
  a.width = static_cast<int16_t>(sx2 - sx1);
  a.height = static_cast<int16_t>(sy2 - sy1);
  a.dx = static_cast<int16_t>(x - sx1);
  a.dy = static_cast<int16_t>(y - sy1);
  a.source_page = (page_argument & 2) != 0 ? 2 : 1;
  return a;
}

int chord_half_width(int d, int r) {
  if (d >= r) return 0;
  int v = d * d;
  int k = 2 * r + 1;
  if (v >= k) {
    while (k >= 0) {
      v -= k;
      k -= 2;
      if (k > v) break;
    }
  }
  const int half = k >> 1;  // arithmetic: -1 stays -1
  return 2 * v < k ? half : half - 1;
}

namespace {

// Copies pixels as reveal_pixel does, programming only the registers that would change: the
// first pixel sets all five, and after it only the bit mask can differ. Nothing else writes
// the graphics controller between two pixels, so the registers, the planes and the latches
// end as the pixel-by-pixel writes leave them.
class PixelCopier {
 public:
  // The page table lies in the data segment: its segments are read once unless the screen
  // page's writes can reach that segment (a page table that a script pointed there).
  PixelCopier(Engine& e, const TransitionArea& a) : e_(e), a_(a) {
    load_segments();
    reload_ = platform::Memory::segments_overlap(screen_, layout::data_segment);
    // A screen at or above the windows is never over the data segment either.
    spans_ = (uint32_t{screen_} << 4) >= platform::Memory::windows_start &&
             std::all_of(source_.begin(), source_.end(), platform::Memory::below_windows);
  }

  void program_again() { programmed_ = false; }

  void copy(int px, int py) {
    if (reload_) load_segments();
    const uint8_t colour = source_colour(px, py);
    program(pixel_bit(px));
    const uint16_t at = pixel_offset(e_, px, py);
    platform::Memory& memory = e_.memory();
    memory.read8(screen_, at);  // loads the latches: the other seven pixels stay
    memory.write8(screen_, at, colour);
  }

  // Pixels px, px + 16, ... (count of them) of row py: at the same bit of every second byte.
  // Where the sources are plain RAM and the screen's writes cannot reach them, their colours
  // are read first and the latch read and write of each byte go to the window in one call,
  // which the VGA serves as one pass over the planes.
  void copy_span(int px, int py, int count) {
    if (!spans_) {
      for (int i = 0; i < count; ++i) copy(px + 16 * i, py);
      return;
    }
    if (count <= 0) return;
    // The sources are plain RAM: their bytes, read straight from it, at every second offset.
    const int sx = px - a_.dx;
    const uint16_t source = pixel_offset(e_, sx, py - a_.dy);
    const int source_shift = 7 - (sx & 7);
    const uint8_t* ram = e_.memory().low_ram();
    colours_.resize(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
      const auto at = static_cast<uint16_t>(source + 2 * i);
      uint8_t colour = 0;
      for (int k = 0; k < 4; ++k) {
        const uint8_t b = ram[(uint32_t{source_[k]} << 4) + at];
        colour = static_cast<uint8_t>(colour | (((b >> source_shift) & 1) << k));
      }
      colours_[static_cast<size_t>(i)] = colour;
    }
    program(pixel_bit(px));
    e_.memory().rewrite_each(screen_, pixel_offset(e_, px, py), 2, colours_);
  }

 private:
  uint8_t source_colour(int px, int py) {
    const int sx = px - a_.dx;
    const int sy = py - a_.dy;
    const uint16_t source = pixel_offset(e_, sx, sy);
    const int source_shift = 7 - (sx & 7);
    platform::Memory& memory = e_.memory();
    uint8_t colour = 0;
    for (int k = 0; k < 4; ++k) {
      const uint8_t b = memory.read8(source_[k], source);
      colour = static_cast<uint8_t>(colour | (((b >> source_shift) & 1) << k));
    }
    return colour;
  }

  void program(uint8_t mask) {
    if (!programmed_) {
      set_gc(e_.pc, gc::set_reset, 0x0F);
      set_gc(e_.pc, gc::enable_set_reset, 0x0F);
      set_gc(e_.pc, gc::function, 0);
      set_gc(e_.pc, gc::mode, write_mode_2);
      set_gc(e_.pc, gc::bit_mask, mask);
      programmed_ = true;
    } else if (mask != mask_) {
      set_gc(e_.pc, gc::bit_mask, mask);
    }
    mask_ = mask;
  }

  void load_segments() {
    for (int k = 0; k < 4; ++k) source_[k] = plane_segment(e_, a_.source_page, k);
    screen_ = plane_segment(e_, 0, 0);
  }

  Engine& e_;
  const TransitionArea& a_;
  std::array<uint16_t, 4> source_{};
  uint16_t screen_ = 0;
  bool reload_ = false;
  bool spans_ = false;  // rows of a step may go as one call through the window
  std::vector<uint8_t> colours_;
  bool programmed_ = false;
  uint8_t mask_ = 0;
};

}  // namespace

void reveal_pixel(Engine& e, const TransitionArea& a, int px, int py) {
  PixelCopier(e, a).copy(px, py);
}

int circle_reveal(Engine& e, const TransitionArea& a, int max_steps) {
  const int x = a.x;
  const int y = a.y;
  const int w = a.width;
  const int h = a.height;
  const int steps = std::max(w, h);
  if (steps <= 0) return 0;

  const int left_limit = std::max(0, floor16(x) - 16);
  const int right_limit = floor16(x + w - 1) + 16;
  const int top_limit = std::max(0, floor16(y) - 16);
  const int bottom_limit = floor16(y + h - 1) + 16;
  const int cx = x + w / 2;
  const int cy = y + h / 2;

  // Write mode 2 stores into the planes the map mask enables: all four.
  e.pc.out8(seq_index_port, seq::map_mask);
  e.pc.out8(seq_data_port, 0x0F);

  InteriorMarks written(a);
  PixelCopier pixels(e, a);
  for (int r = 0; r < std::min(steps, max_steps); ++r) {
    const int ox = (-5 * r) & 15;
    const int oy = ((123 * r) & 255) >> 4;
    const int last_row = std::min(bottom_limit, floor16(cy + r) + 16);
    for (int by = std::max(top_limit, floor16(cy - r) - 16); by <= last_row; by += 16) {
      const int hw = chord_half_width(by - cy, r);
      const int last_column = std::min(right_limit, floor16(cx + hw) + 16);
      const int first_column = std::max(left_limit, floor16(cx - hw) - 16);
      // Counted as it goes, so that a limited run stops part-way through the reveal.
      if (first_column <= last_column) {
        e.spend(uint64_t((last_column - first_column) / 16 + 1) * draw_cost::transition_pixel);
      }
      const int py = by + oy;
      if (py <= y || py >= y + h - 1) continue;
      // The blocks whose pixel of this step lies inside the rectangle form one run.
      int first = -1;
      int count = 0;
      for (int bx = first_column; bx <= last_column; bx += 16) {
        const int px = bx + ox;
        if (x < px && px < x + w - 1) {
          if (count++ == 0) first = px;
          written.mark(px, py);
        }
      }
      pixels.copy_span(first, py, count);
    }
    // So that a window shows the circle opening rather than a jump to the end. The host may
    // run between steps: each step programs the registers afresh.
    e.pc.drawing_progress(r + 1, steps);
    pixels.program_again();
  }
  // The steps end after max (W, H) of them, which is too few for every block of a rectangle
  // smaller than the screen to have been visited at all 256 of its offsets.
  if (max_steps < steps) return 0;
  int missed = 0;
  written.for_each_unmarked([&](int px, int py) {
    e.spend(draw_cost::transition_pixel);
    pixels.copy(px, py);
    ++missed;
  });
  return missed;
}

void run_transition(Engine& e, const TransitionArea& a, uint16_t effect) {
  // Effects 1 and 2 have no effect, and neither has any other number.
  if (effect != 0 || a.width <= 0 || a.height <= 0) return;
  // A mark for every pixel of the area, and a look at each of them after the last step; the
  // steps and the final copy count their pixels as they go.
  e.spend(uint64_t(a.width) * uint64_t(a.height));
  circle_reveal(e, a);
}

}  // namespace velmo::engine
