#include "platform/vga.h"

#include <cstring>
#include <stdexcept>

#include "platform/vga_ports.h"

namespace velmo::platform {

namespace {

using namespace vga;

constexpr int sequencer_registers = 5;
constexpr int bytes_per_row = 80;

constexpr uint8_t rotate_right(uint8_t v, int count) {
  count &= 7;
  // The outer & 7 turns the left shift for count 0 into 0 instead of 8. Example: 81h rotated by 1
  // is 40h | 80h = C0h.
  return static_cast<uint8_t>((v >> count) | (v << ((8 - count) & 7)));
}

// Bit k of `bits` spread over a whole byte, as the hardware fans one colour bit out to 8 pixels.
constexpr uint8_t replicate(uint8_t bits, int k) {
  return (bits >> k) & 1 ? 0xFF : 0x00;
}

// The 64-colour table of the 16-colour modes: each of R, G, B has a 2/3 bit and a 1/3 bit.
constexpr std::array<uint8_t, 3> standard_colour(int i) {
  auto component = [i](int high_bit, int low_bit) {
    return static_cast<uint8_t>(((i >> high_bit) & 1) * 42 + ((i >> low_bit) & 1) * 21);
  };
  // Entry 14h has bits 4 and 2 set, which gives red 42, green 21, blue 0: brown.
  return {component(2, 5), component(1, 4), component(0, 3)};
}

constexpr uint32_t six_to_eight(uint8_t v) {
  // Adding 31, about half the divisor, rounds to nearest: 42 gives 10741 / 63 = 170, and 63 gives
  // 255.
  return (uint32_t{v} * 255 + 31) / 63;
}

struct ModeRegisters {
  std::array<uint8_t, sequencer_registers> seq;
  std::array<uint8_t, 9> gc;
  uint8_t mode_control;
};

// What the BIOS programs for the planar graphics mode and for the colour text modes.
constexpr ModeRegisters mode_12h{
    {0x03, 0x01, 0x0F, 0x00, 0x06}, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x05, 0x0F, 0xFF}, 0x01};
constexpr ModeRegisters mode_text{
    {0x03, 0x00, 0x03, 0x00, 0x02}, {0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x0E, 0x00, 0xFF}, 0x0C};
// Colour 6 points at DAC entry 14h, the brown of standard_colour; colours 8 to 15 use 38h-3Fh,
// where all three 1/3 bits are set.
constexpr std::array<uint8_t, 16> default_palette{0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07,
                                                  0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F};

}  // namespace

Vga::Vga() {
  // This leaves the display field at blank, so render gives black until set_display is called.
  program_mode(0x03);
}

void Vga::attach(IoBus& io, Memory& memory) {
  io.attach(attr_port, gc_data_port, this);
  io.attach(crtc_index_port, input_status_port, this);
  memory.map_window(window_base, plane_size, this);
}

uint8_t Vga::port_in(uint16_t port) {
  switch (port) {
    case attr_port:
      return regs_.attr_index;
    case attr_read_port:
      return regs_.attr[regs_.attr_index & 0x1F];
    case seq_index_port:
      return regs_.seq_index;
    case seq_data_port:
      return regs_.seq_index < sequencer_registers ? regs_.seq[regs_.seq_index] : 0;
    case pel_mask_port:
      return regs_.pel_mask;
    case dac_read_index_port:
      return regs_.dac_state;
    case dac_write_index_port:
      return regs_.dac_write_index;
    case dac_data_port:
      return dac_read_data();
    case gc_index_port:
      return regs_.gc_index;
    case gc_data_port:
      return regs_.gc[regs_.gc_index & 0x0F];
    case crtc_index_port:
      return regs_.crtc_index;
    case crtc_data_port:
      return regs_.crtc[regs_.crtc_index & 0x1F];
    case input_status_port: {
      // Software syncs to the retrace by polling this bit; alternating lets such loops finish.
      regs_.attr_flip_flop = false;
      const uint8_t status = regs_.retrace ? display_disabled | vertical_retrace : 0x00;
      regs_.retrace = !regs_.retrace;
      return status;
    }
    default:
      return 0xFF;
  }
}

