#include "engine/statements/menu.h"

#include <algorithm>

#include "engine/graphics/animation.h"
#include "engine/script/expression.h"
#include "engine/services/input.h"
#include "engine/services/ticks.h"
#include "engine/statements/arguments.h"
#include "engine/statements/interpreter.h"
#include "engine/statements/resume.h"
#include "engine/statements/statements.h"
#include "format/stream_bytes.h"

namespace velmo::engine {

namespace {

uint16_t proc_entry(int n) {
  return static_cast<uint16_t>(layout::proc_table + 2 * n);
}

// An entry that was never defined runs nothing, as CALLPROC treats it; the completion code of a
// procedure is dropped.
void run_proc(Engine& e, int n) {
  const uint16_t block = e.ds.word(proc_entry(n));
  if (block != 0) run_nested_block(e, block);
}

// Calls `shown(item, ordinal)` for each item up to the end of the list, while it returns true.
// Every item takes at least one byte, so a walk of more items than the segment has bytes has
// gone round it without meeting an end.
template <typename Fn>
void walk_items(Engine& e, Fn shown) {
  uint16_t position = e.ds.word(proc_entry(menu_proc::list));
  for (uint32_t ordinal = 1;; ++ordinal) {
    if (ordinal > 0x10000) script_fault(e, position, "the menu item list has no end");
    const MenuItem item = next_item(e, position);
    if (item.status == end_of_list) return;
    position = item.position;
    if (item.status != 0 && !shown(item, static_cast<uint16_t>(ordinal))) return;
  }
}

// Polls one input until it is released; every poll is one iteration of a wait loop. Only the
// wait after right keeps the animations going.
void wait_for_release(Engine& e, uint16_t query, bool resumed) {
  const bool idle = query == static_cast<uint8_t>(InputQuery::right);
  for (;;) {
    e.wait_or_resume(resumed);
    if (idle) anim_service(e);
    if (poll_input(e, static_cast<uint8_t>(query)) == 0) return;
  }
}

// After input `i`'s procedure: the wait for its release, unless the procedure asked for
// repeats (it may have changed the mask).
void after_input(Engine& e, PlaceGuard& level, uint16_t i) {
  if ((e.ds.byte(layout::sb::event_mask) & event_bit::repeat) != 0) return;
  level.place().b = menu_phase::release;
  wait_for_release(e, i, false);
}

// The first enabled input that is held runs its procedure; only one a pass.
void handle_inputs(Engine& e, PlaceGuard& level) {
  const uint8_t mask = e.ds.byte(layout::sb::event_mask);
  for (int i = 0; i < input_count; ++i) {
    const auto query = static_cast<uint8_t>(i);
    if ((mask & (event_bit::first_input << i)) == 0 || poll_input(e, query) == 0) continue;
    level.place().b = menu_phase::input;
    level.place().c = query;
    run_proc(e, menu_proc::first_input + i);
    after_input(e, level, query);
    return;
  }
}

// The rest of a pass after its wait point, then the passes until the menu ends.
void menu_passes(Engine& e, PlaceGuard& level, bool resumed) {
  for (;;) {
    if (!resumed) {
      level.place().b = menu_phase::waiting;
      e.wait_point();
    }
    resumed = false;
    anim_service(e);
    if (e.ds.word(layout::sb::menu_running) == 0) return;
    level.place().b = menu_phase::each_pass;
    run_proc(e, menu_proc::each_pass);
    handle_inputs(e, level);
  }
}

// However the loop is left (a procedure that chains to another script unwinds it), the menu
// observer hears of its end.
class MenuReport {
 public:
  explicit MenuReport(Engine& engine) : e_(engine) {
    if (e_.menus != nullptr) e_.menus->menu_started(e_);
  }
  MenuReport(const MenuReport&) = delete;
  MenuReport& operator=(const MenuReport&) = delete;
  MenuReport(MenuReport&&) = delete;
  MenuReport& operator=(MenuReport&&) = delete;
  ~MenuReport() {
    if (e_.menus != nullptr) e_.menus->menu_ended(e_);
  }

