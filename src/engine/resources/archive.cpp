#include "engine/resources/archive.h"

#include <array>
#include <vector>

#include "engine/resources/dos_calls.h"

namespace velmo::engine {

namespace ar = format::archive;
using platform::FarPtr;
using platform::Regs;

namespace {

constexpr uint16_t segment = layout::archive_reader_segment;
// The reader copies the name it looks for into a buffer of 35 characters; a longer name could
// not match a directory name anyway.
constexpr size_t name_copy = 35;
// Upper-casing stops here at the latest: the names the engine passes hold 32 bytes.
constexpr size_t max_name_walk = 256;
// Bytes read, 0 on an error.
// Bytes read, 0 on an error.
uint16_t read(Engine& e, uint16_t handle, FarPtr to, uint16_t count) {
  const Regs r = dos::read(e, handle, to, count);
  return r.carry ? 0 : r.ax;
}

void set_handle(Engine& e, int slot, int16_t handle) {
  e.memory().write16(segment, static_cast<uint16_t>(archive_slot::at(slot) + archive_slot::handle),
                     static_cast<uint16_t>(handle));
}

std::string name_at(Engine& e, FarPtr name) {
  std::string s;
  for (size_t i = 0; i < max_name_walk; ++i) {
    const uint8_t b = e.memory().read8(name.segment, static_cast<uint16_t>(name.offset + i));
    if (b == 0) break;
    s.push_back(static_cast<char>(b));
  }
  return s;
}

}  // namespace

void install_archive_reader(Engine& e) {
  platform::Memory& m = e.memory();
  for (int s = 0; s < archive_slot_count; ++s) {
    m.write_block(segment, archive_slot::at(s), std::vector<uint8_t>(archive_slot::size, 0));
    set_handle(e, s, -1);
  }
  for (size_t n = 0; n < ar::file_names.size(); ++n) {
    const auto at = static_cast<uint16_t>(archive_names + n * archive_name_stride);
    const std::string_view name = ar::file_names[n];
    for (size_t i = 0; i < name.size(); ++i) {
      m.write8(segment, static_cast<uint16_t>(at + i), static_cast<uint8_t>(name[i]));
    }
    m.write8(segment, static_cast<uint16_t>(at + name.size()), 0);
  }
}

int16_t archive_handle(Engine& e, int slot) {
  return static_cast<int16_t>(e.memory().read16(
      segment, static_cast<uint16_t>(archive_slot::at(slot) + archive_slot::handle)));
}

uint32_t archive_data_base(Engine& e, int slot) {
  const auto at = static_cast<uint16_t>(archive_slot::at(slot) + archive_slot::data_base);
  return e.memory().read16(segment, at) |
         (uint32_t{e.memory().read16(segment, static_cast<uint16_t>(at + 2))} << 16);
}

void archive_open(Engine& e, uint8_t slot, uint8_t archive) {
  if (e.ds.byte(layout::archive_switch) != 0xFF) return;
  if (slot >= archive_slot_count) return;
  const int16_t old = archive_handle(e, slot);
  if (old >= 0) dos::close(e, static_cast<uint16_t>(old));
  set_handle(e, slot, -1);
  if (archive >= ar::archive_count) {
    e.message("archive number " + std::to_string(archive) + " is not one of 0 to 4; slot " +
              std::to_string(slot) + " stays closed");
    return;
  }

  const auto name_offset = static_cast<uint16_t>(archive_names + archive * archive_name_stride);
  const Regs open = dos::open(e, {name_offset, segment});
  if (open.carry) {
    e.message("archive " + std::string(ar::file_names[archive]) + " cannot be opened; slot " +
              std::to_string(slot) + " stays closed");
    return;
  }
  const uint16_t handle = open.ax;
  set_handle(e, slot, static_cast<int16_t>(handle));

  const uint16_t slot_at = archive_slot::at(slot);
  const auto dir_at = static_cast<uint16_t>(slot_at + archive_slot::directory);
  std::array<uint8_t, 4> length_bytes{};
  e.memory().write_block(segment, dir_at, length_bytes);
  dos::seek(e, handle, ar::length_field);
  const uint16_t got_length = read(e, handle, {dir_at, segment}, 4);
  e.memory().read_block(segment, dir_at, length_bytes);
  uint32_t length = 0;
  for (int i = 3; i >= 0; --i) length = (length << 8) | length_bytes[static_cast<size_t>(i)];
  if (got_length < 4) length = 0;

  // A directory longer than the buffer, or not a whole number of entries, is read up to its last
  // whole entry within the buffer; so is one that the file cuts short.
  std::vector<uint8_t> directory(ar::directory_buffer_size, 0);
  e.memory().write_block(segment, dir_at, directory);
  const uint32_t wanted = ar::directory_bytes_read(length);
  const uint16_t got = read(e, handle, {dir_at, segment}, static_cast<uint16_t>(wanted));
  const uint32_t whole = got - got % ar::entry_size;
  e.memory().read_block(segment, dir_at, directory);
  ar::descramble(std::span<uint8_t>(directory).first(whole), e.options.directory_key);
  std::fill(directory.begin() + whole, directory.end(), uint8_t{0});
  e.memory().write_block(segment, dir_at, directory);
  if (wanted != (length & 0xFFFF) || whole != wanted) {
    e.message("archive " + std::string(ar::file_names[archive]) + ": its directory of " +
              std::to_string(length) + " bytes is read as " +
              std::to_string(whole / ar::entry_size) + " whole entries");
  }

  const uint32_t base = ar::data_base(length);
  const auto base_at = static_cast<uint16_t>(slot_at + archive_slot::data_base);
  e.memory().write16(segment, base_at, static_cast<uint16_t>(base));
  e.memory().write16(segment, static_cast<uint16_t>(base_at + 2),
                     static_cast<uint16_t>(base >> 16));
}

std::optional<ar::Entry> archive_lookup(Engine& e, int slot, FarPtr name) {
  if (archive_handle(e, slot) == -1) return std::nullopt;
  std::string wanted;
  for (size_t i = 0; i < max_name_walk; ++i) {
    const auto at = static_cast<uint16_t>(name.offset + i);
    uint8_t b = e.memory().read8(name.segment, at);
    if (b == 0) break;
    if (b >= 'a' && b <= 'z') {
      b = static_cast<uint8_t>(b - 0x20);
      e.memory().write8(name.segment, at, b);
    }
    if (wanted.size() < name_copy) wanted.push_back(static_cast<char>(b));
  }

  const auto dir_at = static_cast<uint16_t>(archive_slot::at(slot) + archive_slot::directory);
  std::array<uint8_t, ar::entry_size> bytes{};
  for (uint32_t at = 0; at + ar::entry_size <= ar::directory_buffer_size; at += ar::entry_size) {
    e.memory().read_block(segment, static_cast<uint16_t>(dir_at + at), bytes);
    if (bytes[0] == 0) break;
    ar::Entry entry = ar::read_entry(bytes);
    // A name that fills its field without a terminator runs into the offset bytes, as the old
    // reader compared it; such a name never equals one of at most 15 characters plus its zero.
    if (entry.name.size() == ar::name_field) continue;
    if (entry.name == wanted) return entry;
  }
  return std::nullopt;
}

ArchiveRead archive_read(Engine& e, FarPtr name, FarPtr destination, uint32_t room) {
  if (e.ds.byte(layout::archive_switch) != 0xFF) return {};
  ArchiveRead result;
  result.status = ArchiveRead::Status::missing;
  std::optional<ar::Entry> entry;
  for (int slot = 0; slot < archive_slot_count && !entry; ++slot) {
    entry = archive_lookup(e, slot, name);
    result.slot = slot;
  }
  uint16_t size = 0;
  if (entry) {
    result.member_size = entry->size;
    if (entry->size > room) {
      result.status = ArchiveRead::Status::too_large;
      e.message("member " + printable(name_at(e, name)) + " is " + std::to_string(entry->size) +
                " bytes long, but its destination holds " + std::to_string(room) +
                "; it is not loaded");
    } else {
      const auto handle = static_cast<uint16_t>(archive_handle(e, result.slot));
      dos::seek(e, handle, archive_data_base(e, result.slot) + entry->offset);
      size = read(e, handle, destination, entry->size);
      result.status = ArchiveRead::Status::loaded;
    }
  }
  e.ds.set_word(layout::sb::loaded_size, size);
  return result;
}

}  // namespace velmo::engine
