#include "engine/graphics/animation.h"

#include <cstddef>
#include <utility>

#include "engine/graphics/cels.h"
#include "engine/graphics/palette.h"
#include "engine/services/ticks.h"
#include "format/cel_program.h"

namespace velmo::engine {

namespace {

using format::CelCommand;

// A slot's fields, read in full before a step and written back after it.
struct AnimSlot {
  uint8_t state = 0;
  // Steps still to be skipped before the next command is read.
  uint8_t delay = 0;
  uint16_t start = 0;
  uint16_t pc = 0;
  uint16_t loop_a = 0;
  uint16_t loop_b = 0;
  uint8_t count_a = 0;
  uint8_t count_b = 0;
  uint16_t offset0 = 0;
  uint16_t offset1 = 0;
};

uint16_t field(int slot, uint16_t f) {
  return static_cast<uint16_t>(anim_slot(slot) + f);
}

AnimSlot load_slot(const Engine& e, int slot) {
  AnimSlot s;
  s.state = e.ds.byte(field(slot, anim_field::state));
  s.delay = e.ds.byte(field(slot, anim_field::delay));
  s.start = e.ds.word(field(slot, anim_field::start));
  s.pc = e.ds.word(field(slot, anim_field::pc));
  s.loop_a = e.ds.word(field(slot, anim_field::loop_a));
  s.loop_b = e.ds.word(field(slot, anim_field::loop_b));
  s.count_a = e.ds.byte(field(slot, anim_field::count_a));
  s.count_b = e.ds.byte(field(slot, anim_field::count_b));
  s.offset0 = e.ds.word(field(slot, anim_field::offset0));
  s.offset1 = e.ds.word(field(slot, anim_field::offset1));
  return s;
}

// The state bytes of every slot ORed together: idle is 0, so 0 means no slot runs. Written out
// slot by slot whatever the optimiser does, as most waits run no slot and ask on every tick.
template <std::size_t... slot>
uint8_t any_state(const Engine& e, std::index_sequence<slot...>) {
  static_assert(layout::anim_slots + sizeof...(slot) * layout::anim_slot_size <= 0x10000);
  const uint8_t* slots = e.ds.data() + layout::anim_slots + anim_field::state;
  return static_cast<uint8_t>((slots[slot * layout::anim_slot_size] | ...));
}

// Out of line, so that the service's test of the slots needs no frame of its own.
[[gnu::noinline]] void step_every_slot(Engine& e) {
  for (int slot = 0; slot < layout::anim_slot_count; ++slot) anim_step(e, slot);
}

void store_slot(Engine& e, int slot, const AnimSlot& s) {
  e.ds.set_byte(field(slot, anim_field::state), s.state);
  e.ds.set_byte(field(slot, anim_field::delay), s.delay);
  e.ds.set_word(field(slot, anim_field::start), s.start);
  e.ds.set_word(field(slot, anim_field::pc), s.pc);
  e.ds.set_word(field(slot, anim_field::loop_a), s.loop_a);
  e.ds.set_word(field(slot, anim_field::loop_b), s.loop_b);
  e.ds.set_byte(field(slot, anim_field::count_a), s.count_a);
  e.ds.set_byte(field(slot, anim_field::count_b), s.count_b);
  e.ds.set_word(field(slot, anim_field::offset0), s.offset0);
  e.ds.set_word(field(slot, anim_field::offset1), s.offset1);
}

// Runs commands from s.pc until one ends the step, drawing every cel on the way.
void run_step(Engine& e, AnimSlot& s) {
  // Only cels keep the loop going; the other commands return, the loop commands included. s.pc is
  // 16 bits wide and wraps within the segment.
  for (;;) {
    const uint8_t b = e.ds.byte(s.pc++);
    const auto operand = [&] { return e.ds.byte(s.pc++); };
    switch (b) {
      case static_cast<uint8_t>(CelCommand::yield):
        // s.pc is already behind the YIELD, so a running slot goes on from there at its next step.
        // A stopping slot ends here, with the cels before the YIELD drawn.
        if (s.state == anim_state::stopping) s.state = anim_state::idle;
        return;
      case static_cast<uint8_t>(CelCommand::delay):
        // With an operand of 3, the next three calls of anim_step only count down and the fourth
        // runs the command behind the operand.
        s.delay = operand();
        return;
      case static_cast<uint8_t>(CelCommand::restart):
        s.pc = s.start;
        return;
      case static_cast<uint8_t>(CelCommand::end):
      case format::cel_end_alt:
        s.state = anim_state::idle;
        return;
      case static_cast<uint8_t>(CelCommand::loop_a):
        // The operand must be read first, so that loop_a marks the start of the body. A count of 3
        // runs the body three times; a count of 0 wraps to 255 at the first NEXT and gives 256
        // passes. Loops A and B have separate fields, so one can nest in the other, but not in
        // itself.
        s.count_a = operand();
        s.loop_a = s.pc;
        return;
      case static_cast<uint8_t>(CelCommand::next_a):
        if (--s.count_a != 0) s.pc = s.loop_a;
        return;
      case static_cast<uint8_t>(CelCommand::loop_b):
        s.count_b = operand();
        s.loop_b = s.pc;
        return;
      case static_cast<uint8_t>(CelCommand::next_b):
        if (--s.count_b != 0) s.pc = s.loop_b;
        return;
      default:
        // A program of cels alone would never end its step: each cel counts as work, so the
        // drawing limit of a bounded run still ends it.
        e.spend(1);
        draw_cel(e, format::cel_drawn_descriptor(b), CelOffsets{s.offset0, s.offset1});
        break;
    }
  }
}

// PLAY: the slot's own step each tick, then the service for every slot. Returns when the
// program ends. A period of 0 never waits: those rounds count as busy turns, so time still
// passes and the host can end the run.
bool before_period(const Engine& e) {
  return e.ds.word(layout::tick_b) < e.ds.word(layout::anim_period);
}

// The rounds of PLAY; a load comes back into a round's wait.
void play_rounds(Engine& e, int slot, bool resumed) {
  if (resumed) {
    e.resume_point();
    while (before_period(e)) e.wait_point();
    anim_step(e, slot);
    anim_service(e);
    reset_tick_b(e);
  }
  while (e.ds.byte(field(slot, anim_field::state)) != anim_state::idle) {
    if (before_period(e)) {
      do {
        e.wait_point();
      } while (before_period(e));
    } else {
      e.pc.count_turn();
      e.poll_point();
    }
    anim_step(e, slot);
    anim_service(e);
    reset_tick_b(e);
  }
}

void play(Engine& e, int slot) {
  AnimSlot s = load_slot(e, slot);
  s.state = anim_state::running;
  s.pc = s.start;
  store_slot(e, slot, s);
  const PlaceGuard level(e.place, {PlaceKind::play, static_cast<uint16_t>(slot), 0, 0, 0});
  play_rounds(e, slot, false);
}

void define(Engine& e, int slot, uint16_t program) {
  const uint16_t base = e.ds.word(layout::sb::anim_base);
  // The first byte of the animation data is the number of programs; a number outside it leaves the
  // slot as it was.
  if (program >= e.ds.byte(base)) return;
  AnimSlot s = load_slot(e, slot);
  // The table holds offsets relative to the base. With the base at 0x8000, program 2 uses the word
  // 4 bytes into the table, and a value of 0x0120 there gives a start of 0x8120.
  s.start = static_cast<uint16_t>(
      base + e.ds.word(static_cast<uint16_t>(base + format::anim_program_offsets + 2 * program)));
  s.pc = s.start;
  s.state = anim_state::idle;
  s.delay = 0;
  s.count_a = 0;
  s.count_b = 0;
  s.offset0 = 0;
  s.offset1 = 0;
  store_slot(e, slot, s);
}

void start(Engine& e, int slot) {
  // Only the state and pc change. A delay left from an earlier run is still counted down before
  // the first command.
  e.ds.set_byte(field(slot, anim_field::state), anim_state::running);
  e.ds.set_word(field(slot, anim_field::pc), e.ds.word(field(slot, anim_field::start)));
}

void stop_at_yield(Engine& e, int slot) {
  // An idle slot must stay idle: anim_step skips only that state, so marking it as stopping would
  // make it run on to its next YIELD.
  if (e.ds.byte(field(slot, anim_field::state)) != anim_state::idle) {
    e.ds.set_byte(field(slot, anim_field::state), anim_state::stopping);
  }
}

}  // namespace

void anim_control(Engine& e, uint16_t command, uint16_t slot_number, uint16_t a, uint16_t b) {
  const auto c = static_cast<AnimCommand>(command);
  if (c == AnimCommand::stop_all_at_yield) {
    // Slots 0, 8 and 9 are left running.
    for (int slot = 1; slot <= 7; ++slot) stop_at_yield(e, slot);
    return;
  }
  // Both commands for the whole table come before the range check, since they ignore the slot
  // number.
  if (c == AnimCommand::reset_all) {
    anim_reset_all(e);
    return;
  }
  if (slot_number >= layout::anim_slot_count) return;
  const int slot = slot_number;
  switch (c) {
    case AnimCommand::define:
      define(e, slot, a);
      break;
    case AnimCommand::start:
      start(e, slot);
      break;
    case AnimCommand::stop_at_yield:
      stop_at_yield(e, slot);
      break;
    case AnimCommand::stop:
      // Takes effect at once, without waiting for a YIELD. The slot keeps its pc, but START
      // rewinds it.
      e.ds.set_byte(field(slot, anim_field::state), anim_state::idle);
      break;
    case AnimCommand::play:
      play(e, slot);
      break;
    case AnimCommand::offsets:
      // A running program picks these up at its next step, when the slot is loaded again.
      e.ds.set_word(field(slot, anim_field::offset0), a);
      e.ds.set_word(field(slot, anim_field::offset1), b);
      break;
    default:
      break;
  }
}

void anim_reset_all(Engine& e) {
  for (int slot = 0; slot < layout::anim_slot_count; ++slot) {
    e.ds.set_byte(field(slot, anim_field::state), anim_state::idle);
    // pc, delay and offsets stay as they were; a later START copies this start into pc.
    e.ds.set_word(field(slot, anim_field::start), layout::empty_program);
  }
}

void anim_start(Engine& e, uint16_t n) {
  if (n >= layout::anim_slot_count) return;
  // Table and palette entries are words, hence the factor 2. With the initial table, n = 2 reads
  // 0x06F5.
  const uint16_t colour = e.ds.word(static_cast<uint16_t>(layout::sb::anim_colour_table + 2 * n));
  constexpr uint16_t entry8 = 2 * 8;
  e.ds.set_word(static_cast<uint16_t>(layout::sb::palette + entry8), colour);
  e.ds.set_word(static_cast<uint16_t>(layout::shown_palette + entry8), colour);
  show_palette(e);
  start(e, n);
}

void wait_ticks(Engine& e, uint16_t n) {
  if (n == 0) return;
  const uint16_t t = static_cast<uint16_t>(n / 4 + 1);
  reset_tick_a(e);
  const PlaceGuard level(e.place, {PlaceKind::ticks, t, 0, 0, 0});
  do {
    e.wait_point();
    anim_service(e);
  } while (e.ds.word(layout::tick_a) < t);
}

void resume_wait_ticks(Engine& e, const Place& p) {
  const PlaceGuard level(e.place, p);
  e.resume_point();
  anim_service(e);
  while (e.ds.word(layout::tick_a) < p.a) {
    e.wait_point();
    anim_service(e);
  }
}

void resume_play(Engine& e, const Place& p) {
  if (p.a >= layout::anim_slot_count) script_fault(e, 0, "the snapshot plays no such slot");
  const PlaceGuard level(e.place, p);
  play_rounds(e, p.a, true);
}

bool anim_service(Engine& e) {
  if (!anim_due(e)) return false;
  // Most waits run no slot: the state bytes, idle being 0, are looked at together first.
  static_assert(anim_state::idle == 0);
  if (any_state(e, std::make_index_sequence<layout::anim_slot_count>()) != 0) step_every_slot(e);
  reset_tick_b(e);
  return true;
}

void anim_step(Engine& e, int slot) {
  if (e.ds.byte(field(slot, anim_field::state)) == anim_state::idle) return;
  // Steps count as work too: PLAY with a period of 0 steps without waiting.
  e.spend(1);
  AnimSlot s = load_slot(e, slot);
  if (s.delay != 0) {
    // Nothing else has changed, so the one byte is enough.
    e.ds.set_byte(field(slot, anim_field::delay), static_cast<uint8_t>(s.delay - 1));
    return;
  }
  run_step(e, s);
  // Writes back all the fields, so a change made to the slot's bytes in the segment during
  // run_step would be lost.
  store_slot(e, slot, s);
}

}  // namespace velmo::engine
