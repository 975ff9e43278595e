#include "engine/graphics/text_drawing.h"

#include <algorithm>
#include <array>
#include <span>
#include <vector>

#include "engine/graphics/vga_registers.h"

namespace velmo::engine {

namespace {

using namespace vga;

bool on_screen(const Engine& e) {
  return e.ds.word(layout::sb::active_page) == 0;
}

uint16_t plane_seg(const Engine& e, int plane) {
  return e.ds.word(static_cast<uint16_t>(layout::plane_segs + 2 * plane));
}

uint8_t background(const Engine& e) {
  return static_cast<uint8_t>(e.ds.byte(layout::sb::text_colour) >> 4);
}
uint8_t foreground(const Engine& e) {
  return static_cast<uint8_t>(e.ds.byte(layout::sb::text_colour) & 0x0F);
}

uint8_t plane_fill(uint8_t colour, int plane) {
  return (colour >> plane) & 1 ? 0xFF : 0x00;
}

// Visits every byte of a rectangle with the number of times the rectangle covers it: once
// each, unless the rectangle is so large that its rows wrap round the 64 KiB of offsets. Such a
// rectangle is counted per offset instead, which gives the same result for a fill and for an
// inversion (each byte on its own), in at most a pass over the segment and one over the rows.
template <typename Visit>
void for_each_rect_byte(uint16_t offset, uint32_t width, uint32_t rows, Visit visit) {
  if (width == 0 || rows == 0) return;
  if (uint64_t{width} * rows <= 0x10000) {
    for (uint32_t r = 0; r < rows; ++r) {
      const auto row = static_cast<uint16_t>(offset + 80 * r);
      for (uint32_t c = 0; c < width; ++c) visit(static_cast<uint16_t>(row + c), 1u);
    }
    return;
  }
  std::vector<int64_t> delta(0x10001, 0);
  for (uint32_t r = 0; r < rows; ++r) {
    const uint32_t start = static_cast<uint16_t>(offset + 80 * r);
    const uint32_t end = start + width;
    ++delta[start];
    if (end <= 0x10000) {
      --delta[end];
    } else {
      --delta[0x10000];
      ++delta[0];
      --delta[end - 0x10000];
    }
  }
  int64_t times = 0;
  for (uint32_t o = 0; o < 0x10000; ++o) {
    times += delta[o];
    if (times != 0) visit(static_cast<uint16_t>(o), static_cast<uint32_t>(times));
  }
}

// Every byte of the rectangle written with `value` once each as for_each_rect_byte visits
// them: the rows in order as one rectangle where they do not wrap round the segment's offsets.
void fill_rect(platform::Memory& memory, uint16_t seg, uint16_t offset, uint32_t width,
               uint32_t rows, uint8_t value) {
  if (uint64_t{width} * rows <= 0x10000) {
    const std::vector<uint8_t> row(width, value);
    memory.write_rect(seg, offset, {.width = width, .rows = rows, .stride = 80, .source_stride = 0},
                      row);
    return;
  }
  for_each_rect_byte(offset, width, rows,
                     [&](uint16_t at, uint32_t) { memory.write8(seg, at, value); });
}

// The off-screen drawing, plane by plane: a row at a time, or byte by byte where a plane lies
// over the bitmap, whose later bytes an earlier write could change.
void draw_planes(Engine& e, uint16_t bitmap, uint16_t width_bytes, uint16_t rows, uint16_t offset,
                 uint8_t bg, uint8_t fg) {
  const auto over_bitmap = [&](int p) {
    return platform::Memory::segments_overlap(plane_seg(e, p), layout::data_segment);
  };
  const bool whole_rows = !(over_bitmap(0) || over_bitmap(1) || over_bitmap(2) || over_bitmap(3));
  platform::Memory& memory = e.memory();
  std::vector<uint8_t> row_bytes(width_bytes);
  for (int p = 0; p < 4; ++p) {
    const uint16_t seg = plane_seg(e, p);
    const uint8_t bg_bits = plane_fill(bg, p);
    const uint8_t fg_bits = plane_fill(fg, p);
    uint16_t source = bitmap;
    for (uint16_t r = 0; r < rows; ++r) {
      const auto row = static_cast<uint16_t>(offset + 80 * r);
      for (uint16_t c = 0; c < width_bytes; ++c) {
        const uint8_t g = e.ds.byte(source);
        source = static_cast<uint16_t>(source + 1);
        const auto b = static_cast<uint8_t>((bg_bits & ~g) | (fg_bits & g));
        if (whole_rows) {
          row_bytes[c] = b;
        } else {
          memory.write8(seg, static_cast<uint16_t>(row + c), b);
        }
      }
      // In the order of the bytes one by one, which a block write leaves as they leave it.
      if (whole_rows) memory.write_block(seg, row, row_bytes);
    }
  }
}

// The bitmap as two rectangles through the VGA window, for a rectangle whose bytes all lie
// in the window once each: every byte filled with the background first, then one read leaves in
// the latches what it leaves for each byte (the background, in the planes the map mask
// enables), and each row in write mode 3 puts the foreground over it. Planes, latches and
// registers end as the byte path leaves them. False, and nothing done, for any other rectangle.
bool draw_rows_whole(Engine& e, uint16_t seg, uint16_t bitmap, uint16_t width_bytes, uint16_t rows,
                     uint16_t offset) {
  constexpr uint32_t window_end = platform::Memory::windows_start + 0x10000;
  const uint32_t extent = 80u * (rows - 1u) + width_bytes;
  const uint32_t start = (uint32_t{seg} << 4) + offset;
  if (rows == 0 || width_bytes == 0 || width_bytes > 80 || offset + extent > 0x10000 ||
      start < platform::Memory::windows_start || start + extent > window_end) {
    return false;
  }
  platform::Memory& memory = e.memory();
  std::array<uint8_t, 80> row{};
  row.fill(0xFF);
  const platform::RectShape fill{
      .width = width_bytes, .rows = rows, .stride = 80, .source_stride = 0};
  set_gc(e.pc, gc::set_reset, background(e));
  memory.write_rect(seg, offset, fill, std::span<const uint8_t>(row.data(), width_bytes));
  set_gc(e.pc, gc::set_reset, foreground(e));
  memory.read8(seg, static_cast<uint16_t>(offset + extent - 1));
  // The bitmap's rows lie back to back in the data segment, which the window cannot reach.
  const uint32_t bitmap_bytes = uint32_t{width_bytes} * rows;
  const platform::RectShape glyph{
      .width = width_bytes, .rows = rows, .stride = 80, .source_stride = width_bytes};
  if (bitmap + bitmap_bytes <= 0x10000) {
    memory.write_rect(seg, offset, glyph,
                      std::span<const uint8_t>(e.ds.data() + bitmap, bitmap_bytes));
  } else {
    std::vector<uint8_t> bytes(bitmap_bytes);
    for (uint32_t i = 0; i < bitmap_bytes; ++i)
      bytes[i] = e.ds.byte(static_cast<uint16_t>(bitmap + i));
    memory.write_rect(seg, offset, glyph, bytes);
  }
  return true;
}

}  // namespace

void load_plane_segs(Engine& e) {
  const uint16_t page = e.ds.word(layout::sb::active_page);
  const int p = page <= 2 ? page : 3;
  for (int k = 0; k < 4; ++k) {
    e.ds.set_word(static_cast<uint16_t>(layout::plane_segs + 2 * k),
                  e.ds.word(layout::page_plane_entry(p, k)));
  }
}

void draw_mono_bitmap(Engine& e, uint16_t bitmap, uint16_t width_bytes, uint16_t rows,
                      uint16_t offset) {
  load_plane_segs(e);
  const uint8_t bg = background(e);
  const uint8_t fg = foreground(e);
  platform::Memory& memory = e.memory();
  if (on_screen(e)) {
    set_gc(e.pc, gc::mode, 3);
    set_gc(e.pc, gc::function, 0);
    set_gc(e.pc, gc::bit_mask, 0xFF);
    const uint16_t seg = plane_seg(e, 0);
    if (draw_rows_whole(e, seg, bitmap, width_bytes, rows, offset)) return;
    uint16_t source = bitmap;
    for (uint16_t r = 0; r < rows; ++r) {
      const auto row = static_cast<uint16_t>(offset + 80 * r);
      for (uint16_t c = 0; c < width_bytes; ++c) {
        const auto at = static_cast<uint16_t>(row + c);
        set_gc(e.pc, gc::set_reset, bg);
        memory.write8(seg, at, 0xFF);
        set_gc(e.pc, gc::set_reset, fg);
        memory.read8(seg, at);
        memory.write8(seg, at, e.ds.byte(source));
        source = static_cast<uint16_t>(source + 1);
      }
    }
    return;
  }
  draw_planes(e, bitmap, width_bytes, rows, offset, bg, fg);
}

void fill_rect_bg(Engine& e, uint16_t offset, uint32_t width_bytes, uint32_t rows) {
  load_plane_segs(e);
  const uint8_t bg = background(e);
  platform::Memory& memory = e.memory();
  if (on_screen(e)) {
    set_gc(e.pc, gc::mode, 0);
    set_gc(e.pc, gc::function, 0);
    set_gc(e.pc, gc::set_reset, bg);
    set_gc(e.pc, gc::enable_set_reset, 0x0F);
    set_gc(e.pc, gc::bit_mask, 0xFF);
    fill_rect(memory, plane_seg(e, 0), offset, width_bytes, rows, 0);
    return;
  }
  for (int p = 0; p < 4; ++p)
    fill_rect(memory, plane_seg(e, p), offset, width_bytes, rows, plane_fill(bg, p));
}

void invert_rect_bg(Engine& e, uint16_t offset, uint32_t width_bytes, uint32_t rows) {
  load_plane_segs(e);
  const uint8_t bg = background(e);
  platform::Memory& memory = e.memory();
  if (on_screen(e)) {
    set_gc(e.pc, gc::mode, 0);
    set_gc(e.pc, gc::function, function_xor);
    set_gc(e.pc, gc::set_reset, bg);
    set_gc(e.pc, gc::enable_set_reset, 0x0F);
    set_gc(e.pc, gc::bit_mask, 0xFF);
    const uint16_t seg = plane_seg(e, 0);
    // An even number of inversions leaves a byte as it was.
    for_each_rect_byte(offset, width_bytes, rows, [&](uint16_t at, uint32_t times) {
      if ((times & 1) == 0) return;
      memory.read8(seg, at);
      memory.write8(seg, at, 0);
    });
    return;
  }
  for (int p = 0; p < 4; ++p) {
    const uint16_t seg = plane_seg(e, p);
    const uint8_t bits = plane_fill(bg, p);
    if (bits == 0) continue;
    for_each_rect_byte(offset, width_bytes, rows, [&](uint16_t at, uint32_t times) {
      if ((times & 1) == 0) return;
      memory.write8(seg, at, static_cast<uint8_t>(memory.read8(seg, at) ^ bits));
    });
  }
}

}  // namespace velmo::engine
