#include "engine/resources/file_loading.h"

#include "engine/resources/archive.h"
#include "engine/resources/dos_calls.h"
#include "format/script_header.h"

namespace velmo::engine {

using platform::FarPtr;
using platform::Regs;

namespace {

constexpr size_t max_printed_name = 128;
// The word of code_offset and the 256 bytes before the first statement.
constexpr uint16_t script_header_size = 258;
std::string dos_error_text(uint16_t code) {
  switch (code) {
    case platform::dos_error::file_not_found:
      return "file not found";
    case platform::dos_error::path_not_found:
      return "path not found";
    case platform::dos_error::too_many_open_files:
      return "too many open files";
    case platform::dos_error::access_denied:
      return "access denied";
    default:
      return "DOS error " + std::to_string(code);
  }
}

std::string name_text(Engine& e, FarPtr name) {
  std::string s;
  for (size_t i = 0; i < max_printed_name; ++i) {
    const uint8_t b = e.memory().read8(name.segment, static_cast<uint16_t>(name.offset + i));
    if (b == 0) break;
    s.push_back(static_cast<char>(b));
  }
  return s;
}

bool plain_file_exists(Engine& e, FarPtr name) {
  const Regs open = dos::open(e, name);
  if (open.carry) return false;
  dos::close(e, open.ax);
  return true;
}

}  // namespace

void load_file(Engine& e, FarPtr name, FarPtr destination, uint32_t room) {
  const Regs open = dos::open(e, name);
  if (open.carry) file_fatal(e, name, dos_error_text(open.ax));
  const uint16_t handle = open.ax;

  const Regs end = dos::seek_end(e, handle);
  const uint32_t size = dos::size_of(end);
  e.ds.set_word(layout::sb::loaded_size, end.ax);

  auto refuse = [&](const std::string& why) {
    dos::close(e, handle);
    file_fatal(e, name, why);
  };
  // Only the low 16 bits of the size would be read, and a file running past its buffer would
  // overwrite what follows it: neither is loaded.
  if (size >= 0x10000) {
    refuse("the file is " + std::to_string(size) + " bytes long; at most 65535 can be loaded");
  }
  if (size > room) {
    refuse("the file is " + std::to_string(size) + " bytes long, but its destination holds " +
           std::to_string(room));
  }

  dos::seek(e, handle, 0);
  const Regs read = dos::read(e, handle, destination, static_cast<uint16_t>(size));
  if (read.carry) refuse("reading failed: " + dos_error_text(read.ax));

  dos::close(e, handle);
}

void load_file(Engine& e, FarPtr name, FarPtr destination) {
  load_file(e, name, destination, 0x10000u - destination.offset);
}

void file_fatal(Engine& e, FarPtr name, const std::string& why) {
  e.run_end_hook();
  Regs mode;
  mode.ax = e.ds.byte(layout::saved_video_mode);
  e.pc.int86(0x10, mode);

  // The name is printed up to its terminating zero (names from scripts carry no "$").
  const std::string printed = name_text(e, name);
  Regs write;
  write.ax = 0x4000;
  write.bx = 1;
  write.cx = static_cast<uint16_t>(printed.size());
  write.ds = name.segment;
  write.dx = name.offset;
  dos::call(e, write);
  for (uint8_t c : {uint8_t{'\r'}, uint8_t{'\n'}}) {
    Regs out;
    out.ax = 0x0200;
    out.dx = c;
    dos::call(e, out);
  }
  Regs flush;
  flush.ax = 0x0C00;
  dos::call(e, flush);
  Regs key;
  key.ax = 0x0700;
  dos::call(e, key);
  shutdown(e, ExitStatus::file_error, "cannot load \"" + printable(printed) + "\": " + why);
}

ArchiveRead load_named(Engine& e, FarPtr name, FarPtr destination, uint32_t room) {
  const ArchiveRead r = archive_read(e, name, destination, room);
  if (r.status == ArchiveRead::Status::declined) {
    load_file(e, name, destination, room);
  } else if (r.status == ArchiveRead::Status::missing) {
    // As the old engine did, nothing is loaded; but the author hears of it.
    e.message(printable(name_text(e, name)) + " is in neither open archive; nothing is loaded");
  }
  return r;
}

void load_current_script(Engine& e) {
  const uint16_t base = e.ds.word(layout::sb::script_base);
  const uint32_t room = base < layout::script_buffer_size ? layout::script_buffer_size - base : 0;
  const FarPtr name{layout::sb::script_name, layout::data_segment};
  const FarPtr destination{base, layout::data_segment};
  const ArchiveRead r = archive_read(e, name, destination, room);
  switch (r.status) {
    case ArchiveRead::Status::declined:
      load_file(e, name, destination, room);
      break;
    case ArchiveRead::Status::loaded:
      break;
    case ArchiveRead::Status::missing:
      // Running on from whatever the buffer held would pass for success: a plain file of the
      // name stands in, and without one the run ends as for any script that cannot be read.
      if (!plain_file_exists(e, name)) {
        file_fatal(e, name,
                   "it is in neither open archive, and there is no plain file of that name");
      }
      e.message("warning: script " + printable(name_text(e, name)) +
                " is in neither open archive; the plain file of that name is read");
      load_file(e, name, destination, room);
      break;
    case ArchiveRead::Status::too_large:
      file_fatal(e, name,
                 "the archive member is " + std::to_string(r.member_size) +
                     " bytes long, but the script buffer holds " + std::to_string(room));
  }
  // It still runs, from whatever its missing header leaves in the buffer, as the old engine did.
  const uint16_t size = e.ds.word(layout::sb::loaded_size);
  if (size < script_header_size) {
    e.message("warning: " + e.script_label() + " is " + std::to_string(size) +
              " bytes long, shorter than the " + std::to_string(script_header_size) +
              "-byte header of a script");
  }
  if (e.trace != nullptr) [[unlikely]]
    e.trace->script_loaded(e);
}

uint16_t first_statement(const Engine& e) {
  const uint16_t base = e.ds.word(layout::sb::script_base);
  return static_cast<uint16_t>(base +
                               e.ds.word(static_cast<uint16_t>(base + format::code_offset_field)));
}

}  // namespace velmo::engine
