#include "engine/graphics/pointer.h"

#include "engine/graphics/vga_registers.h"
#include "platform/regs.h"

namespace velmo::engine {

namespace {

using namespace vga;

constexpr int rows = 16;
constexpr int row_bytes = 80;
// From these columns on, the second and the third byte of a row would lie past the row's end.
constexpr uint16_t second_byte_limit = 632;
constexpr uint16_t third_byte_limit = 624;

// A white arrow pointing up and to the left with a black outline; bit 15 is the leftmost pixel.
constexpr uint16_t arrow_image[rows] = {0x0000, 0x4000, 0x6000, 0x7000, 0x7800, 0x7C00,
                                        0x7E00, 0x7F00, 0x7800, 0x6C00, 0x4C00, 0x0600,
                                        0x0600, 0x0300, 0x0300, 0x0000};
constexpr uint16_t arrow_mask[rows] = {0x3FFF, 0x1FFF, 0x0FFF, 0x07FF, 0x03FF, 0x01FF,
                                       0x00FF, 0x007F, 0x00FF, 0x01FF, 0x01FF, 0x30FF,
                                       0xF0FF, 0xF87F, 0xF87F, 0xFC7F};

// Page offset of the pointer's top-left byte; 16-bit arithmetic, so a pointer low enough runs
// on into the screen rows below the game area, as it did on the old machine.
uint16_t pointer_offset(const Engine& e) {
  return static_cast<uint16_t>(e.ds.word(layout::sb::origin_offset) +
                               e.ds.word(layout::sb::pointer_y) * row_bytes +
                               e.ds.word(layout::sb::pointer_x) / 8);
}

uint16_t save_at(int plane, int row, int byte) {
  return static_cast<uint16_t>(layout::pointer_save + plane * layout::pointer_save_plane + row * 3 +
                               byte);
}

// One pass of the shape through the latches: each byte read (loading the latches) and then
// written, so that the function chosen combines it with every plane.
void latch_pass(Engine& e, uint16_t shape, bool ones_enter, uint16_t offset, uint16_t x) {
  platform::Memory& memory = e.pc.memory;
  const int s = x % 8;
  const int bytes = x < third_byte_limit ? 3 : x < second_byte_limit ? 2 : 1;
  for (int r = 0; r < rows; ++r) {
    const uint32_t word = e.ds.word(static_cast<uint16_t>(shape + 2 * r));
    uint32_t v = ((ones_enter ? word * 256 + 0xFF : word * 256) >> s);
    if (ones_enter) v |= ~(0xFFFFFFu >> s) & 0xFFFFFF;
    const auto row = static_cast<uint16_t>(offset + r * row_bytes);
    for (int b = 0; b < bytes; ++b) {
      const auto at = static_cast<uint16_t>(row + b);
      memory.read8(layout::screen_page_segment, at);
      memory.write8(layout::screen_page_segment, at, static_cast<uint8_t>(v >> (16 - 8 * b)));
    }
  }
}

// The VGA registers that the pointer routines program, as the caller had them.
struct VgaState {
  uint8_t seq_index_port;
  uint8_t map_mask;
  uint8_t gc_index_port;
  uint8_t gc[9];
};
constexpr uint8_t kept_gc[] = {gc::set_reset, gc::enable_set_reset, gc::function, gc::read_map,
                               gc::mode,      gc::bit_mask};

VgaState keep_vga(platform::Pc& pc) {
  VgaState s{};
  s.seq_index_port = pc.in8(seq_index_port);
  pc.out8(seq_index_port, seq::map_mask);
  s.map_mask = pc.in8(seq_data_port);
  s.gc_index_port = pc.in8(gc_index_port);
  for (const uint8_t i : kept_gc) {
    pc.out8(gc_index_port, i);
    s.gc[i] = pc.in8(gc_data_port);
  }
  return s;
}

void restore_vga(platform::Pc& pc, const VgaState& s) {
  set_map_mask(pc, s.map_mask);
  pc.out8(seq_index_port, s.seq_index_port);
  for (const uint8_t i : kept_gc) set_gc(pc, i, s.gc[i]);
  pc.out8(gc_index_port, s.gc_index_port);
}

}  // namespace

void load_pointer_shape(Engine& e) {
  for (int r = 0; r < rows; ++r) {
    e.ds.set_word(static_cast<uint16_t>(layout::pointer_image + 2 * r), arrow_image[r]);
    e.ds.set_word(static_cast<uint16_t>(layout::pointer_mask + 2 * r), arrow_mask[r]);
  }
}

void draw_pointer(Engine& e) {
  platform::Pc& pc = e.pc;
  const uint16_t offset = pointer_offset(e);
  const uint16_t x = e.ds.word(layout::sb::pointer_x);
  set_gc(pc, gc::mode, 0);
  for (int p = 0; p < 4; ++p) {
    set_gc(pc, gc::read_map, static_cast<uint8_t>(p));
    for (int r = 0; r < rows; ++r) {
      for (int b = 0; b < 3; ++b) {
        const auto at = static_cast<uint16_t>(offset + r * row_bytes + b);
        e.ds.set_byte(save_at(p, r, b), pc.memory.read8(layout::screen_page_segment, at));
      }
    }
  }
  set_gc(pc, gc::set_reset, 0);
  set_gc(pc, gc::enable_set_reset, 0);
  set_gc(pc, gc::function, function_and);
  set_gc(pc, gc::bit_mask, 0xFF);
  latch_pass(e, layout::pointer_mask, true, offset, x);
  set_gc(pc, gc::function, function_or);
  latch_pass(e, layout::pointer_image, false, offset, x);
}

void erase_pointer(Engine& e) {
  platform::Pc& pc = e.pc;
  const uint16_t offset = pointer_offset(e);
  set_gc(pc, gc::set_reset, 0);
  set_gc(pc, gc::enable_set_reset, 0);
  set_gc(pc, gc::function, function_replace);
  set_gc(pc, gc::bit_mask, 0xFF);
  set_gc(pc, gc::mode, 0);
  for (int p = 0; p < 4; ++p) {
    set_map_mask(pc, static_cast<uint8_t>(1 << p));
    for (int r = 0; r < rows; ++r) {
      for (int b = 0; b < 3; ++b) {
        const auto at = static_cast<uint16_t>(offset + r * row_bytes + b);
        pc.memory.write8(layout::screen_page_segment, at, e.ds.byte(save_at(p, r, b)));
      }
    }
  }
  set_map_mask(pc, 0x0F);
}

void show_pointer(Engine& e) {
  const VgaState kept = keep_vga(e.pc);
  draw_pointer(e);
  restore_vga(e.pc, kept);
}

void hide_pointer(Engine& e) {
  const VgaState kept = keep_vga(e.pc);
  erase_pointer(e);
  restore_vga(e.pc, kept);
}

void move_pointer(Engine& e, uint16_t x, uint16_t y) {
  DataSegment& ds = e.ds;
  if (x == ds.word(layout::sb::pointer_x) && y == ds.word(layout::sb::pointer_y)) return;
  erase_pointer(e);
  ds.set_word(layout::sb::pointer_x, x);
  ds.set_word(layout::sb::pointer_y, y);
  draw_pointer(e);
}

uint16_t hit_test(const Engine& e, uint16_t table, uint16_t x, uint16_t y) {
  // A table must end with the end code; one without it is searched once round the segment.
  for (uint32_t searched = 0; searched < 0x10000; searched += 10) {
    const auto at = static_cast<uint16_t>(table + searched);
    auto field = [&](int i) { return e.ds.word(static_cast<uint16_t>(at + 2 * i)); };
    const uint16_t code = field(0);
    if (code == 0xFFFF) return 0xFFFF;
    if (field(1) <= x && x <= field(3) && field(2) <= y && y <= field(4)) return code;
  }
  return 0xFFFF;
}

}  // namespace velmo::engine
