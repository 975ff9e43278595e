#pragma once
// Direct calls of drawing routines on a started machine: the four pages as the plane dump lays
// them out, filled with noise, read back, and compared with a model of what a routine means.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <random>
#include <span>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/session.h"
#include "engine/graphics/pages.h"
#include "engine/layout.h"
#include "engine/services/ems.h"
#include "platform/part.h"
#include "support/bytes.h"
#include "support/engine_harness.h"

namespace velmo::test {

inline constexpr size_t plane_bytes = engine::layout::plane_bytes;
inline constexpr uint32_t game_area_start = 40 * 80;

// Index of a byte of page `page`, plane `plane` in a dump of the four pages.
size_t place(int page, int plane, size_t offset);
// The colour of pixel `bit` (7 is the leftmost) of byte `offset`.
int pixel(const Bytes& pages, int page, size_t offset, int bit);
void set_pixel(Bytes& pages, int page, size_t offset, int bit, int colour);
// Where two dumps differ first, for a readable failure; empty when they are equal.
std::string first_difference(const Bytes& got, const Bytes& want);

// A session started as far as the pages: expanded memory, the page table and mode 12h.
class Machine {
 public:
  Machine() : session_(quiet_options(out_)) {
    engine::ems_init(e());
    engine::fill_page_table(e());
    platform::Regs r;
    r.ax = 0x0012;
    pc().int86(0x10, r);
  }

  engine::Engine& e() { return session_.engine(); }
  platform::Pc& pc() { return session_.pc(); }
  platform::Vga& vga() { return pc().vga; }

  // Every page different in every byte, with colour 8 in a quarter or more of the pixels, so
  // that even one byte is likely to hold key and opaque pixels.
  void scribble(uint32_t seed) {
    std::mt19937 rng(seed);
    for (int page = 0; page < 4; ++page) {
      for (uint32_t i = 0; i < plane_bytes; ++i) {
        const uint32_t bits = rng();
        const uint32_t masks = rng();
        const auto key = static_cast<uint8_t>(masks & (masks >> 8));
        for (int k = 0; k < 4; ++k) {
          const auto b = static_cast<uint8_t>(bits >> (8 * k));
          put(page, k, i, static_cast<uint8_t>(k == 3 ? b | key : b & ~key));
        }
      }
    }
    for (int k = 0; k < 4; ++k) vga_before_.at(k) = vga().plane(k);
  }

  // All of VGA memory noise, not only the game area, for routines that reach past it (after it,
  // outside_game_area_kept no longer applies).
  void scribble_all_planes(uint32_t seed) {
    std::mt19937 rng(seed);
    for (int k = 0; k < 4; ++k) {
      for (uint8_t& b : vga().plane(k)) b = static_cast<uint8_t>(rng());
    }
  }

  void put(int page, int plane, uint32_t offset, uint8_t b) {
    if (page == 0) {
      vga().plane(plane)[game_area_start + offset] = b;
    } else {
      pc().memory.write8(engine::own_plane_segment(e(), page, plane), static_cast<uint16_t>(offset),
                         b);
    }
  }

  Bytes pages() {
    Bytes out(16 * plane_bytes);
    for (int page = 0; page < 4; ++page) {
      for (int k = 0; k < 4; ++k) {
        engine::read_own_plane(
            e(), page, k, std::span<uint8_t, plane_bytes>(&out.at(place(page, k, 0)), plane_bytes));
      }
    }
    return out;
  }

  // VGA memory outside the game area is as scribble left it.
  bool outside_game_area_kept() {
    for (int k = 0; k < 4; ++k) {
      const auto& now = std::as_const(vga()).plane(k);
      for (uint32_t i = 0; i < now.size(); ++i) {
        const bool inside = i >= game_area_start && i < game_area_start + plane_bytes;
        if (!inside && now[i] != vga_before_.at(k)[i]) return false;
      }
    }
    return true;
  }

  // The whole machine as a state holds it: all of RAM, the VGA's planes and registers.
  void write_state(platform::StateWriter& out) {
    pc().memory.write_state(out);
    vga().write_state(out);
  }

  // Registers as some other routine might have left them: every one a blitter relies on is
  // wrong for it, so a blitter that does not program what it depends on draws wrongly.
  void scramble_registers() {
    gc(0, 0x0A);   // set/reset
    gc(1, 0x0F);   // enable set/reset on every plane
    gc(3, 0x1B);   // XOR, rotated by 3
    gc(4, 3);      // read map 3
    gc(5, 0x0A);   // write mode 2, read mode 1
    gc(8, 0x00);   // bit mask: nothing
    seq(2, 0x05);  // map mask: planes 0 and 2
  }
  void gc(uint8_t index, uint8_t value) {
    pc().out8(0x3CE, index);
    pc().out8(0x3CF, value);
  }
  void seq(uint8_t index, uint8_t value) {
    pc().out8(0x3C4, index);
    pc().out8(0x3C5, value);
  }

 private:
  std::ostringstream out_;
  app::Session session_;
  std::array<std::array<uint8_t, platform::Vga::plane_size>, 4> vga_before_{};
};

// Where the states of two machines (RAM, planes, VGA registers) differ first; empty when equal.
inline std::string first_state_difference(Machine& a, Machine& b) {
  platform::StateWriter states[2];
  a.write_state(states[0]);
  b.write_state(states[1]);
  const std::vector<uint8_t>& one = states[0].bytes();
  const std::vector<uint8_t>& other = states[1].bytes();
  if (one.size() != other.size()) return "the states differ in size";
  const auto diff = std::mismatch(one.begin(), one.end(), other.begin());
  if (diff.first == one.end()) return "";
  return "byte " + std::to_string(diff.first - one.begin()) + " of the state";
}

}  // namespace velmo::test
