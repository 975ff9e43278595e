#pragma once
// Archive files velm0.dat to velm4.dat: 500 bytes the reader skips, the directory length L
// (32 bits), the directory of 24-byte entries scrambled with the directory key, then the member
// data from data_base = 504 + L. The engine's reader and the archive tool both read the layout
// from here.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace velmo::format::archive {

inline constexpr int archive_count = 5;  // velm0.dat to velm4.dat
inline constexpr uint32_t length_field = 500;
inline constexpr uint32_t directory_start = 504;

// ArchiveDirEntry.
inline constexpr uint32_t entry_size = 24;
inline constexpr uint32_t name_field = 16;  // zero-terminated
inline constexpr uint32_t max_name = name_field - 1;
inline constexpr uint32_t offset_field = 16;  // 32 bits, from data_base
inline constexpr uint32_t size_field = 20;    // 16 bits
inline constexpr uint32_t max_member_size = 0xFFFF;

// The reader's buffer holds 141 entries: at most 140 of the directory and the zero entry behind
// them (the reader zeroes 15 bytes past the directory before reading it).
inline constexpr uint32_t max_entries = 140;
inline constexpr uint32_t max_directory_bytes = max_entries * entry_size;          // 3,360
inline constexpr uint32_t directory_buffer_size = (max_entries + 1) * entry_size;  // 3,384

// The largest archive file whose every byte a reader can reach: the longest directory the low
// 16 bits of its length can give, then 140 members of the largest size, packed one after another.
// A larger file holds more than the reader can ever load, so the tools refuse it unread.
inline constexpr uint64_t max_file_size =
    uint64_t{directory_start} + 0xFFFF + uint64_t{max_entries} * max_member_size;  // 9,240,939

// "velm0.dat" for archive 0; the names carry no drive or directory.
inline constexpr std::array<std::string_view, archive_count> file_names{
    "velm0.dat", "velm1.dat", "velm2.dat", "velm3.dat", "velm4.dat"};

// The bytes of the directory a reader takes for length L: only the low 16 bits count, and of
// those the whole entries within max_entries, so that the read never passes the buffer.
constexpr uint32_t directory_bytes_read(uint32_t length) {
  const uint32_t low = length & 0xFFFF;
  const uint32_t bounded = low < max_directory_bytes ? low : max_directory_bytes;
  return bounded - bounded % entry_size;
}

// Where member data begin: 504 + L, as a 32-bit sum.
constexpr uint32_t data_base(uint32_t length) {
  return static_cast<uint32_t>(directory_start + length);
}

// In place, from the end towards the start: each byte with the still-scrambled byte before it,
// the first with the key.
void descramble(std::span<uint8_t> bytes, uint8_t key);
// The inverse, in increasing order: what an archive stores for a plain directory.
void scramble(std::span<uint8_t> bytes, uint8_t key);

struct Entry {
  std::string name;  // up to its terminator within the name field
  uint32_t offset = 0;
  uint16_t size = 0;
};

// One plain entry (entry_size bytes).
Entry read_entry(std::span<const uint8_t, entry_size> bytes);
void write_entry(const Entry& entry, std::span<uint8_t, entry_size> out);

// The entries of a plain directory up to the first whose name begins with 0, or its end.
std::vector<Entry> read_entries(std::span<const uint8_t> plain);

// Whether a stored name is one the reader can find: 1 to 15 bytes, no lower-case letter, no
// control byte. Bytes of 80h and up (Shift-JIS) are allowed.
bool is_findable_name(std::string_view name);

}  // namespace velmo::format::archive
