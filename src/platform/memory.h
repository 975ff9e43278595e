#pragma once
// The 1 MiB real-mode address space. Plain RAM everywhere except the windows that devices
// claim (the VGA at A0000h, the expanded-memory page frame), whose bytes the device supplies.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "platform/part.h"
#include "platform/regs.h"
#include "platform/zeroed_block.h"

namespace velmo::platform {

// Rows of `width` bytes, row r at offset + r x stride and taken from the source at
// r x source_stride (0 repeats one row, as a fill does).
struct RectShape {
  uint32_t width = 0;
  uint32_t rows = 0;
  uint32_t stride = 0;
  uint32_t source_stride = 0;
  // The bytes the source must hold, and the span of offsets the rows cover.
  size_t source_size() const { return rows == 0 ? 0 : size_t{source_stride} * (rows - 1) + width; }
  uint64_t extent() const { return rows == 0 ? 0 : uint64_t{stride} * (rows - 1) + width; }
};

class MemoryWindow {
 public:
  virtual ~MemoryWindow() = default;
  virtual uint8_t window_read(uint32_t offset) = 0;
  virtual void window_write(uint32_t offset, uint8_t value) = 0;
  // The bytes written one by one at offset, offset + 1, ...; the range lies inside the
  // window. A device may do it faster where that cannot show.
  virtual void window_write_block(uint32_t offset, std::span<const uint8_t> in) {
    for (uint8_t b : in) window_write(offset++, b);
  }
  // The bytes read one by one from offset, offset + 1, ...; the range lies inside the window.
  virtual void window_read_block(uint32_t offset, std::span<uint8_t> out) {
    for (uint8_t& b : out) b = window_read(offset++);
  }
  // The rows one by one as window_write_block writes them; the rectangle lies inside the window.
  virtual void window_write_rect(uint32_t offset, const RectShape& shape,
                                 std::span<const uint8_t> in) {
    for (uint32_t r = 0; r < shape.rows; ++r) {
      window_write_block(offset + r * shape.stride,
                         in.subspan(size_t{r} * shape.source_stride, shape.width));
    }
  }
  // Byte i read (loading whatever a read loads) and then written with in[i], at offset +
  // i x stride, as a copy through latches does; the bytes lie inside the window.
  virtual void window_rewrite_each(uint32_t offset, uint32_t stride, std::span<const uint8_t> in) {
    for (uint8_t b : in) {
      window_read(offset);
      window_write(offset, b);
      offset += stride;
    }
  }
};

class Memory {
 public:
  static constexpr uint32_t size = 1u << 20;
  // No device window lies below this address, so plain RAM accesses test one bound.
  static constexpr uint32_t windows_start = 0xA0000;
  // Writes are tracked in pages of this size, so that a restart copies back only those.
  static constexpr uint32_t page_shift = 12;
  static constexpr uint32_t page_count = size >> page_shift;
  // The vector table and the BIOS data area: the memory that the engine's input polls read.
  static constexpr uint32_t input_area_end = 0x500;

  // A segment whose 64 KiB lie in plain RAM below every window, which reads leave alone.
  static constexpr bool below_windows(uint16_t segment) {
    return (uint32_t{segment} << 4) + 0xFFFF < windows_start;
  }
  // A segment whose 64 KiB lie at or above windows_start without wrapping round the address
  // space, so that no access through it reaches the RAM below the windows.
  static constexpr bool at_windows(uint16_t segment) {
    const uint32_t base = uint32_t{segment} << 4;
    return base >= windows_start && base + 0xFFFF < size;
  }
  // Two segments whose 64 KiB share a linear address, so that writes through one can change
  // what the other reads.
  static constexpr bool segments_overlap(uint16_t a, uint16_t b) {
    const uint32_t x = uint32_t{a} << 4;
    const uint32_t y = uint32_t{b} << 4;
    return x < y + 0x10000 && y < x + 0x10000;
  }

  Memory();
  // The devices and the engine keep its address.
  Memory(const Memory&) = delete;
  Memory& operator=(const Memory&) = delete;
  Memory(Memory&&) = delete;
  Memory& operator=(Memory&&) = delete;

  // Claims [base, base + length) for a device; base must lie at or above windows_start.
  void map_window(uint32_t base, uint32_t length, MemoryWindow* device);
  void unmap_window(MemoryWindow* device);