void Vga::port_out(uint16_t port, uint8_t value) {
  // Counted for every port write, even one that alters nothing visible: a needless redraw is
  // harmless, a missed one is not.
  ++picture_changes_;
  switch (port) {
    case attr_port:
      attribute_write(value);
      break;
    case seq_index_port:
      regs_.seq_index = value;
      break;
    case seq_data_port:
      if (regs_.seq_index < sequencer_registers) regs_.seq[regs_.seq_index] = value;
      break;
    case pel_mask_port:
      regs_.pel_mask = value;
      break;
    case dac_read_index_port:
      regs_.dac_read_index = value;
      // Reads and writes share this component counter, so setting either index starts again at
      // red.
      regs_.dac_component = 0;
      regs_.dac_state = 3;
      break;
    case dac_write_index_port:
      regs_.dac_write_index = value;
      regs_.dac_component = 0;
      regs_.dac_state = 0;
      break;
    case dac_data_port:
      dac_write_data(value);
      break;
    case gc_index_port:
      regs_.gc_index = value;
      break;
    case gc_data_port:
      regs_.gc[regs_.gc_index & 0x0F] = value;
      break;
    case crtc_index_port:
      regs_.crtc_index = value;
      break;
    case crtc_data_port:
      regs_.crtc[regs_.crtc_index & 0x1F] = value;
      break;
    default:
      break;
  }
}

// Port 3C0h takes index and data in turn. Writing 12h, then 0Fh, stores 0Fh in register 12h; index
// 12h has bit 5 clear, so render stays black until an index with 20h is written.
void Vga::attribute_write(uint8_t value) {
  if (!regs_.attr_flip_flop) {
    regs_.attr_index = value & 0x3F;
  } else {
    regs_.attr[regs_.attr_index & 0x1F] = value;
  }
  regs_.attr_flip_flop = !regs_.attr_flip_flop;
}

uint8_t Vga::dac_read_data() {
  const uint8_t v = regs_.dac[regs_.dac_read_index][regs_.dac_component];
  if (++regs_.dac_component == 3) {
    regs_.dac_component = 0;
    ++regs_.dac_read_index;  // wraps at 255 by the type
  }
  return v;
}

void Vga::dac_write_data(uint8_t value) {
  // Components must stay within 6 bits: 64 would become 259 in six_to_eight and spill into the
  // neighbouring colour channel.
  regs_.dac[regs_.dac_write_index][regs_.dac_component] = value & 0x3F;
  if (++regs_.dac_component == 3) {
    regs_.dac_component = 0;
    ++regs_.dac_write_index;
  }
}

uint8_t Vga::window_read(uint32_t offset) {
  offset &= plane_size - 1;
  for (int k = 0; k < 4; ++k) regs_.latch[k] = (*planes_)[k][offset];
  if ((regs_.gc[gc::mode] & read_mode_compare) == 0) return regs_.latch[regs_.gc[gc::read_map] & 3];
  // Read mode 1: a bit is set where every plane that takes part matches the compare colour.
  uint8_t match = 0xFF;
  for (int k = 0; k < 4; ++k) {
    if ((regs_.gc[gc::colour_dont_care] >> k) & 1) {
      match &= static_cast<uint8_t>(~(regs_.latch[k] ^ replicate(regs_.gc[gc::colour_compare], k)));
    }
  }
  return match;
}

void Vga::window_read_block(uint32_t offset, std::span<uint8_t> out) {
  if ((regs_.gc[gc::mode] & read_mode_compare) != 0 || out.empty() || offset >= plane_size ||
      out.size() > plane_size - offset) {
    MemoryWindow::window_read_block(offset, out);
    return;
  }
  std::memcpy(out.data(), (*planes_)[regs_.gc[gc::read_map] & 3].data() + offset, out.size());
  const size_t last = offset + out.size() - 1;
  for (int k = 0; k < 4; ++k) regs_.latch[k] = (*planes_)[k][last];
}

namespace {

// The four planes' bytes at once, plane k in bits 8k to 8k + 7.
constexpr uint32_t each_plane(uint8_t v) {
  return v * 0x01010101u;
}

// Bit k of `bits` spread over plane k's byte, for the four planes.
constexpr std::array<uint32_t, 16> spread_bits = [] {
  std::array<uint32_t, 16> out{};
  for (uint8_t b = 0; b < 16; ++b) {
    for (int k = 0; k < 4; ++k) out[b] |= uint32_t{replicate(b, k)} << (8 * k);
  }
  return out;
}();

}  // namespace

