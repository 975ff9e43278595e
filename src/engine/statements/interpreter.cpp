#include "engine/statements/interpreter.h"

#include <array>

#include "engine/graphics/animation.h"
#include "engine/graphics/pointer.h"
#include "engine/resources/file_loading.h"
#include "engine/services/input.h"
#include "engine/services/ticks.h"
#include "engine/statements/chaining.h"
#include "engine/statements/resume.h"
#include "engine/statements/statements.h"
#include "engine/text/text_flow.h"
#include "format/data_space.h"
#include "format/script_header.h"
#include "format/stream_bytes.h"

namespace velmo::engine {

namespace {

// The faults of run_block, out of line: the messages they build would otherwise take the
// registers and the stack of every block's loop.
[[noreturn, gnu::noinline, gnu::cold]] void too_deep(Engine& e, uint16_t position) {
  script_fault(e, position, "blocks nest more than " + std::to_string(max_nesting) + " deep");
}

[[noreturn, gnu::noinline, gnu::cold]] void no_extended_statement(Engine& e, uint16_t at,
                                                                  uint8_t s) {
  script_fault(e, at, hex_bytes({format::extended_prefix, s}) + " is no extended statement");
}

[[noreturn, gnu::noinline, gnu::cold]] void no_statement(Engine& e, uint16_t at, uint8_t b) {
  // Neutral wording: a game may well end this way on purpose.
  script_fault(e, at, "byte " + hex(b, 2) + " is no statement; the script ends here");
}

// Counts the levels of run_block; a script that nests deeper ends as a script fault.
class NestingGuard {
 public:
  NestingGuard(Engine& e, uint16_t position) : e_(e) {
    if (++e_.depth > max_nesting) too_deep(e_, position);
  }
  ~NestingGuard() { --e_.depth; }
  NestingGuard(const NestingGuard&) = delete;
  NestingGuard& operator=(const NestingGuard&) = delete;

