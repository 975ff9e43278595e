#pragma once
// The VGA as mode 12h uses it: four 64 KiB bit planes behind the A0000h window, the sequencer
// map mask, graphics controller registers 0 to 8 with the four latches, write modes 0 to 3 and
// read modes 0 and 1, the attribute controller with its address/data flip-flop, the DAC with
// 6-bit components and auto-incrementing indices, and input status 1 with a retrace bit.

#include <array>
#include <cstdint>
#include <memory>
#include <span>

#include "host/host.h"
#include "platform/io_bus.h"
#include "platform/memory.h"
#include "platform/part.h"
#include "platform/vga_ports.h"
#include "platform/zeroed_block.h"

namespace velmo::platform {

class Vga : public PortDevice, public MemoryWindow {
 public:
  static constexpr uint32_t plane_size = 0x10000;
  static constexpr uint32_t window_base = 0xA0000;

  // What the CRT shows; set by the video BIOS with the mode.
  enum class Display : uint8_t { blank, planar_640x480 };

  // Everything but the plane memory, small enough to keep a copy of.
  struct Registers {
    std::array<uint8_t, 4> latch{};
    std::array<uint8_t, 8> seq{};
    uint8_t seq_index = 0;
    std::array<uint8_t, 16> gc{};
    uint8_t gc_index = 0;
    std::array<uint8_t, 32> attr{};
    uint8_t attr_index = 0;       // bit 5 is the palette address source
    bool attr_flip_flop = false;  // false: the next write to 3C0h is an index
    std::array<std::array<uint8_t, 3>, 256> dac{};
    uint8_t dac_write_index = 0;
    uint8_t dac_read_index = 0;
    uint8_t dac_component = 0;
    uint8_t dac_state = 0;  // 3C7h: 0 after a write index was set, 3 after a read index
    uint8_t pel_mask = 0xFF;
    uint8_t crtc_index = 0;
    std::array<uint8_t, 32> crtc{};
    bool retrace = false;
    Display display = Display::blank;
  };

  // Powers up with the register values of text mode 03h.
  Vga();
  // Its address is registered with the I/O bus and the memory.
  Vga(const Vga&) = delete;
  Vga& operator=(const Vga&) = delete;
  Vga(Vga&&) = delete;
  Vga& operator=(Vga&&) = delete;
  // Claims ports 3C0h-3CFh and 3D4h-3DAh and the 64 KiB window at A0000h.
  void attach(IoBus& io, Memory& memory);

  uint8_t port_in(uint16_t port) override;
  void port_out(uint16_t port, uint8_t value) override;
  uint8_t window_read(uint32_t offset) override;
  void window_write(uint32_t offset, uint8_t value) override;
  // In read mode 0, the selected plane's bytes, the latches loaded from the last one; otherwise
  // byte by byte.
  void window_read_block(uint32_t offset, std::span<uint8_t> out) override;
  // A plain copy into the planes where the registers make each byte one (write mode 0 or 3, no
  // rotation, function replace, every bit): mode 0 copies, or fills set/reset planes; mode 3
  // puts the set/reset colour where a byte has 1 bits and the latch elsewhere. Otherwise byte
  // by byte.
  void window_write_block(uint32_t offset, std::span<const uint8_t> in) override;
  // The same plain copy for a whole rectangle of rows in one call.
  void window_write_rect(uint32_t offset, const RectShape& shape,
                         std::span<const uint8_t> in) override;
  // In write mode 2 with function replace and no rotation (a pixel copied through the latches
  // under a bit mask), each byte's planes are its own outside the bit mask and its colour's
  // inside; the latches end as the last byte's read leaves them. Otherwise byte by byte.
  void window_rewrite_each(uint32_t offset, uint32_t stride, std::span<const uint8_t> in) override;

  // Video BIOS side of a mode set: the register values of the mode, and the memory clear.
  void program_mode(uint8_t mode);
  void clear_planes();
  void set_display(Display d) {
    regs_.display = d;
    ++picture_changes_;
  }
  Display display() const { return regs_.display; }

  // Keeps the registers as they stand (the planes must still be blank); restart() brings them
  // back and blanks the planes, clearing them only if something was written since.
  void keep_start_state();
  void restart();
  // The planes and the registers; not the count of picture changes, which only grows.
  void write_state(StateWriter& out) const;
  // The planes count as written afterwards, so that a restart clears them.
  void read_state(StateReader& in);

  // The picture: plane bits -> attribute palette register -> DAC entry, each 6-bit component
  // v shown as round(v x 255 / 63). Black while a text mode is set or while the attribute
  // controller does not give the palette to the display.
  void render(host::Frame& frame) const;
  // Grows with every write that may change the picture (plane memory, a register, a mode set),
  // so that a window redraws only when it moved.
  uint64_t picture_changes() const { return picture_changes_; }

  // Inspection, for dumps and tests. The writable view counts as a write into plane memory;
  // a reference kept across a mode set or a restart would write behind that count.
  const std::array<uint8_t, plane_size>& plane(int k) const { return (*planes_)[k & 3]; }
  std::array<uint8_t, plane_size>& plane(int k) {
    planes_written_ = true;
    ++picture_changes_;
    return (*planes_)[k & 3];
  }
  uint8_t sequencer_reg(int index) const { return regs_.seq[index & 7]; }
  uint8_t graphics_reg(int index) const { return regs_.gc[index & 15]; }
  uint8_t attribute_reg(int index) const { return regs_.attr[index & 31]; }
  uint8_t latch(int k) const { return regs_.latch[k & 3]; }
  std::array<uint8_t, 3> dac_entry(int i) const { return regs_.dac[i & 255]; }
  bool attribute_expects_index() const { return !regs_.attr_flip_flop; }
  bool palette_address_source() const {
    return (regs_.attr_index & vga::palette_address_source) != 0;
  }
  uint8_t pel_mask() const { return regs_.pel_mask; }
  uint8_t crtc_reg(int index) const { return regs_.crtc[index & 31]; }

 private:
  uint8_t dac_read_data();
  void dac_write_data(uint8_t value);
  void attribute_write(uint8_t value);
  // Write mode 0 or 3 with function replace, no rotation and every bit: each byte on its own.
  bool plain_writes() const;
  // The plain copy of a rectangle whose offsets lie inside a plane.
  void write_plain_rect(uint32_t offset, const RectShape& shape, std::span<const uint8_t> in);

  using Planes = std::array<std::array<uint8_t, plane_size>, 4>;
  std::unique_ptr<Planes, FreeBlock> planes_ = zeroed_object<Planes>();
  // Set by every write into plane memory, so that a restart clears the planes only when needed.
  bool planes_written_ = false;
  uint64_t picture_changes_ = 0;
  Registers regs_;
  Registers kept_;
};

}  // namespace velmo::platform