// The four planes at once: the data and the bit mask of the write mode, the logical function
// with the latch, then the bit mask choosing between result and latch.
void Vga::window_write(uint32_t offset, uint8_t value) {
  offset &= plane_size - 1;
  const uint8_t* gc = regs_.gc.data();
  const int mode = gc[gc::mode] & write_mode;
  const uint8_t rotated = rotate_right(value, gc[gc::function] & rotate_count);
  const uint32_t set_reset = spread_bits[gc[gc::set_reset] & 0x0F];
  const uint32_t latch = uint32_t{regs_.latch[0]} | uint32_t{regs_.latch[1]} << 8 |
                         uint32_t{regs_.latch[2]} << 16 | uint32_t{regs_.latch[3]} << 24;
  uint32_t data = set_reset;
  uint32_t mask = each_plane(gc[gc::bit_mask]);
  if (mode == 0) {
    const uint32_t enable = spread_bits[gc[gc::enable_set_reset] & 0x0F];
    data = (set_reset & enable) | (each_plane(rotated) & ~enable);
  } else if (mode == 2) {
    data = spread_bits[value & 0x0F];
  } else if (mode == 3) {
    mask &= each_plane(rotated);
  }
  switch (gc[gc::function] & function_select) {
    case function_and:
      data &= latch;
      break;
    case function_or:
      data |= latch;
      break;
    case function_xor:
      data ^= latch;
      break;
    default:
      break;
  }
  if (mode == 1) mask = 0;  // the latches as they are
  const uint32_t out = (data & mask) | (latch & ~mask);
  const uint8_t map_mask = regs_.seq[seq::map_mask];
  planes_written_ = true;
  ++picture_changes_;
  for (int k = 0; k < 4; ++k) {
    if ((map_mask >> k) & 1) (*planes_)[k][offset] = static_cast<uint8_t>(out >> (8 * k));
  }
}

bool Vga::plain_writes() const {
  const uint8_t* gc = regs_.gc.data();
  const int mode = gc[gc::mode] & write_mode;
  return (mode == 0 || mode == 3) && gc[gc::function] == 0 && gc[gc::bit_mask] == 0xFF;
}

void Vga::write_plain_rect(uint32_t offset, const RectShape& shape, std::span<const uint8_t> in) {
  const uint8_t* gc = regs_.gc.data();
  const bool mode_3 = (gc[gc::mode] & write_mode) == 3;
  // Neither the latches nor anything but the planes and the counts change on a write.
  const uint8_t map_mask = regs_.seq[seq::map_mask];
  // Members read once: the sanitizers check every access to a member of this polymorphic class.
  const uint32_t width = shape.width;
  const uint32_t rows = shape.rows;
  const uint32_t stride = shape.stride;
  const size_t source_stride = shape.source_stride;
  for (int k = 0; k < 4; ++k) {
    if (((map_mask >> k) & 1) == 0) continue;
    const uint8_t fill = replicate(gc[gc::set_reset], k);
    const uint8_t latch = regs_.latch[k];
    const bool filled = ((gc[gc::enable_set_reset] >> k) & 1) != 0;
    uint8_t* plane = (*planes_)[k].data() + offset;
    for (uint32_t r = 0; r < rows; ++r) {
      uint8_t* to = plane + r * stride;
      const uint8_t* from = in.data() + r * source_stride;
      if (mode_3) {
        // The byte masks the set/reset colour over the latch, as one glyph row is drawn.
        for (uint32_t i = 0; i < width; ++i) {
          to[i] = static_cast<uint8_t>((fill & from[i]) | (latch & ~from[i]));
        }
      } else if (filled) {
        std::memset(to, fill, width);
      } else {
        std::memcpy(to, from, width);
      }
    }
  }
  planes_written_ = true;
  picture_changes_ += uint64_t{shape.width} * shape.rows;
}

void Vga::window_write_block(uint32_t offset, std::span<const uint8_t> in) {
  if (!plain_writes() || offset >= plane_size || in.size() > plane_size - offset) {
    MemoryWindow::window_write_block(offset, in);
    return;
  }
  if (in.empty()) return;
  const auto n = static_cast<uint32_t>(in.size());
  write_plain_rect(offset, {.width = n, .rows = 1, .stride = n, .source_stride = n}, in);
}

