#include "engine/resources/saves.h"

#include <array>
#include <optional>
#include <string>

#include "engine/graphics/pages.h"
#include "engine/graphics/pointer.h"
#include "engine/resources/archive.h"
#include "engine/resources/dos_calls.h"
#include "engine/resources/file_loading.h"

namespace velmo::engine {

using platform::FarPtr;
using platform::Regs;

namespace {

constexpr uint16_t slot_character = layout::save_slot_name + 4;
constexpr uint16_t name_length = 5;  // "flag" and the slot character
constexpr uint16_t block_bytes = layout::state_block_size;
FarPtr slot_name() {
  return {layout::save_slot_name, layout::data_segment};
}

std::string slot_text(const Engine& e) {
  return read_string(e, layout::save_slot_name, name_length);
}

bool is_letter_or_digit(uint8_t c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Seeks `handle` to `position` from the start.
void seek_to(Engine& e, uint16_t handle, uint32_t position) {
  dos::seek(e, handle, position);
}

// True when all `count` bytes at `from` were written.
bool write_all(Engine& e, uint16_t handle, FarPtr from, uint16_t count) {
  const Regs write = dos::write(e, handle, from, count);
  return !write.carry && write.ax == count;
}

// What the old slot file holds after its block goes on behind the new block, as an overwrite
// in place would have left it.
bool copy_tail(Engine& e, uint16_t from, uint16_t to) {
  seek_to(e, from, block_bytes);
  const FarPtr buffer{0, layout::save_copy_segment};
  for (;;) {
    const Regs read = dos::read(e, from, buffer, layout::save_copy_size);
    if (read.carry) return false;
    if (read.ax == 0) return true;
    if (!write_all(e, to, buffer, read.ax)) return false;
  }
}

// The DOS error as the engine sees it, and what the host said of it.
std::string dos_failure(const Engine& e, uint16_t code) {
  const std::string& why = e.pc.dos.host_failure();
  return "DOS error " + std::to_string(code) + (why.empty() ? "" : ": " + why);
}

void remove_file(Engine& e, uint16_t name) {
  Regs remove;
  remove.ax = 0x4100;
  remove.ds = layout::data_segment;
  remove.dx = name;
  dos::call(e, remove);
}

void save_block(Engine& e, uint16_t at) {
  const std::string name = slot_text(e);
  auto failed = [&](const std::string& why) {
    e.warn(at, "the game is not saved in " + name + ": " + why);
  };
  const Regs open = dos::open(e, slot_name());
  // A slot file that is not there yet is made; one that is there but cannot be read is left
  // as it is rather than replaced without its tail.
  if (open.carry && open.ax != platform::dos_error::file_not_found) {
    return failed("the slot file cannot be read (" + dos_failure(e, open.ax) + ")");
  }
  const bool had_old = !open.carry;
  const uint16_t old_handle = open.ax;

  // "flagN.tmp", beside the slot file (the DOS layer keeps the two in one directory).
  static constexpr char suffix[] = ".tmp";  // with its terminating zero
  static_assert(name_length + sizeof suffix == layout::save_temp_name_size);
  e.ds.copy(layout::save_temp_name, layout::save_slot_name, name_length);
  for (size_t i = 0; i < sizeof suffix; ++i) {
    e.ds.set_byte(static_cast<uint16_t>(layout::save_temp_name + name_length + i),
                  static_cast<uint8_t>(suffix[i]));
  }
  // A temporary file left by a save that was cut short goes first; the new one is made only
  // where nothing stands (5Bh), so that a link put in its place can lead the save nowhere.
  remove_file(e, layout::save_temp_name);
  Regs create;
  create.ax = 0x5B00;
  create.cx = 0;
  create.ds = layout::data_segment;
  create.dx = layout::save_temp_name;
  create = dos::call(e, create);
  if (create.carry) {
    const std::string why = dos_failure(e, create.ax);
    if (had_old) dos::close(e, old_handle);
    return failed("the temporary file cannot be made (" + why + ")");
  }
  const uint16_t temp = create.ax;
  bool written = write_all(e, temp, {layout::state_block, layout::data_segment}, block_bytes);
  if (written && had_old) written = copy_tail(e, old_handle, temp);
  const std::string why = e.pc.dos.host_failure();
  dos::close(e, temp);
  if (had_old) dos::close(e, old_handle);
  if (!written) {
    remove_file(e, layout::save_temp_name);
    return failed("writing failed (" + (why.empty() ? std::string("is the disk full?") : why) +
                  ")");
  }

  Regs rename;
  rename.ax = 0x5600;
  rename.ds = layout::data_segment;
  rename.dx = layout::save_temp_name;
  rename.es = layout::data_segment;
  rename.di = layout::save_slot_name;
  rename = dos::call(e, rename);
  if (rename.carry) {
    const std::string failure = dos_failure(e, rename.ax);
    remove_file(e, layout::save_temp_name);
    failed("the slot file cannot be replaced (" + failure + ")");
  }
}

// Opens the slot file and records its size in loaded_size. None, with a message, when the
// file does not exist; every other failure, and a file shorter than the block, is the fatal
// file error.
std::optional<uint16_t> open_slot_file(Engine& e, uint16_t at) {
  const Regs open = dos::open(e, slot_name());
  if (open.carry) {
    if (open.ax == platform::dos_error::file_not_found) {
      e.warn(at, "there is no saved game in " + slot_text(e) + ": nothing is loaded");
      return std::nullopt;
    }
    file_fatal(e, slot_name(), "it cannot be opened (" + dos_failure(e, open.ax) + ")");
  }
  const uint16_t handle = open.ax;
  const Regs end = dos::seek_end(e, handle);
  const uint32_t size = dos::size_of(end);
  // Recorded before the read, which then brings the saved value.
  e.ds.set_word(layout::sb::loaded_size, end.ax);
  if (size < block_bytes) {
    dos::close(e, handle);
    file_fatal(e, slot_name(),
               "the file is " + std::to_string(size) + " bytes long; a saved game holds " +
                   std::to_string(block_bytes));
  }
  return handle;
}

// Reads the open slot file over the block and closes it.
void read_block(Engine& e, uint16_t handle) {
  seek_to(e, handle, 0);
  // Never more than the block, whatever follows it in the file.
  const Regs read = dos::read(e, handle, {layout::state_block, layout::data_segment}, block_bytes);
  dos::close(e, handle);
  if (read.carry || read.ax != block_bytes) file_fatal(e, slot_name(), "reading failed");
}

// Reads the block, keeping the script's own bits of mode_flags, and gives the page table this
// run's buffers again. False when there is no saved game in the slot.
bool load_block(Engine& e, uint16_t at) {
  const uint8_t own = e.ds.byte(layout::sb::mode_flags) & format::mode_flag::script_own;
  const std::optional<uint16_t> handle = open_slot_file(e, at);
  if (!handle) return false;
  // The block brings the pointer's position but not the screen bytes under the arrow: a shown
  // pointer is lifted from where it is and put down again where the block places it.
  const bool pointer_shown = e.ds.byte(layout::pointer_visible) == 1;
  if (pointer_shown) hide_pointer(e);
  read_block(e, *handle);
  const uint8_t loaded = e.ds.byte(layout::sb::mode_flags);
  e.ds.set_byte(layout::sb::mode_flags,
                static_cast<uint8_t>((loaded & ~format::mode_flag::script_own) | own));
  fill_page_table(e);
  if (pointer_shown) show_pointer(e);
  return true;
}

}  // namespace

void set_save_slot(Engine& e, uint16_t slot) {
  e.ds.set_byte(slot_character, static_cast<uint8_t>(0x30 + (slot & 0xFF)));
}

bool save_or_load(Engine& e, uint16_t command, uint16_t slot, uint16_t position) {
  set_save_slot(e, slot);
  const uint8_t c = e.ds.byte(slot_character);
  // Other characters would make names such as "flag/" or "flag.".
  if (!is_letter_or_digit(c)) {
    e.warn(position, "slot " + std::to_string(slot) + " gives the file name character " +
                         hex(c, 2) + ", not a letter or digit: nothing is saved or loaded");
    return false;
  }

  if (command == save_command::save) {
    save_block(e, position);
  } else if (command == save_command::load_keeping_script) {
    std::array<uint8_t, layout::cmd_word_size> name{};
    for (size_t i = 0; i < name.size(); ++i) {
      name[i] = e.ds.byte(static_cast<uint16_t>(layout::sb::script_name + i));
    }
    if (load_block(e, position)) {
      for (size_t i = 0; i < name.size(); ++i) {
        e.ds.set_byte(static_cast<uint16_t>(layout::sb::script_name + i), name[i]);
      }
    }
  } else if (load_block(e, position)) {
    archive_open(e, 0, e.ds.byte(layout::sb::slot_archive));
    archive_open(e, 1, e.ds.byte(static_cast<uint16_t>(layout::sb::slot_archive + 1)));
    return true;
  }
  return false;
}

}  // namespace velmo::engine
