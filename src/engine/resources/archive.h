#pragma once
// The archive reader: two slots, each an open archive file and its descrambled directory, kept
// in the reader's own segment of memory; archive_open fills a slot, archive_read loads a member
// from slot 0 or else slot 1. Everything goes through the small PC's DOS file services.

#include <cstdint>
#include <optional>

#include "engine/engine.h"
#include "format/archive_directory.h"

namespace velmo::engine {

inline constexpr int archive_slot_count = 2;

// Where the reader keeps a slot in its segment (layout::archive_reader_segment).
namespace archive_slot {
inline constexpr uint16_t handle = 0;     // 16-bit signed; -1: closed
inline constexpr uint16_t data_base = 2;  // 32 bits
inline constexpr uint16_t directory = 8;  // directory_buffer_size bytes
inline constexpr uint16_t size = directory + format::archive::directory_buffer_size;
constexpr uint16_t at(int slot) {
  return static_cast<uint16_t>(slot * size);
}
}  // namespace archive_slot
// The five archive file names, zero-terminated, 10 bytes apart.
inline constexpr uint16_t archive_names = archive_slot::at(archive_slot_count);
inline constexpr uint16_t archive_name_stride = 10;
static_assert(archive_names + 5 * archive_name_stride <= layout::archive_reader_size,
              "the reader keeps to its own memory");

// Both slots closed, the names in place: the reader as the program starts.
void install_archive_reader(Engine& e);

// Closes what the slot held and opens the archive in it; nothing while archives are off. An
// archive number above 4 leaves the slot closed.
void archive_open(Engine& e, uint8_t slot, uint8_t archive);

// A slot's handle (-1 closed) and data_base, as the reader keeps them.
int16_t archive_handle(Engine& e, int slot);
uint32_t archive_data_base(Engine& e, int slot);

// The first entry of the slot's directory with the name at `name`, which is upper-cased in place
// first; none when the slot is closed (the name is then left as it was).
std::optional<format::archive::Entry> archive_lookup(Engine& e, int slot, platform::FarPtr name);

struct ArchiveRead {
  enum class Status {
    declined,   // archives are off: the caller loads the plain file
    loaded,     // the member is in memory; loaded_size holds its size
    missing,    // in neither slot: nothing read, loaded_size 0
    too_large,  // the member does not fit its destination: nothing read, loaded_size 0
  };
  Status status = Status::declined;
  uint16_t member_size = 0;  // of a member found
  int slot = 0;
};

// Loads the member with the name at `name` to `destination`, which holds `room` bytes.
ArchiveRead archive_read(Engine& e, platform::FarPtr name, platform::FarPtr destination,
                         uint32_t room);

}  // namespace velmo::engine
