#pragma once
// Copies of the VGA's four planes and of the plain RAM above its window, for drawing routines
// that go through many bytes of the screen page: the bytes are moved in the copies in the order
// the bytes one by one go, and the copies written back whole. The screen page's segment starts
// in the window and runs past its end into that RAM, which is one byte for every plane.

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "engine/engine.h"
#include "engine/graphics/vga_registers.h"
#include "platform/memory.h"
#include "platform/vga.h"

namespace velmo::engine {

class ScreenCopies {
 public:
  static constexpr uint32_t window_start = platform::Vga::window_base;
  static constexpr uint32_t window_end = window_start + platform::Vga::plane_size;
  // Below this many bytes a routine goes byte by byte: the copies (the four planes each way)
  // cost more than the bytes through the registers and the window.
  static constexpr uint64_t worth_bytes = 0x100;

  // A segment that starts inside the window; every one the copies serve must.
  static bool starts_in_window(uint16_t segment) {
    const uint32_t base = uint32_t{segment} << 4;
    return base >= window_start && base < window_end;
  }
  // The end of the RAM that segments starting in the window reach, and whether no other window
  // claims it.
  static uint32_t reach(std::span<const uint16_t> segments) {
    uint32_t end = window_end;
    for (uint16_t segment : segments) end = std::max(end, (uint32_t{segment} << 4) + 0x10000);
    return end;
  }
  static bool reach_is_plain(const platform::Memory& memory, uint32_t ram_end) {
    return memory.plain_ram(window_end, ram_end - window_end);
  }

  // Reads the four planes through the read map (in read mode 0, as the caller has set it; the
  // latches are loaded on the way, so the caller's last accesses must load them again) and the
  // RAM up to ram_end.
  ScreenCopies(Engine& e, uint32_t ram_end) : e_(e), ram_(ram_end - window_end) {
    for (int k = 0; k < 4; ++k) {
      vga::set_gc(e.pc, vga::gc::read_map, static_cast<uint8_t>(k));
      plane_.at(static_cast<size_t>(k)).resize(platform::Vga::plane_size);
      e.memory().read_block(window, 0, plane_.at(static_cast<size_t>(k)));
    }
    e.memory().read_block(above, 0, ram_);
  }

  // The byte of plane k at a linear address from a segment that starts in the window.
  uint8_t& at(size_t k, uint32_t address) {
    return address < window_end ? plane_.at(k)[address - window_start] : ram_[address - window_end];
  }
  uint8_t& store(size_t k, uint32_t address) {
    ram_written_ = ram_written_ || address >= window_end;
    return at(k, address);
  }

  // Each plane through its map mask in the plain write state (write mode 0, function replace,
  // no set/reset, every bit), then the RAM if something was stored there.
  void write_back() {
    for (int k = 0; k < 4; ++k) {
      vga::set_gc(e_.pc, vga::gc::read_map, static_cast<uint8_t>(k));
      vga::set_map_mask(e_.pc, static_cast<uint8_t>(1u << k));
      e_.memory().write_block(window, 0, plane_.at(static_cast<size_t>(k)));
    }
    if (ram_written_) e_.memory().write_block(above, 0, ram_);
  }

 private:
  static constexpr auto window = static_cast<uint16_t>(window_start >> 4);
  static constexpr auto above = static_cast<uint16_t>(window_end >> 4);
  Engine& e_;
  std::array<std::vector<uint8_t>, 4> plane_;
  std::vector<uint8_t> ram_;
  bool ram_written_ = false;
};

}  // namespace velmo::engine
