// LOAD_DATA and SET_ARCHIVE: a named file into any bank of the data space, and the choice of the
// archives the two reader slots hold.
#include "engine/resources/archive.h"
#include "engine/resources/file_loading.h"
#include "engine/statements/arguments.h"
#include "engine/statements/file_name.h"
#include "engine/statements/statements.h"

namespace velmo::engine {

StatementResult stmt_load_data(Engine& e, uint16_t position) {
  const ArgsRead a = read_args(e, position);
  take_file_name(e, layout::file_name_buffer);
  // 0 and 1 are banks 0 and 1; every other value is the music bank, which only this statement
  // reaches.
  const uint16_t bank = e.ds.word(layout::sb::bank_select);
  const int entry = bank == 0 ? 0 : (bank == 1 ? 1 : 2);
  const uint16_t segment = e.ds.word(layout::page_table_entry(entry));
  const uint16_t offset = arg_value(e, 1);
  load_named(e, {layout::file_name_buffer, layout::data_segment}, {offset, segment},
             0x10000u - offset);
  return StatementResult::next(a.position);
}

StatementResult stmt_set_archive(Engine& e, uint16_t position) {
  const ArgsRead a = read_args(e, position);
  const uint16_t slot = arg_value(e, 0);
  // Any other slot would store its number over the state block's next field.
  if (slot >= archive_slot_count) {
    e.warn(position,
           "SET_ARCHIVE slot " + std::to_string(slot) + " is not 0 or 1; nothing changes");
    return StatementResult::next(a.position);
  }
  e.ds.set_byte(static_cast<uint16_t>(layout::sb::slot_archive + slot),
                static_cast<uint8_t>(arg_value(e, 1)));
  archive_open(e, 0, e.ds.byte(layout::sb::slot_archive));
  archive_open(e, 1, e.ds.byte(static_cast<uint16_t>(layout::sb::slot_archive + 1)));
  return StatementResult::next(a.position);
}

}  // namespace velmo::engine
