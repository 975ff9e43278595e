#include "engine/graphics/blit.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "engine/graphics/blit_copies.h"
#include "engine/graphics/pages.h"
#include "engine/graphics/vga_registers.h"

namespace velmo::engine {

namespace {

using namespace vga;

constexpr uint8_t write_mode_0 = 0;  // and read mode 0
constexpr uint8_t write_mode_1 = 1;
constexpr uint8_t all_planes = 0x0F;

struct Selected {
  PagePlanes source;
  PagePlanes dest;
};

Selected select_pages(const Engine& e, const BlitRect& r) {
  return {page_planes(e, r.source_page), page_planes(e, r.dest_page)};
}

uint16_t row_offset(uint16_t offset, uint32_t row) {
  return static_cast<uint16_t>(offset + 80 * row);
}

uint16_t at(uint16_t row, uint32_t column) {
  return static_cast<uint16_t>(row + column);
}

// Plain memory on both sides, plane by plane within each row, every byte forwards (so an
// overlapping copy repeats bytes it has already moved, as a block move does).
void copy_plain(Engine& e, const Selected& s, const BlitRect& r) {
  platform::Memory& memory = e.memory();
  for (uint32_t row = 0; row < r.height; ++row) {
    const uint16_t from = row_offset(r.source_offset, row);
    const uint16_t to = row_offset(r.dest_offset, row);
    for (int k = 0; k < 4; ++k) {
      const uint16_t src = s.source.segment.at(k);
      const uint16_t dst = s.dest.segment.at(k);
      for (uint32_t c = 0; c < r.width; ++c) {
        memory.write8(dst, at(to, c), memory.read8(src, at(from, c)));
      }
    }
  }
}

// Through the latches: one read loads all four planes and the next write stores them.
void copy_screen_to_screen(Engine& e, const Selected& s, const BlitRect& r) {
  platform::Memory& memory = e.memory();
  set_gc(e.pc, gc::mode, write_mode_1);
  set_map_mask(e.pc, all_planes);
  const uint16_t src = s.source.segment[0];
  const uint16_t dst = s.dest.segment[0];
  for (uint32_t row = 0; row < r.height; ++row) {
    const uint16_t from = row_offset(r.source_offset, row);
    const uint16_t to = row_offset(r.dest_offset, row);
    for (uint32_t c = 0; c < r.width; ++c) {
      memory.read8(src, at(from, c));
      memory.write8(dst, at(to, c), 0);
    }
  }
}

void copy_screen_to_plain(Engine& e, const Selected& s, const BlitRect& r) {
  platform::Memory& memory = e.memory();
  set_gc(e.pc, gc::mode, write_mode_0);
  const uint16_t src = s.source.segment[0];
  for (uint32_t row = 0; row < r.height; ++row) {
    const uint16_t from = row_offset(r.source_offset, row);
    const uint16_t to = row_offset(r.dest_offset, row);
    for (int k = 0; k < 4; ++k) {
      set_gc(e.pc, gc::read_map, static_cast<uint8_t>(k));
      const uint16_t dst = s.dest.segment.at(k);
      for (uint32_t c = 0; c < r.width; ++c) {
        memory.write8(dst, at(to, c), memory.read8(src, at(from, c)));
      }
    }
  }
}

using platform::Memory;

// A plane's rows from plain RAM, gathered in the order they are written.
void gather_plane(const platform::Memory& memory, uint16_t segment, const BlitRect& r,
                  std::vector<uint8_t>& out) {
  const uint8_t* plane = memory.low_ram() + (uint32_t{segment} << 4);
  size_t i = 0;
  for (uint32_t row = 0; row < r.height; ++row) {
    const uint16_t from = row_offset(r.source_offset, row);
    for (uint32_t c = 0; c < r.width; ++c) out[i++] = plane[at(from, c)];
  }
}

void copy_plain_to_screen(Engine& e, const Selected& s, const BlitRect& r) {
  platform::Memory& memory = e.memory();
  set_gc(e.pc, gc::mode, write_mode_0);
  set_gc(e.pc, gc::bit_mask, 0xFF);
  const uint16_t dst = s.dest.segment[0];
  // Where the source is plain RAM and the writes land at or above the windows, no write can
  // change a source byte, and each plane's writes touch that plane alone: plane by plane, its
  // rows go as one rectangle (the plain copy of write mode 0 in the VGA), leaving the planes
  // and the registers as the rows one by one leave them.
  if (Memory::at_windows(dst) &&
      std::all_of(s.source.segment.begin(), s.source.segment.end(), Memory::below_windows) &&
      uint64_t{r.width} * r.height <= 0x10000) {
    set_gc(e.pc, gc::set_reset, 0);
    set_gc(e.pc, gc::enable_set_reset, 0);
    set_gc(e.pc, gc::function, function_replace);
    std::vector<uint8_t> bytes(size_t{r.width} * r.height);
    const platform::RectShape shape{
        .width = r.width, .rows = r.height, .stride = 80, .source_stride = r.width};
    for (int k = 0; k < 4; ++k) {
      set_map_mask(e.pc, static_cast<uint8_t>(1u << k));
      gather_plane(memory, s.source.segment.at(k), r, bytes);
      memory.write_rect(dst, r.dest_offset, shape, bytes);
    }
    set_map_mask(e.pc, all_planes);
    return;
  }
  for (uint32_t row = 0; row < r.height; ++row) {
    set_gc(e.pc, gc::set_reset, 0);
    set_gc(e.pc, gc::enable_set_reset, 0);
    set_gc(e.pc, gc::function, function_replace);
    const uint16_t from = row_offset(r.source_offset, row);
    const uint16_t to = row_offset(r.dest_offset, row);
    for (int k = 0; k < 4; ++k) {
      set_map_mask(e.pc, static_cast<uint8_t>(1u << k));
      const uint16_t src = s.source.segment.at(k);
      for (uint32_t c = 0; c < r.width; ++c) {
        memory.write8(dst, at(to, c), memory.read8(src, at(from, c)));
      }
    }
  }
  set_map_mask(e.pc, all_planes);
}

// Plain writes of single planes with nothing from the latches or set/reset.
void program_plane_access(Engine& e) {
  set_gc(e.pc, gc::set_reset, 0);
  set_gc(e.pc, gc::enable_set_reset, 0);
  set_gc(e.pc, gc::function, function_replace);
  set_gc(e.pc, gc::mode, write_mode_0);
  set_gc(e.pc, gc::bit_mask, 0xFF);
}

// One side in plain RAM and the other at or above the windows: no access to one side can
// reach the other.
bool apart(uint16_t one, uint16_t other) {
  return (Memory::below_windows(one) && Memory::at_windows(other)) ||
         (Memory::below_windows(other) && Memory::at_windows(one));
}

// A row of each side exchanged as whole blocks. Each side's bytes are distinct and neither side
// reaches the other, so this is what the bytes one by one do: only the window side's reads load
// the latches, and its last byte is read last, before any write, in both.
void swap_rows(platform::Memory& memory, uint16_t src, uint16_t from, uint16_t dst, uint16_t to,
               std::vector<uint8_t>& a, std::vector<uint8_t>& b) {
  memory.read_block(src, from, a);
  memory.read_block(dst, to, b);
  memory.write_block(src, from, b);
  memory.write_block(dst, to, a);
}

// Each side of each plane starts inside the VGA's window (its segment may run past the window's
// end into plain RAM that no other window claims), the last byte's reads load the latches (one
// of them lies in the window), and there are enough bytes to be worth copies of the planes.
bool copies_apply(const platform::Memory& memory, const Selected& s, const BlitRect& r,
                  uint32_t& ram_end) {
  if (uint64_t{r.width} * r.height < ScreenCopies::worth_bytes || r.width > 0x10000) return false;
  std::array<uint16_t, 8> segments{};
  std::copy(s.source.segment.begin(), s.source.segment.end(), segments.begin());
  std::copy(s.dest.segment.begin(), s.dest.segment.end(), segments.begin() + 4);
  if (!std::all_of(segments.begin(), segments.end(), ScreenCopies::starts_in_window)) return false;
  ram_end = ScreenCopies::reach(segments);
  const auto last = [&](const PagePlanes& side, uint16_t offset) {
    return (uint32_t{side.segment[3]} << 4) + at(row_offset(offset, r.height - 1), r.width - 1);
  };
  const bool loads_latches = last(s.source, r.source_offset) < ScreenCopies::window_end ||
                             last(s.dest, r.dest_offset) < ScreenCopies::window_end;
  return loads_latches && ScreenCopies::reach_is_plain(memory, ram_end);
}

// Both sides in the VGA's window (and the RAM above it). In the plain state that
// program_plane_access sets, each plane's reads (through the read map) and writes (under its
// map mask) in the window touch that plane alone, and only the last read's latches stay. So the
// bytes are swapped in copies, in the order the bytes one by one go, the copies are written back
// whole, and the last byte's reads and writes go through the window after the rest, so that the
// latches end as its read loads them.
void swap_in_copies(Engine& e, const Selected& s, const BlitRect& r, uint32_t ram_end) {
  platform::Memory& memory = e.memory();
  ScreenCopies copies(e, ram_end);
  for (uint32_t row = 0; row < r.height; ++row) {
    const uint16_t from = row_offset(r.source_offset, row);
    const uint16_t to = row_offset(r.dest_offset, row);
    for (size_t k = 0; k < 4; ++k) {
      const uint32_t src = uint32_t{s.source.segment.at(k)} << 4;
      const uint32_t dst = uint32_t{s.dest.segment.at(k)} << 4;
      const bool last = k == 3 && row + 1 == r.height;
      for (uint32_t c = 0; c < r.width - (last ? 1 : 0); ++c) {
        std::swap(copies.store(k, src + at(from, c)), copies.store(k, dst + at(to, c)));
      }
    }
  }
  copies.write_back();
  const auto from = at(row_offset(r.source_offset, r.height - 1), r.width - 1);
  const auto to = at(row_offset(r.dest_offset, r.height - 1), r.width - 1);
  const uint8_t x = memory.read8(s.source.segment[3], from);
  const uint8_t y = memory.read8(s.dest.segment[3], to);
  memory.write8(s.source.segment[3], from, y);
  memory.write8(s.dest.segment[3], to, x);
}

void swap_with_screen(Engine& e, const Selected& s, const BlitRect& r) {
  platform::Memory& memory = e.memory();
  program_plane_access(e);
  uint32_t ram_end = 0;
  if (copies_apply(memory, s, r, ram_end)) {
    swap_in_copies(e, s, r, ram_end);
    set_map_mask(e.pc, all_planes);
    return;
  }
  std::vector<uint8_t> a(r.width <= 0x10000 ? r.width : 0);
  std::vector<uint8_t> b(a.size());
  for (uint32_t row = 0; row < r.height; ++row) {
    const uint16_t from = row_offset(r.source_offset, row);
    const uint16_t to = row_offset(r.dest_offset, row);
    for (int k = 0; k < 4; ++k) {
      set_gc(e.pc, gc::read_map, static_cast<uint8_t>(k));
      set_map_mask(e.pc, static_cast<uint8_t>(1u << k));
      const uint16_t src = s.source.segment.at(k);
      const uint16_t dst = s.dest.segment.at(k);
      if (apart(src, dst) && r.width <= 0x10000) {
        swap_rows(memory, src, from, dst, to, a, b);
        continue;
      }
      for (uint32_t c = 0; c < r.width; ++c) {
        const uint8_t x = memory.read8(src, at(from, c));
        const uint8_t y = memory.read8(dst, at(to, c));
        memory.write8(src, at(from, c), y);
        memory.write8(dst, at(to, c), x);
      }
    }
  }
  set_map_mask(e.pc, all_planes);
}

// The four source bytes of one position with the key pixels cleared, and the key mask.
struct KeyedSource {
  std::array<uint8_t, 4> plane{};
  uint8_t key = 0;
};

KeyedSource read_keyed_source(Engine& e, const PagePlanes& source, uint16_t offset) {
  platform::Memory& memory = e.memory();
  KeyedSource out;
  for (int k = 0; k < 4; ++k) {
    if (source.screen) set_gc(e.pc, gc::read_map, static_cast<uint8_t>(k));
    out.plane.at(k) = memory.read8(source.segment.at(k), offset);
  }
  out.key = static_cast<uint8_t>(~out.plane[0] & ~out.plane[1] & ~out.plane[2] & out.plane[3]);
  const auto opaque = static_cast<uint8_t>(~out.key);
  for (uint8_t& b : out.plane) b &= opaque;
  return out;
}

void merge_into_plain(Engine& e, const PagePlanes& dest, uint16_t offset, const KeyedSource& s) {
  platform::Memory& memory = e.memory();
  for (int k = 0; k < 4; ++k) {
    const uint16_t seg = dest.segment.at(k);
    // The key pixels of the source are already clear, so the opaque mask needs no second AND.
    memory.write8(seg, offset,
                  static_cast<uint8_t>((memory.read8(seg, offset) & s.key) | s.plane.at(k)));
  }
}

// Two passes through the latches: the opaque pixels become colour 0 in every plane, then
// each plane's source bits are ORed in while the other planes keep what the latches hold.
void merge_into_screen(Engine& e, uint16_t segment, uint16_t offset, const KeyedSource& s) {
  platform::Memory& memory = e.memory();
  set_gc(e.pc, gc::function, function_replace);
  set_gc(e.pc, gc::set_reset, 0);
  set_gc(e.pc, gc::enable_set_reset, all_planes);
  set_gc(e.pc, gc::bit_mask, static_cast<uint8_t>(~s.key));
  memory.read8(segment, offset);
  memory.write8(segment, offset, 0);
  set_gc(e.pc, gc::bit_mask, 0xFF);
  set_gc(e.pc, gc::function, function_or);
  for (int k = 0; k < 4; ++k) {
    const auto own = static_cast<uint8_t>(1u << k);
    set_gc(e.pc, gc::set_reset, own);
    set_gc(e.pc, gc::enable_set_reset, static_cast<uint8_t>(all_planes & ~own));
    memory.read8(segment, offset);
    memory.write8(segment, offset, s.plane.at(k));
  }
}

}  // namespace

void blit_copy(Engine& e, const BlitRect& r) {
  if (r.width == 0 || r.height == 0) return;
  const Selected s = select_pages(e, r);
  if (s.source.screen && s.dest.screen) {
    copy_screen_to_screen(e, s, r);
  } else if (s.source.screen) {
    copy_screen_to_plain(e, s, r);
  } else if (s.dest.screen) {
    copy_plain_to_screen(e, s, r);
  } else {
    copy_plain(e, s, r);
  }
}

void blit_swap(Engine& e, const BlitRect& r) {
  if (r.width == 0 || r.height == 0) return;
  const Selected s = select_pages(e, r);
  if (s.source.screen || s.dest.screen) {
    swap_with_screen(e, s, r);
  } else {
    copy_plain(e, s, r);
  }
}

void blit_keyed(Engine& e, const BlitRect& r) {
  if (r.width == 0 || r.height == 0) return;
  const Selected s = select_pages(e, r);
  if (s.source.screen || s.dest.screen) set_gc(e.pc, gc::mode, write_mode_0);
  if (s.dest.screen) set_map_mask(e.pc, all_planes);
  for (uint32_t row = 0; row < r.height; ++row) {
    const uint16_t from = row_offset(r.source_offset, row);
    const uint16_t to = row_offset(r.dest_offset, row);
    for (uint32_t c = 0; c < r.width; ++c) {
      const KeyedSource source = read_keyed_source(e, s.source, at(from, c));
      if (s.dest.screen) {
        merge_into_screen(e, s.dest.segment[0], at(to, c), source);
      } else {
        merge_into_plain(e, s.dest, at(to, c), source);
      }
    }
  }
}

}  // namespace velmo::engine
