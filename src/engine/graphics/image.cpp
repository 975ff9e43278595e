#include "engine/graphics/image.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/graphics/pages.h"
#include "engine/graphics/vga_registers.h"
#include "format/packed_image.h"

namespace velmo::engine {

namespace pi = format::packed_image;

namespace {

using namespace vga;

// Write mode (bits 0 and 1) and read mode (bit 3) of the mode register.
constexpr uint8_t gc_mode_write_read = 0x0B;
constexpr uint16_t page_columns = 80;
constexpr uint16_t page_rows = 400;

// Plain writes of one plane at a time: replace, no set/reset, every bit.
void program_screen_writes(platform::Pc& pc) {
  set_gc(pc, gc::set_reset, 0);
  set_gc(pc, gc::enable_set_reset, 0);
  set_gc(pc, gc::function, 0);
  set_gc(pc, gc::bit_mask, 0xFF);
  pc.out8(gc_index_port, gc::mode);
  const auto mode = static_cast<uint8_t>(pc.in8(gc_data_port) & ~gc_mode_write_read);
  pc.out8(gc_data_port, mode);
}

struct Target {
  Engine& e;
  const std::array<uint16_t, 4>& planes;
  bool screen;
  uint16_t offset;  // of the picture's top-left byte
  uint16_t rows;    // the rows that lie on the page
};

void write_column(const Target& t, int column, std::span<const pi::RowRecord> left,
                  std::span<const pi::RowRecord> right) {
  platform::Memory& memory = t.e.memory();
  // The picture lies within the page's 32,000 bytes, so no offset here wraps its segment.
  const uint32_t start = uint32_t{t.offset} + static_cast<uint32_t>(column);
  const int rows = t.rows;
  const pi::RowRecord* l = left.data();
  const pi::RowRecord* r = right.data();
  for (size_t k = 0; k < 4; ++k) {
    if (t.screen) set_map_mask(t.e.pc, static_cast<uint8_t>(1 << k));
    const uint32_t base = (uint32_t{t.planes[k]} << 4) + start;
    for (int row = 0; row < rows; ++row) {
      memory.write8(base + page_columns * static_cast<uint32_t>(row),
                    static_cast<uint8_t>(l[row][k] << 4 | r[row][k]));
    }
  }
}

// Whether the picture's bytes may reach the page in any order and give the same page: on the
// screen page each (plane, offset) is written once, and planes that share an address are
// still written in plane order; elsewhere when the four planes' spans are plain RAM and do not
// overlap, so that every address is written once.
bool writes_commute(const Target& t, int columns) {
  if (t.screen) {
    return std::all_of(t.planes.begin(), t.planes.end(),
                       [](uint16_t s) { return s == layout::screen_page_segment; });
  }
  if (t.rows == 0 || columns == 0) return true;
  const uint32_t extent = page_columns * (t.rows - 1u) + static_cast<uint32_t>(columns);
  std::array<uint32_t, 4> start{};
  for (size_t k = 0; k < 4; ++k) {
    start[k] = (uint32_t{t.planes[k]} << 4) + t.offset;
    if (start[k] + extent > platform::Memory::windows_start) return false;
  }
  std::sort(start.begin(), start.end());
  for (size_t k = 1; k < 4; ++k) {
    if (start[k] - start[k - 1] < extent) return false;
  }
  return true;
}

// The picture's plane bytes, plane by plane, row by row, as they lie on the page: filled in
// the order the strips come, then written to the page a row at a time.
struct PlaneBytes {
  size_t columns;
  size_t rows;
  // Every byte is written before it is read, so none is cleared first. (A plain new: the web
  // build's C++ library has no make_unique_for_overwrite.)
  std::unique_ptr<uint8_t[]> bytes;