void Vga::window_write_rect(uint32_t offset, const RectShape& shape, std::span<const uint8_t> in) {
  // Overlapping rows are fine: each byte's value depends on nothing the rows before it wrote.
  if (!plain_writes() || offset + shape.extent() > plane_size || in.size() < shape.source_size()) {
    MemoryWindow::window_write_rect(offset, shape, in);
    return;
  }
  if (shape.rows == 0 || shape.width == 0) return;
  write_plain_rect(offset, shape, in);
}

void Vga::window_rewrite_each(uint32_t offset, uint32_t stride, std::span<const uint8_t> in) {
  const uint8_t* gc = regs_.gc.data();
  const bool copy_under_mask = (gc[gc::mode] & write_mode) == 2 && gc[gc::function] == 0;
  // Bytes that repeat would read what the one before wrote.
  const bool distinct = stride != 0 || in.size() == 1;
  if (!copy_under_mask || !distinct || in.empty() ||
      offset + uint64_t{stride} * (in.size() - 1) >= plane_size) {
    MemoryWindow::window_rewrite_each(offset, stride, in);
    return;
  }
  // The four planes at once, as window_write combines them.
  const uint32_t mask = each_plane(gc[gc::bit_mask]);
  const uint8_t map_mask = regs_.seq[seq::map_mask];
  // The planes' addresses taken once: the sanitizers check every access to a member.
  uint8_t* const p0 = (*planes_)[0].data();
  uint8_t* const p1 = (*planes_)[1].data();
  uint8_t* const p2 = (*planes_)[2].data();
  uint8_t* const p3 = (*planes_)[3].data();
  uint32_t latch = 0;
  uint32_t at = offset;
  for (uint8_t v : in) {
    // The read loads each byte into the latches, so outside the mask a byte keeps its own bits.
    latch =
        uint32_t{p0[at]} | uint32_t{p1[at]} << 8 | uint32_t{p2[at]} << 16 | uint32_t{p3[at]} << 24;
    const uint32_t out = (spread_bits[v & 0x0F] & mask) | (latch & ~mask);
    if (map_mask & 1) p0[at] = static_cast<uint8_t>(out);
    if (map_mask & 2) p1[at] = static_cast<uint8_t>(out >> 8);
    if (map_mask & 4) p2[at] = static_cast<uint8_t>(out >> 16);
    if (map_mask & 8) p3[at] = static_cast<uint8_t>(out >> 24);
    at += stride;
  }
  for (int k = 0; k < 4; ++k) regs_.latch[k] = static_cast<uint8_t>(latch >> (8 * k));
  planes_written_ = true;
  picture_changes_ += in.size();
}

void Vga::program_mode(uint8_t mode) {
  const ModeRegisters& m = (mode & 0x7F) == 0x12 ? mode_12h : mode_text;
  ++picture_changes_;
  regs_.seq = {};
  for (int i = 0; i < sequencer_registers; ++i) regs_.seq[i] = m.seq[i];
  regs_.seq_index = 0;
  regs_.gc = {};
  for (int i = 0; i < 9; ++i) regs_.gc[i] = m.gc[i];
  regs_.gc_index = 0;
  regs_.attr = {};
  for (int i = 0; i < 16; ++i) regs_.attr[i] = default_palette[i];
  regs_.attr[attr::mode_control] = m.mode_control;
  regs_.attr[attr::overscan] = 0x00;
  regs_.attr[attr::plane_enable] = 0x0F;
  regs_.attr[attr::pixel_pan] =
      (mode & 0x7F) == 0x12 ? 0x00 : 0x08;  // text modes pan by 8 of 9 dots
  regs_.attr[attr::colour_select] = 0x00;
  regs_.attr_index = vga::palette_address_source;
  regs_.attr_flip_flop = false;
  for (int i = 0; i < 256; ++i)
    regs_.dac[i] = i < 64 ? standard_colour(i) : std::array<uint8_t, 3>{};
  regs_.dac_write_index = 0;
  regs_.dac_read_index = 0;
  regs_.dac_component = 0;
  regs_.dac_state = 0;
  regs_.pel_mask = 0xFF;
}