  uint8_t read8(uint32_t address) {
    address &= size - 1;
    if (address < windows_start) return ram_[address];
    return window_read(address);
  }
  void write8(uint32_t address, uint8_t value) {
    address &= size - 1;
    if (address < windows_start) {
      ram_[address] = value;
      dirty_[address >> page_shift] = 1;
      if (address < input_area_end) ++input_changes_;
      return;
    }
    window_write(address, value);
  }

  // Segment:offset forms; a word access wraps its offset within the segment.
  uint8_t read8(uint16_t segment, uint16_t offset) { return read8(linear(segment, offset)); }
  void write8(uint16_t segment, uint16_t offset, uint8_t value) {
    write8(linear(segment, offset), value);
  }
  uint16_t read16(uint16_t segment, uint16_t offset) {
    return static_cast<uint16_t>(read8(segment, offset) |
                                 (read8(segment, static_cast<uint16_t>(offset + 1)) << 8));
  }
  void write16(uint16_t segment, uint16_t offset, uint16_t value) {
    write8(segment, offset, static_cast<uint8_t>(value));
    write8(segment, static_cast<uint16_t>(offset + 1), static_cast<uint8_t>(value >> 8));
  }
  FarPtr read_far(uint16_t segment, uint16_t offset) {
    return {read16(segment, offset), read16(segment, static_cast<uint16_t>(offset + 2))};
  }
  void write_far(uint16_t segment, uint16_t offset, FarPtr p) {
    write16(segment, offset, p.offset);
    write16(segment, static_cast<uint16_t>(offset + 2), p.segment);
  }

  // Block copies that follow segment:offset wrapping byte by byte, through any window. A
  // block that stays in its segment and in plain RAM (or in one window) is one copy; a write
  // marks each page it touches once.
  void read_block(uint16_t segment, uint16_t offset, std::span<uint8_t> out);
  void write_block(uint16_t segment, uint16_t offset, std::span<const uint8_t> in);
  // A rectangle of rows from `in` (which holds shape.source_size() bytes), each row as
  // write_block writes it, in order; one call to the device when it lies wholly inside one
  // window without wrapping its segment.
  void write_rect(uint16_t segment, uint16_t offset, const RectShape& shape,
                  std::span<const uint8_t> in);
  // Byte i at offset + i x stride (wrapping in the segment) read, then written with in[i]:
  // what a copy through a device's latches does, in one call when inside one window.
  void rewrite_each(uint16_t segment, uint16_t offset, uint16_t stride,
                    std::span<const uint8_t> in);

  // No window claims a byte of [address, address + n): they are plain RAM.
  bool plain_ram(uint32_t address, uint32_t n) const;

  // Plain RAM below windows_start, for code that reads fixed low-memory tables (the vectors).
  const uint8_t* low_ram() const { return ram_.get(); }

  // Direct access to the 64 KiB of plain RAM of one segment, for code that owns it (the
  // engine's data segment). The whole segment must lie below windows_start. Such writes pass
  // no bus, so a restart always copies that segment back.
  uint8_t* ram_segment(uint16_t segment);

  // Moves with every change that an input poll could see: a write below input_area_end, a
  // restart, and what the PC's parts report (host input, routine installs, the mouse driver's
  // state). While it stands still, a poll that found nothing to do finds the same again.
  uint64_t input_changes() const { return input_changes_; }
  void note_input_change() { ++input_changes_; }

  // Keeps a copy of the whole memory as it stands; restart() puts back the pages written
  // since, and the segments handed out by ram_segment.
  void keep_start_state();
  void restart();
  // The whole RAM; the windows' bytes are their devices' state.
  void write_state(StateWriter& out) const { out.put_bytes({ram_.get(), size}); }
  // Every page counts as written afterwards, so that a restart still brings back the kept state.
  void read_state(StateReader& in);

 private:
  struct Window {
    uint32_t base = 0;
    uint32_t length = 0;
    MemoryWindow* device = nullptr;
  };
  uint8_t window_read(uint32_t address);
  void window_write(uint32_t address, uint8_t value);
  // The window that the byte path would pick for every byte of [address, address + n), or
  // none when the range is not wholly inside it or another window claims part of it.
  MemoryWindow* block_window(uint32_t address, uint32_t n, uint32_t& offset) const;

  ZeroedBytes ram_ = zeroed_bytes(size);
  std::array<Window, 4> windows_{};
  std::array<uint8_t, page_count> dirty_{};  // 1: written since the kept state
  std::array<bool, page_count> direct_{};    // inside a segment handed out by ram_segment
  std::unique_ptr<std::array<uint8_t, size>> kept_;
  uint64_t input_changes_ = 0;  // a count, no state: never kept or restored
};

}  // namespace velmo::platform