  PlaneBytes(int c, int r)
      : columns(static_cast<size_t>(c)),
        rows(static_cast<size_t>(r)),
        bytes(new uint8_t[4 * columns * rows]) {}
  uint8_t* row(size_t k, size_t r) { return bytes.get() + (k * rows + r) * columns; }
};

void keep_column(PlaneBytes& out, int column, std::span<const pi::RowRecord> left,
                 std::span<const pi::RowRecord> right) {
  uint8_t* to = out.row(0, 0) + column;
  const size_t plane = out.rows * out.columns;
  for (size_t r = 0; r < out.rows; ++r, to += out.columns) {
    // The four planes at once: every record byte is a nibble, so no shift crosses a byte.
    uint32_t a = 0;
    uint32_t b = 0;
    std::memcpy(&a, left[r].data(), 4);
    std::memcpy(&b, right[r].data(), 4);
    const uint32_t v = a << 4 | b;
    std::array<uint8_t, 4> bytes{};
    std::memcpy(bytes.data(), &v, 4);
    to[0] = bytes[0];
    to[plane] = bytes[1];
    to[2 * plane] = bytes[2];
    to[3 * plane] = bytes[3];
  }
}

// Sixteen bytes as one value, in memory order (the compilers' vector extension: SIMD registers
// where the target has them, plain bytes elsewhere).
using Lanes = uint8_t __attribute__((vector_size(16)));

// Four columns from the eight strips that the decoder's ring holds at once, four rows at a
// time: each plane's four bytes of a row in one store, where one column at a time stores a byte
// into each of the 1,600 cache lines of the planes' rows, and the lines leave the first-level
// cache before the next column comes back to them.
void keep_four_columns(PlaneBytes& out, int column,
                       const std::array<std::span<const pi::RowRecord>, 8>& strips) {
  uint8_t* to = out.row(0, 0) + column;
  const size_t plane = out.rows * out.columns;
  for (size_t r = 0; r < out.rows; r += 4) {
    const size_t n = std::min<size_t>(4, out.rows - r);
    // Strip s's records of rows r to r + 3: row i's plane k in byte 4i + k.
    std::array<Lanes, 8> records{};
    for (size_t s = 0; s < 8; ++s) {
      if (n == 4) {
        std::memcpy(&records[s], strips[s].data() + r, sizeof(Lanes));
      } else {
        std::memcpy(&records[s], strips[s].data() + r, 4 * n);
      }
    }
    // Column j's plane bytes: the left strip's nibbles above the right's.
    std::array<Lanes, 4> c{};
    for (size_t j = 0; j < 4; ++j) c[j] = records[2 * j] << 4 | records[2 * j + 1];
    // Interleaved by bytes, then by pairs of bytes: row i's plane k, columns 0 to 3, in bytes
    // 4k to 4k + 3 of rows[i].
    const Lanes low01 =
        __builtin_shufflevector(c[0], c[1], 0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23);
    const Lanes low23 =
        __builtin_shufflevector(c[2], c[3], 0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23);
    const Lanes high01 = __builtin_shufflevector(c[0], c[1], 8, 24, 9, 25, 10, 26, 11, 27, 12, 28,
                                                 13, 29, 14, 30, 15, 31);
    const Lanes high23 = __builtin_shufflevector(c[2], c[3], 8, 24, 9, 25, 10, 26, 11, 27, 12, 28,
                                                 13, 29, 14, 30, 15, 31);
    const std::array<Lanes, 4> rows{
        __builtin_shufflevector(low01, low23, 0, 1, 16, 17, 2, 3, 18, 19, 4, 5, 20, 21, 6, 7, 22,
                                23),
        __builtin_shufflevector(low01, low23, 8, 9, 24, 25, 10, 11, 26, 27, 12, 13, 28, 29, 14, 15,
                                30, 31),
        __builtin_shufflevector(high01, high23, 0, 1, 16, 17, 2, 3, 18, 19, 4, 5, 20, 21, 6, 7, 22,
                                23),
        __builtin_shufflevector(high01, high23, 8, 9, 24, 25, 10, 11, 26, 27, 12, 13, 28, 29, 14,
                                15, 30, 31)};
    for (size_t i = 0; i < n; ++i) {
      std::array<uint8_t, 16> bytes{};
      std::memcpy(bytes.data(), &rows[i], sizeof(Lanes));
      uint8_t* row = to + (r + i) * out.columns;
      for (size_t k = 0; k < 4; ++k) std::memcpy(row + k * plane, bytes.data() + 4 * k, 4);
    }
  }
}

void write_rows(const Target& t, PlaneBytes& in) {
  platform::Memory& memory = t.e.memory();
  for (size_t k = 0; k < 4; ++k) {
    if (t.screen) set_map_mask(t.e.pc, static_cast<uint8_t>(1 << k));
    if (in.columns == page_columns) {
      // Rows as wide as the page follow each other in memory as they do here: one block.
      memory.write_block(t.planes[k], t.offset,
                         std::span<const uint8_t>(in.row(k, 0), in.rows * in.columns));
      continue;
    }
    for (size_t r = 0; r < in.rows; ++r) {
      // The picture lies within the page's 32,000 bytes: no row wraps the plane's segment.
      const auto at = static_cast<uint16_t>(t.offset + page_columns * r);
      memory.write_block(t.planes[k], at, std::span<const uint8_t>(in.row(k, r), in.columns));
    }
  }
}

}  // namespace

ImageRect decode_packed_image(Engine& e, std::span<const uint8_t> file,
                              const std::array<uint16_t, 4>& planes) {
  const pi::Header h = pi::read_header(file);
  const ImageRect rect{h.byte_column(), h.y, h.columns(), h.rows()};
  if (rect.rows > pi::max_rows || rect.row >= page_rows || rect.column >= page_columns) {
    return rect;
  }
  const bool screen = planes[0] == layout::screen_page_segment;
  if (screen) program_screen_writes(e.pc);

  const Target t{e, planes, screen, static_cast<uint16_t>(page_columns * rect.row + rect.column),
                 std::min<uint16_t>(rect.rows, static_cast<uint16_t>(page_rows - rect.row))};
  // Columns past the page's right edge are neither drawn nor decoded.
  const int columns = std::min<int>(rect.columns, page_columns - rect.column);
  pi::StripDecoder decoder(file, rect.rows);
  if (writes_commute(t, columns)) {
    // Row by row the page's bytes are written in address order, which the column order of
    // the strips spreads over all 400 rows of four planes, far more than a cache holds.
    PlaneBytes bytes(columns, t.rows);
    int c = 0;
    for (; c + 4 <= columns; c += 4) {
      std::array<std::span<const pi::RowRecord>, 8> strips;
      for (auto& s : strips) s = decoder.next_strip();
      keep_four_columns(bytes, c, strips);
    }
    for (; c < columns; ++c) {
      const auto left = decoder.next_strip();
      const auto right = decoder.next_strip();
      keep_column(bytes, c, left, right);
    }
    write_rows(t, bytes);
  } else {
    for (int c = 0; c < columns; c += 2) {
      const auto left0 = decoder.next_strip();
      const auto right0 = decoder.next_strip();
      if (c + 1 == columns) {
        write_column(t, c, left0, right0);
        break;
      }
      const auto left1 = decoder.next_strip();
      const auto right1 = decoder.next_strip();
      write_column(t, c, left0, right0);
      write_column(t, c + 1, left1, right1);
    }
  }
  if (screen) set_map_mask(e.pc, 0x0F);
  return rect;
}

}  // namespace velmo::engine