 private:
  Engine& e_;
};

[[gnu::noinline]] void count_down_reload(Engine& e, uint16_t count) {
  e.ds.set_word(layout::sb::reload_countdown, static_cast<uint16_t>(count - 1));
  if (count == 1) load_current_script(e);
}

[[noreturn, gnu::noinline]] void turn_limit_reached(Engine& e) {
  shutdown(e, ExitStatus::limit,
           "stopped: the limit of " + std::to_string(*e.options.max_steps) + " turns was reached");
}

[[gnu::noinline]] void step_animations(Engine& e) {
  // Eleven chances to step the animations. Ticks arrive only at poll and wait points, and a
  // cel step reaches neither (it draws, it never waits or polls), so once a call finds no step
  // due, the remaining calls of this turn would find the same. With a period of 0 every call
  // steps.
  anim_service(e);
  for (int i = 0; i < 10 && anim_service(e); ++i) {
  }
}

// The rest of the wait for the release, then the block. Its record goes on from the turn's
// statement, where the turn starts again.
void hotkey_block(Engine& e, PlaceGuard& level, bool resumed) {
  for (;;) {
    e.wait_or_resume(resumed);
    const bool confirm = poll_confirm(e) != 0;
    const bool cancel = poll_cancel(e) != 0;
    if (!confirm && !cancel) break;
  }
  level.place().c = 1;
  e.ds.set_byte(layout::hotkey_busy, 0xFF);
  run_nested_block(e, level.place().b);
  e.ds.set_byte(layout::hotkey_busy, 0);
}

// A hot-key input is held and `block` is bound to it (or 0): waits for the release and runs
// the block. True when one ran.
[[gnu::noinline]] bool run_hotkey(Engine& e, uint16_t block) {
  if (block == 0) return false;
  PlaceGuard level(e.place, {PlaceKind::hotkey, e.place.turn_at, block, 0, 0});
  hotkey_block(e, level, false);
  return true;
}

void resume_hotkey(Engine& e, const Place& p) {
  PlaceGuard level(e.place, p);
  if (p.c == 0) return hotkey_block(e, level, true);
  resume_block(e);
  e.ds.set_byte(layout::hotkey_busy, 0);
}

// The hot keys are switched off, or a hot-key block runs now.
inline bool hotkeys_blocked(const Engine& e) {
  return (e.ds.byte(layout::sb::mode_flags) & format::mode_flag::hotkeys_off) ||
         e.ds.byte(layout::hotkey_busy) != 0;
}

// Runs a bound hot-key block when its input is held. True when one ran.
inline bool hotkey_check(Engine& e) {
  if (hotkeys_blocked(e)) return false;
  if (poll_confirm(e)) return run_hotkey(e, e.ds.word(layout::hotkey_block));
  if (poll_cancel(e)) return run_hotkey(e, e.ds.word(layout::hotkey_block + 2));
  return false;
}

// The housekeeping after the pointer: the animations, the deferred reload and the hot keys.
inline bool after_pointer(Engine& e) {
  // anim_due is what the first call of the animation service would test.
  if (anim_due(e)) step_animations(e);
  if (const uint16_t count = e.ds.word(layout::sb::reload_countdown); count != 0) {
    count_down_reload(e, count);
  }
  return hotkey_check(e);
}

// What runs before every statement: the pointer, then the rest. True when a hot-key block ran
// and the turn starts again.
[[gnu::noinline]] bool full_housekeeping(Engine& e) {
  track_pointer(e);
  return after_pointer(e);
}

// The rest of a quiet turn when the pointer is shown, the animations are due or the reload
// counts down: the pointer placed from the state already read, the hot keys polled in full.
[[gnu::noinline]] bool quiet_turn_with_work(Engine& e, const MouseState& m) {
  place_pointer(e, m);
  return after_pointer(e);
}

// A quiet turn with a hot-key input held: what hotkey_check does with the inputs it polled.
[[gnu::noinline]] bool quiet_hotkey(Engine& e, uint8_t keys, uint16_t buttons) {
  if (hotkeys_blocked(e)) return false;
  if ((keys & key_bit::confirm) | (buttons & 0x01)) {
    return run_hotkey(e, e.ds.word(layout::hotkey_block));
  }
  return run_hotkey(e, e.ds.word(layout::hotkey_block + 2));
}

// The same in a turn whose poll points have nothing to deliver (the host's gate) and whose
// input is quiet: the three polls would only read what stands, so it is read once (the mouse
// state `m`). The tests below only read, so their order does not show.
inline bool quiet_housekeeping(Engine& e, const MouseState& m) {
  DataSegment ds = e.ds;
  if (ds.byte(layout::pointer_visible) == 1 || anim_due(e) ||
      ds.word(layout::sb::reload_countdown) != 0) [[unlikely]] {
    return quiet_turn_with_work(e, m);
  }
  // As place_pointer stores them for a hidden pointer.
  ds.set_word(layout::sb::pointer_x, m.x);
  ds.set_word(layout::sb::pointer_y, static_cast<uint16_t>(m.y - 40));
  const uint8_t keys = ds.byte(layout::key_state);
  if ((keys & (key_bit::confirm | key_bit::cancel)) == 0 && (m.buttons & 0x03) == 0) [[likely]] {
    return false;
  }
  return quiet_hotkey(e, keys, m.buttons);
}

// The turn count and its limit, then the housekeeping. Everything a quiet turn does is
// inline; the rest is out of the loop.
inline bool housekeeping(Engine& e) {
  if (e.pc.count_turn() > e.turn_limit) turn_limit_reached(e);
  MouseState m{};
  if (!e.pc.poll_has_work() && quiet_mouse_state(e, m)) [[likely]]
    return quiet_housekeeping(e, m);
  return full_housekeeping(e);
}

uint16_t dictionary_code(const Engine& e, uint8_t b) {
  const uint16_t entry =
      static_cast<uint16_t>(e.ds.word(layout::sb::script_base) +
                            format::dictionary_entry_offset(b - format::first_dictionary_byte));
  return static_cast<uint16_t>((e.ds.byte(entry) << 8) |
                               e.ds.byte(static_cast<uint16_t>(entry + 1)));
}

[[noreturn, gnu::noinline, gnu::cold]] void not_built(Engine& e, uint16_t at,
                                                      const StatementInfo& s) {
  script_fault(e, at,
               "statement " + std::string(s.mnemonic) + " (" +
                   (s.extended ? hex_bytes({format::extended_prefix, s.code}) : hex(s.code, 2)) +
                   ") is not supported by this version of velmo");
}

// The characters of a text run from `p` to its closing byte; the position after it.
[[gnu::noinline]] uint16_t text_run_from(Engine& e, uint16_t p) {
  for (uint8_t c = e.ds.byte(p); c != format::text_run; c = e.ds.byte(p)) {
    e.spend(draw_cost::run_character);
    one_byte_character(e, c, p);
    p = static_cast<uint16_t>(p + 1);
  }
  return static_cast<uint16_t>(p + 1);
}

// The position after the two-byte character whose first byte is at `at`, as run_block reads it.
uint16_t after_wide_character(const Engine& e, uint16_t at) {
  const uint8_t b = e.ds.byte(at);
  const bool two = b < format::first_dictionary_byte ||
                   (e.ds.byte(layout::sb::mode_flags) & format::mode_flag::raw_text) != 0;
  return static_cast<uint16_t>(at + (two ? 2 : 1));
}

// The two-byte character whose lead byte stands at `at`, compact, raw or from the dictionary;
// returns the position after it.
[[gnu::noinline]] uint16_t two_byte_text(Engine& e, uint16_t at) {
  const uint8_t b = e.ds.byte(at);
  const uint8_t next = e.ds.byte(static_cast<uint16_t>(at + 1));
  const uint16_t position = after_wide_character(e, at);
  uint16_t code = 0;
  if (b < format::first_dictionary_byte) {
    code = format::compact_character(b, next);
  } else if (position == at + 2) {
    code = static_cast<uint16_t>((b << 8) | next);
  } else {
    code = dictionary_code(e, b);
  }
  two_byte_character(e, code, at);
  return position;
}

// The handler of each one-byte statement code; null for every other byte and for a statement
// not built, which the full dispatch below then sorts out.
constexpr std::array<StatementFn, 256> byte_handlers = [] {
  std::array<StatementFn, 256> out{};
  for (int b = first_statement_code; b <= last_statement_code; ++b) {
    out[static_cast<size_t>(b)] = b < first_short_extended
                                      ? statement_handlers[b - first_statement_code]
                                      : ext_statement_handlers[b - first_short_extended];
  }
  return out;
}();

// The statement is found again from its bytes here, so that a turn without a trace computes
// nothing for it. Returns the table's handler for the byte, which the loop then keeps no
// register for while the trace runs.
[[gnu::noinline, gnu::cold]] StatementFn trace_statement(Engine& e, uint16_t at) {
  const uint8_t b = e.ds.byte(at);
  const StatementInfo* s = b == format::extended_prefix
                               ? extended_statement(e.ds.byte(static_cast<uint16_t>(at + 1)))
                               : statement_for_byte(b);
  e.trace->statement(e, at, *s);
  return byte_handlers[b];
}

// A statement the table leaves to the full dispatch, or what is not one: its handler and the
// position past its code bytes; no handler when a nested block ran or text was shown, with the
// position after it.
struct Dispatched {
  StatementFn handler;
  uint16_t position;
};

// Every byte but the table's and the block ends, out of the loop.
[[gnu::noinline]] Dispatched dispatch_rest(Engine& e, uint16_t at) {
  const uint8_t b = e.ds.byte(at);
  const StatementInfo* statement = nullptr;
  StatementFn handler = nullptr;
  uint16_t position = 0;
  if (b == format::block_start) {
    {
      const PlaceGuard level(e.place, {PlaceKind::brace, at, 0, 0, 0});
      run_nested_block(e, at);
    }
    return {nullptr, skip_block(e, at)};
  }
  if (b == format::extended_prefix) {
    const uint8_t s = e.ds.byte(static_cast<uint16_t>(at + 1));
    statement = extended_statement(s);
    if (statement == nullptr) no_extended_statement(e, at, s);
    handler = ext_statement_handlers[s - first_extended_code];
    position = static_cast<uint16_t>(at + 2);
  } else if (b >= first_statement_code && b <= last_statement_code) {
    // byte_handlers holds the handler of every one built: this one is not.
    statement = statement_for_byte(b);
  } else if (b == format::text_run) {
    return {nullptr, text_run_from(e, static_cast<uint16_t>(at + 1))};
  } else if (b >= format::first_compact_lead) {
    return {nullptr, two_byte_text(e, at)};
  } else {
    no_statement(e, at, b);
  }
  if (e.trace != nullptr) [[unlikely]]
    trace_statement(e, at);
  if (handler == nullptr) not_built(e, at, *statement);
  return {handler, position};
}

// The loop of run_block, inlined into run_nested_block too: the loops of WHILE and the other
// block statements then enter it without a jump between the two.
[[gnu::always_inline]] inline BlockResult block_loop(Engine& e, uint16_t position) {
  NestingGuard guard(e, position);
  for (;;) {
    e.place.turn_at = position;
    if (housekeeping(e)) continue;
    const uint8_t b = e.ds.byte(position);
    StatementFn handler = byte_handlers[b];
    if (handler != nullptr) [[likely]] {
      if (e.trace != nullptr) [[unlikely]]
        handler = trace_statement(e, position);
      position = static_cast<uint16_t>(position + 1);
    } else if (b == format::block_end || b == format::separator) {
      return {CompletionCode::end, static_cast<uint16_t>(position + 1)};
    } else {
      const Dispatched d = dispatch_rest(e, position);
      position = d.position;
      if (d.handler == nullptr) continue;
      handler = d.handler;
    }
    const StatementResult r = handler(e, position);
    if (r.ends_block) return {r.code, r.position};
    position = r.position;
  }
}

}  // namespace

BlockResult run_block(Engine& e, uint16_t position) {
  return block_loop(e, position);
}

BlockResult resume_block(Engine& e) {
  uint16_t position = 0;
  {
    const NestingGuard guard(e, 0);
    const Place p = take_place(e);
    switch (p.kind) {
      case PlaceKind::brace: {
        {
          const PlaceGuard level(e.place, p);
          resume_block(e);
        }
        position = skip_block(e, p.a);
        break;
      }
      case PlaceKind::hotkey:
        resume_hotkey(e, p);
        position = p.a;
        break;
      case PlaceKind::narrow_character:
        resume_character(e, p);
        position = text_run_from(e, static_cast<uint16_t>(p.a + 1));
        break;
      case PlaceKind::wide_character:
        resume_character(e, p);
        position = after_wide_character(e, p.a);
        break;
      default: {
        const StatementResult r = resume_statement(e, p);
        if (r.ends_block) return {r.code, r.position};
        position = r.position;
      }
    }
  }
  return run_block(e, position);
}

BlockResult run_nested_block(Engine& e, uint16_t position) {
  return block_loop(e, static_cast<uint16_t>(position + 1));
}

void run_top_block(Engine& e, uint16_t position) {
  for (;;) {
    try {
      run_block(e, position);
      return;
    } catch (const ScriptRestart&) {
      // Every level above this one has been left; the new script starts from its beginning.
      position = first_statement(e);
    }
  }
}

uint16_t skip_block(Engine& e, uint16_t position) {
  // A script must close its blocks; a segment without the bytes that would do so is a fault
  // rather than an endless scan.
  uint32_t budget = 0x10000;
  while (e.ds.byte(position) != format::block_start) {
    position = static_cast<uint16_t>(position + 1);
    if (--budget == 0) script_fault(e, position, "no block follows");
  }
  position = static_cast<uint16_t>(position + 1);
  int depth = 1;
  budget = 0x10000;
  while (depth > 0) {
    const uint8_t b = e.ds.byte(position);
    if (b == format::block_start) ++depth;
    if (b == format::block_end) --depth;
    position = static_cast<uint16_t>(position + 1);
    if (--budget == 0 && depth > 0) script_fault(e, position, "a block has no end");
  }
  return position;
}

}  // namespace velmo::engine
