#include "engine/graphics/composite.h"

#include <algorithm>
#include <array>
#include <span>
#include <vector>

#include "engine/graphics/blit_copies.h"
#include "engine/graphics/pages.h"
#include "engine/graphics/vga_registers.h"

namespace velmo::engine {

namespace {

using namespace vga;
using Planes = std::array<uint8_t, 4>;

Planes read_planes(Engine& e, const PagePlanes& p, uint16_t at) {
  Planes out{};
  platform::Memory& memory = e.memory();
  for (int k = 0; k < 4; ++k) {
    if (p.screen) set_gc(e.pc, gc::read_map, static_cast<uint8_t>(k));
    out.at(k) = memory.read8(p.segment.at(k), at);
  }
  return out;
}

void write_planes(Engine& e, const PagePlanes& p, uint16_t at, const Planes& v) {
  platform::Memory& memory = e.memory();
  for (int k = 0; k < 4; ++k) {
    if (p.screen) set_map_mask(e.pc, static_cast<uint8_t>(1u << k));
    memory.write8(p.segment.at(k), at, v.at(k));
  }
}

// The sprite where it is not colour 8 (planes 0111 clear, plane 3 set), the background elsewhere.
Planes lay_over(const Planes& sprite, const Planes& background) {
  const auto key = static_cast<uint8_t>(sprite[3] & ~(sprite[0] | sprite[1] | sprite[2]));
  const auto opaque = static_cast<uint8_t>(~key);
  Planes out{};
  for (size_t k = 0; k < 4; ++k) {
    out.at(k) = static_cast<uint8_t>((sprite.at(k) & opaque) | (background.at(k) & key));
  }
  return out;
}

uint16_t at(uint16_t offset, uint32_t row, uint32_t column) {
  return static_cast<uint16_t>(offset + 80 * row + column);
}

// The bytes of a band of rows gathered per plane before any is written.
constexpr uint32_t band_bytes = 0x4000;

// The sources in plain RAM below the windows and the screen, one segment for every plane, at
// or above them: no write can change a source byte, and in the plain write state that
// blit_composite programs each plane's writes touch that plane alone (elsewhere each write
// replaces the byte, so the last plane's byte of the last write to it is what stays). So a band
// of rows is laid over per plane and each plane's rows go to the screen as one rectangle under
// its map mask: the planes and the registers end as the bytes one by one leave them.
void composite_bands(Engine& e, const PagePlanes& sprite, const PagePlanes& background,
                     uint16_t screen, const CompositeRect& r) {
  platform::Memory& memory = e.memory();
  const uint8_t* ram = memory.low_ram();
  std::array<const uint8_t*, 4> sprite_plane{};
  std::array<const uint8_t*, 4> background_plane{};
  for (size_t k = 0; k < 4; ++k) {
    sprite_plane.at(k) = ram + (uint32_t{sprite.segment.at(k)} << 4);
    background_plane.at(k) = ram + (uint32_t{background.segment.at(k)} << 4);
  }
  const uint32_t rows_per_band = std::max<uint32_t>(1, band_bytes / r.width);
  std::vector<uint8_t> out(4 * size_t{std::min(rows_per_band, r.height)} * r.width);
  for (uint32_t first = 0; first < r.height; first += rows_per_band) {
    const uint32_t rows = std::min(rows_per_band, r.height - first);
    const size_t band = size_t{rows} * r.width;
    // Straight-line over the planes: in the fuzzing build every compare of a loop over them, and
    // every bounds test of an array, is a call into the coverage callbacks.
    const std::array<uint8_t*, 4> to{out.data(), out.data() + band, out.data() + 2 * band,
                                     out.data() + 3 * band};
    size_t i = 0;
    for (uint32_t row = first; row < first + rows; ++row) {
      const uint16_t s_row = at(r.sprite_offset, row, 0);
      const uint16_t b_row = at(r.background_offset, row, 0);
      for (uint32_t c = 0; c < r.width; ++c, ++i) {
        const auto s_at = static_cast<uint16_t>(s_row + c);
        const auto b_at = static_cast<uint16_t>(b_row + c);
        const uint8_t s0 = sprite_plane[0][s_at];
        const uint8_t s1 = sprite_plane[1][s_at];
        const uint8_t s2 = sprite_plane[2][s_at];
        const uint8_t s3 = sprite_plane[3][s_at];
        // Colour 8 (planes 0111 clear, plane 3 set) shows the background.
        const auto key = static_cast<uint8_t>(s3 & ~(s0 | s1 | s2));
        const auto opaque = static_cast<uint8_t>(~key);
        to[0][i] = static_cast<uint8_t>((s0 & opaque) | (background_plane[0][b_at] & key));
        to[1][i] = static_cast<uint8_t>((s1 & opaque) | (background_plane[1][b_at] & key));
        to[2][i] = static_cast<uint8_t>((s2 & opaque) | (background_plane[2][b_at] & key));
        to[3][i] = static_cast<uint8_t>((s3 & opaque) | (background_plane[3][b_at] & key));
      }
    }
    const platform::RectShape shape{
        .width = r.width, .rows = rows, .stride = 80, .source_stride = r.width};
    for (size_t k = 0; k < 4; ++k) {
      set_map_mask(e.pc, static_cast<uint8_t>(1u << k));
      memory.write_rect(screen, at(r.dest_offset, first, 0), shape,
                        std::span<const uint8_t>(out).subspan(k * band, band));
    }
  }
}

// Where composite_bands leaves what the bytes one by one leave.
bool bands_apply(const PagePlanes& sprite, const PagePlanes& background, uint16_t screen,
                 const CompositeRect& r) {
  using platform::Memory;
  return Memory::at_windows(screen) &&
         std::all_of(sprite.segment.begin(), sprite.segment.end(), Memory::below_windows) &&
         std::all_of(background.segment.begin(), background.segment.end(), Memory::below_windows) &&
         r.width != 0 && r.width <= 0x10000;
}

// The screen as destination and as one source or both, every screen segment starting in the
// VGA's window, the other source in plain RAM below the windows, the last byte's last read (of
// plane 3, the background's if it is on the screen) in the window, and enough bytes to be
// worth copies of the planes.
bool copies_apply(const platform::Memory& memory, const PagePlanes& sprite,
                  const PagePlanes& background, const PagePlanes& dest, const CompositeRect& r,
                  uint32_t& ram_end) {
  if (!dest.screen || (!sprite.screen && !background.screen) || r.width == 0 || r.width > 0x10000 ||
      uint64_t{r.width} * r.height < ScreenCopies::worth_bytes) {
    return false;
  }
  std::vector<uint16_t> screen(dest.segment.begin(), dest.segment.end());
  for (const PagePlanes* p : {&sprite, &background}) {
    if (p->screen) {
      screen.insert(screen.end(), p->segment.begin(), p->segment.end());
    } else if (!std::all_of(p->segment.begin(), p->segment.end(),
                            platform::Memory::below_windows)) {
      return false;
    }
  }
  if (!std::all_of(screen.begin(), screen.end(), ScreenCopies::starts_in_window)) return false;
  ram_end = ScreenCopies::reach(screen);
  const bool from_background = background.screen;
  const uint32_t last =
      (uint32_t{(from_background ? background : sprite).segment[3]} << 4) +
      at(from_background ? r.background_offset : r.sprite_offset, r.height - 1, r.width - 1);
  return last < ScreenCopies::window_end && ScreenCopies::reach_is_plain(memory, ram_end);
}

// In the state that blit_composite programs, each plane's reads (through the read map) and
// writes (under its map mask) in the window touch that plane alone, the RAM above it is one byte
// for every plane, the plain source is out of the writes' reach, and only the last read's
// latches stay. So the bytes are laid over in copies, in the order the bytes one by one go, the
// copies are written back whole, and the last byte goes through the window after the rest, so
// that the latches end as its last read loads them.
void composite_in_copies(Engine& e, const PagePlanes& sprite, const PagePlanes& background,
                         const PagePlanes& dest, const CompositeRect& r, uint32_t ram_end) {
  ScreenCopies copies(e, ram_end);
  const uint8_t* ram = e.memory().low_ram();
  const auto read = [&](const PagePlanes& p, size_t k, uint16_t offset) {
    const uint32_t address = (uint32_t{p.segment.at(k)} << 4) + offset;
    return p.screen ? copies.at(k, address) : ram[address];
  };
  for (uint32_t row = 0; row < r.height; ++row) {
    const bool last_row = row + 1 == r.height;
    for (uint32_t c = 0; c < r.width - (last_row ? 1 : 0); ++c) {
      Planes s{};
      Planes b{};
      for (size_t k = 0; k < 4; ++k) {
        s.at(k) = read(sprite, k, at(r.sprite_offset, row, c));
        b.at(k) = read(background, k, at(r.background_offset, row, c));
      }
      const Planes out = lay_over(s, b);
      for (size_t k = 0; k < 4; ++k) {
        copies.store(k, (uint32_t{dest.segment.at(k)} << 4) + at(r.dest_offset, row, c)) =
            out.at(k);
      }
    }
  }
  copies.write_back();
  const uint32_t row = r.height - 1;
  const uint32_t c = r.width - 1;
  const Planes s = read_planes(e, sprite, at(r.sprite_offset, row, c));
  const Planes b = read_planes(e, background, at(r.background_offset, row, c));
  write_planes(e, dest, at(r.dest_offset, row, c), lay_over(s, b));
}

// Any pair of pages: the planes of each side are read and written byte by byte, the screen
// through the read map and the map mask.
void composite_general(Engine& e, const CompositeRect& r) {
  const PagePlanes sprite = page_planes(e, r.sprite_page);
  const PagePlanes background = page_planes(e, r.background_page);
  const PagePlanes dest = page_planes(e, r.dest_page);
  // Plain sources onto the screen with one segment for all planes, as composite_onto_screen.
  const bool one_segment = std::all_of(dest.segment.begin(), dest.segment.end(),
                                       [&](uint16_t s) { return s == dest.segment[0]; });
  if (!sprite.screen && !background.screen && dest.screen && one_segment &&
      bands_apply(sprite, background, dest.segment[0], r)) {
    composite_bands(e, sprite, background, dest.segment[0], r);
    return;
  }
  uint32_t ram_end = 0;
  if (copies_apply(e.memory(), sprite, background, dest, r, ram_end)) {
    composite_in_copies(e, sprite, background, dest, r, ram_end);
    return;
  }
  for (uint32_t row = 0; row < r.height; ++row) {
    for (uint32_t c = 0; c < r.width; ++c) {
      const Planes s = read_planes(e, sprite, at(r.sprite_offset, row, c));
      const Planes b = read_planes(e, background, at(r.background_offset, row, c));
      write_planes(e, dest, at(r.dest_offset, row, c), lay_over(s, b));
    }
  }
}

// Sprite and background on page 1, the result on the screen: the common case, drawn once per
// animation step, reads plain memory and only the writes go through the map mask.
void composite_onto_screen(Engine& e, const CompositeRect& r) {
  const PagePlanes source = page_planes(e, 1);
  const uint16_t screen = plane_segment(e, 0, 0);
  platform::Memory& memory = e.memory();
  if (bands_apply(source, source, screen, r)) {
    composite_bands(e, source, source, screen, r);
    return;
  }
  for (uint32_t row = 0; row < r.height; ++row) {
    for (uint32_t c = 0; c < r.width; ++c) {
      const uint16_t s_at = at(r.sprite_offset, row, c);
      const uint16_t b_at = at(r.background_offset, row, c);
      Planes s{};
      Planes b{};
      for (size_t k = 0; k < 4; ++k) {
        s.at(k) = memory.read8(source.segment.at(k), s_at);
        b.at(k) = memory.read8(source.segment.at(k), b_at);
      }
      const Planes out = lay_over(s, b);
      const uint16_t d_at = at(r.dest_offset, row, c);
      for (size_t k = 0; k < 4; ++k) {
        set_map_mask(e.pc, static_cast<uint8_t>(1u << k));
        memory.write8(screen, d_at, out.at(k));
      }
    }
  }
}

}  // namespace

void blit_composite(Engine& e, const CompositeRect& r) {
  set_gc(e.pc, gc::set_reset, 0);
  set_gc(e.pc, gc::enable_set_reset, 0);
  set_gc(e.pc, gc::function, function_replace);
  set_gc(e.pc, gc::mode, 0);  // write mode 0, read mode 0
  set_gc(e.pc, gc::bit_mask, 0xFF);
  if (r.sprite_page == 1 && r.background_page == 1 && r.dest_page == 0) {
    // Starting on a retrace keeps the sprite from tearing as it moves.
    while ((e.pc.in8(input_status_port) & vertical_retrace) == 0) {
    }
    composite_onto_screen(e, r);
  } else {
    composite_general(e, r);
  }
  set_map_mask(e.pc, 0x0F);
}

}  // namespace velmo::engine
