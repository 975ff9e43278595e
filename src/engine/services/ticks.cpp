#include "engine/services/ticks.h"

#include "engine/services/input.h"

namespace velmo::engine {

using platform::Regs;

namespace {

// Counters are two words; the low word is written first, so a tick between the two writes of a
// reset leaves 1, which is right.
inline void increment(Engine& e, uint16_t counter) {
  const uint16_t low = static_cast<uint16_t>(e.ds.word(counter) + 1);
  e.ds.set_word(counter, low);
  if (low == 0) {
    const uint16_t high_at = static_cast<uint16_t>(counter + 2);
    e.ds.set_word(high_at, static_cast<uint16_t>(e.ds.word(high_at) + 1));
  }
}

void tick_handler(void* context, Regs&) {
  Engine& e = *static_cast<Engine*>(context);
  e.pc.sti();
  increment(e, layout::tick_a);
  increment(e, layout::tick_b);
}

void get_vector(Engine& e, uint8_t n, uint16_t save_at) {
  Regs r;
  r.ax = static_cast<uint16_t>(0x3500 | n);
  e.pc.int86(0x21, r);
  e.ds.set_word(save_at, r.bx);
  e.ds.set_word(static_cast<uint16_t>(save_at + 2), r.es);
}

void set_vector(Engine& e, uint8_t n, uint16_t segment, uint16_t offset) {
  Regs r;
  r.ax = static_cast<uint16_t>(0x2500 | n);
  r.ds = segment;
  r.dx = offset;
  e.pc.int86(0x21, r);
}

void restore_vector(Engine& e, uint8_t n, uint16_t saved_at) {
  set_vector(e, n, e.ds.word(static_cast<uint16_t>(saved_at + 2)), e.ds.word(saved_at));
}

}  // namespace

void install_tick_routine(Engine& e) {
  e.pc.interrupts.install_routine(tick_handler_entry, tick_handler, &e);
}

uint32_t read_tick_a(const Engine& e) {
  return e.ds.dword(layout::tick_a);
}
uint32_t read_tick_b(const Engine& e) {
  return e.ds.dword(layout::tick_b);
}

void hook_interrupts(Engine& e) {
  e.pc.cli();
  get_vector(e, 0xD1, layout::saved_intd1);
  get_vector(e, 0x09, layout::saved_int09);
  set_vector(e, 0xD1, tick_handler_entry.segment, tick_handler_entry.offset);
  set_vector(e, 0x09, kbd_handler_entry.segment, kbd_handler_entry.offset);
  e.pc.sti();
}

void unhook_interrupts(Engine& e) {
  e.pc.cli();
  restore_vector(e, 0xD1, layout::saved_intd1);
  restore_vector(e, 0x09, layout::saved_int09);
  e.pc.sti();
}

}  // namespace velmo::engine