 private:
  Engine& e_;
};

// A block gives its own offset; a number n the offset held in procedure entry n. Without an
// argument, or with a number past the procedure table, the list stays as it was.
void set_menu_list(Engine& e, const ArgsRead& a) {
  if (a.count == 0) return;
  uint16_t list = arg_value(e, 0);
  if (arg_kind(e, 0) != ArgKind::block) {
    if (list >= layout::proc_count) return;
    list = e.ds.word(proc_entry(list));
  }
  e.ds.set_word(proc_entry(menu_proc::list), list);
}

}  // namespace

MenuItem next_item(Engine& e, uint16_t position) {
  if (e.ds.byte(position) == format::block_end) return {end_of_list, 0, position};
  position = static_cast<uint16_t>(position + 1);
  uint8_t status = 1;
  if (e.ds.byte(position) == format::item_condition_mark) {
    const Evaluated condition = eval_expr(e, static_cast<uint16_t>(position + 1));
    status = static_cast<uint8_t>(condition.value);
    position = condition.position;
  }
  const uint16_t text = position;
  uint32_t budget = 0x10000;
  for (uint8_t b = e.ds.byte(position); b != format::block_end && b != format::separator;
       b = e.ds.byte(position)) {
    if (--budget == 0) script_fault(e, text, "a menu item has no end");
    position = static_cast<uint16_t>(position + 1);
  }
  return {status, text, position};
}

uint16_t count_menu_items(Engine& e) {
  uint16_t count = 0;
  walk_items(e, [&count](const MenuItem&, uint16_t) {
    ++count;
    return true;
  });
  return count;
}

void fill_menu_slots(Engine& e) {
  const uint16_t slots = e.ds.word(layout::sb::menu_slots);
  const uint16_t table = e.ds.word(layout::sb::menu_table);
  // Clearing more than the segment would only clear it again.
  const uint32_t clear = std::min<uint32_t>(uint32_t{slots} * 4, 0x10000);
  for (uint32_t i = 0; i < clear; ++i) e.ds.set_byte(static_cast<uint16_t>(table + i), 0);
  // With no slot free there is nothing to fill (counting down from 0 would fill 256).
  uint8_t free = static_cast<uint8_t>(slots);
  if (free == 0) return;
  auto skip = static_cast<uint8_t>(e.ds.word(layout::sb::menu_skip));
  uint16_t slot = table;
  walk_items(e, [&](const MenuItem& item, uint16_t ordinal) {
    if (skip > 0) {
      --skip;
      return true;
    }
    e.ds.set_word(slot, item.text);
    e.ds.set_word(static_cast<uint16_t>(slot + 2), ordinal);
    slot = static_cast<uint16_t>(slot + 4);
    return --free != 0;
  });
}

StatementResult stmt_menu_loop(Engine& e, uint16_t position) {
  // The procedures read arguments of their own: take what this statement needs first.
  const ArgsRead a = read_args(e, position);
  set_menu_list(e, a);
  e.ds.set_word(layout::sb::menu_running, 1);
  const MenuReport report(e);
  PlaceGuard level(e.place, {PlaceKind::menu, a.position, menu_phase::on_entry, 0, 0});
  run_proc(e, menu_proc::on_entry);
  menu_passes(e, level, false);
  return StatementResult::next(a.position);
}

// A loaded observer hears of the menu as one that starts.
StatementResult resume_menu(Engine& e, const Place& p) {
  if (p.c >= input_count) script_fault(e, 0, "the snapshot's menu waits on no such input");
  const MenuReport report(e);
  PlaceGuard level(e.place, p);
  switch (p.b) {
    case menu_phase::on_entry:
      resume_block(e);
      menu_passes(e, level, false);
      break;
    case menu_phase::waiting:
      e.resume_point();
      menu_passes(e, level, true);
      break;
    case menu_phase::each_pass:
      resume_block(e);
      handle_inputs(e, level);
      menu_passes(e, level, false);
      break;
    case menu_phase::input:
      resume_block(e);
      after_input(e, level, p.c);
      menu_passes(e, level, false);
      break;
    case menu_phase::release:
      wait_for_release(e, p.c, true);
      menu_passes(e, level, false);
      break;
    default:
      script_fault(e, 0, "the snapshot's menu stands in no such phase");
  }
  return StatementResult::next(p.a);
}

// 1 counts the shown items; any other value, or none, fills the slots.
StatementResult stmt_menu_items(Engine& e, uint16_t position) {
  const ArgsRead a = read_args(e, position);
  if (a.count != 0 && a.first_value == 1) {
    e.ds.set_word(layout::sb::menu_count, count_menu_items(e));
  } else {
    fill_menu_slots(e);
  }
  return StatementResult::next(a.position);
}

}  // namespace velmo::engine