void Vga::keep_start_state() {
  // The copy holds registers only and restart blanks the planes, so a picture present now could
  // not be brought back.
  if (planes_written_) throw std::logic_error("a restart point needs blank planes");
  kept_ = regs_;
}

void Vga::restart() {
  regs_ = kept_;
  // The count lies outside the kept registers and keeps growing, so a window comparing it with an
  // earlier value sees the restart.
  ++picture_changes_;
  clear_planes();
}

namespace {

// The registers as a state holds them, in its order, the display apart (read back checked):
// `bytes` takes each array, `value` each number. One list for writing and reading.
template <class Regs, class Bytes, class Value>
void each_register(Regs& r, Bytes&& bytes, Value&& value) {
  bytes(r.latch);
  bytes(r.seq);
  value(r.seq_index);
  bytes(r.gc);
  value(r.gc_index);
  bytes(r.attr);
  value(r.attr_index);
  value(r.attr_flip_flop);
  for (auto& entry : r.dac) bytes(entry);
  value(r.dac_write_index);
  value(r.dac_read_index);
  value(r.dac_component);
  value(r.dac_state);
  value(r.pel_mask);
  value(r.crtc_index);
  bytes(r.crtc);
  value(r.retrace);
}

}  // namespace

void Vga::write_state(StateWriter& out) const {
  for (const auto& p : *planes_) out.put_bytes(p);
  each_register(
      regs_, [&](const auto& array) { out.put_bytes(array); },
      [&](const auto& number) { out.put(number); });
  out.put(static_cast<uint8_t>(regs_.display));
}

void Vga::read_state(StateReader& in) {
  for (auto& p : *planes_) in.get_bytes(p);
  planes_written_ = true;
  ++picture_changes_;
  each_register(
      regs_, [&](auto& array) { in.get_bytes(array); }, [&](auto& number) { in.get(number); });
  const auto display = in.get<uint8_t>();
  if (display > static_cast<uint8_t>(Display::planar_640x480)) {
    throw StateDamaged("no such display");
  }
  regs_.display = static_cast<Display>(display);
}

void Vga::clear_planes() {
  // Nothing written since the last clear: they are blank already.
  if (!planes_written_) return;
  ++picture_changes_;
  for (auto& p : *planes_) p.fill(0);
  planes_written_ = false;
}

void Vga::render(host::Frame& frame) const {
  if (regs_.display != Display::planar_640x480 ||
      (regs_.attr_index & vga::palette_address_source) == 0) {
    frame.pixels.fill(0);
    return;
  }
  // The 16 colour indices through palette registers and DAC, resolved once per frame.
  const uint8_t mode_control = regs_.attr[attr::mode_control];
  const uint8_t colour_select = regs_.attr[attr::colour_select];
  std::array<uint32_t, 16> rgb{};
  for (int c = 0; c < 16; ++c) {
    const uint8_t pal = regs_.attr[c & regs_.attr[attr::plane_enable]];
    const int index = (mode_control & mode_control_colour_select_54) != 0
                          ? (pal & 0x0F) | ((colour_select & 0x0F) << 4)
                          : (pal & 0x3F) | ((colour_select & 0x0C) << 4);
    const auto& e = regs_.dac[index];
    rgb[c] = (six_to_eight(e[0]) << 16) | (six_to_eight(e[1]) << 8) | six_to_eight(e[2]);
  }
  uint32_t* out = frame.pixels.data();
  for (int y = 0; y < host::Frame::height; ++y) {
    for (int xb = 0; xb < host::Frame::width / 8; ++xb) {
      const size_t at = static_cast<size_t>(y) * bytes_per_row + static_cast<size_t>(xb);
      const uint8_t p0 = (*planes_)[0][at], p1 = (*planes_)[1][at], p2 = (*planes_)[2][at],
                    p3 = (*planes_)[3][at];
      for (int bit = 7; bit >= 0; --bit) {
        const int c = ((p0 >> bit) & 1) | (((p1 >> bit) & 1) << 1) | (((p2 >> bit) & 1) << 2) |
                      (((p3 >> bit) & 1) << 3);
        *out++ = rgb[c];
      }
    }
  }
}

}  // namespace velmo::platform
