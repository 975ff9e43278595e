// MUSIC: the script's one way to the resident music driver, INT D0h with the function in AL and
// a parameter in BX, or a far pointer into the music bank (ES:BX for function 0, DS:BX for
// function 4).
#include "engine/statements/arguments.h"
#include "engine/statements/statements.h"

namespace velmo::engine {

namespace {

void call_driver(Engine& e, uint8_t function, uint16_t bx, uint16_t es, uint16_t ds) {
  platform::Regs r;
  r.ax = function;
  r.bx = bx;
  r.es = es;
  r.ds = ds;
  e.pc.int86(0xD0, r);
}

}  // namespace

StatementResult stmt_music(Engine& e, uint16_t position) {
  const ArgsRead a = read_args(e, position);
  const uint16_t sub = arg_value(e, 0);
  const uint16_t value = arg_value(e, 1);
  const uint16_t bank = e.ds.word(layout::page_table_entry(2));
  switch (sub) {
    case 1:
      call_driver(e, 3, 1, 0, layout::data_segment);
      break;
    case 2:
      call_driver(e, 2, 0, 0, layout::data_segment);
      break;
    case 3: {
      // Song `value` of the table at t: its data lie at t plus the word at t + 1 + 2 x value,
      // all offsets taken within the bank's 64 KiB window.
      const uint16_t t = e.ds.word(layout::sb::song_table_offset);
      const auto entry = static_cast<uint16_t>(t + 1 + 2 * value);
      const auto song = static_cast<uint16_t>(t + e.memory().read16(bank, entry));
      call_driver(e, 4, song, layout::data_segment, bank);
      break;
    }
    case 4:
      call_driver(e, 3, value, 0, layout::data_segment);
      break;
    case 5:
      call_driver(e, 6, value, 0, layout::data_segment);
      break;
    default:
      call_driver(e, 0, e.ds.word(layout::sb::music_data_offset), bank, layout::data_segment);
      break;
  }
  return StatementResult::next(a.position);
}

}  // namespace velmo::engine
