#pragma once
// The head of a compiled script file: the offset of the first statement, then the dictionary of
// 128 two-byte characters that the one-byte dictionary codes stand for.

#include <cstddef>
#include <cstdint>
#include <span>

namespace velmo::format {

inline constexpr size_t code_offset_field = 0;  // a little-endian word
inline constexpr size_t dictionary_offset = 2;
inline constexpr int dictionary_entries = 128;
inline constexpr size_t dictionary_entry_size = 2;  // lead byte first
inline constexpr size_t script_header_size =
    dictionary_offset + dictionary_entries * dictionary_entry_size;  // 258
static_assert(script_header_size == 258);

// A script is loaded below the state block, so it is at most this long.
inline constexpr size_t script_buffer_limit = 0xE000;  // 57,344 bytes

// Offset of dictionary entry i from the start of the file.
inline constexpr size_t dictionary_entry_offset(int i) {
  return dictionary_offset + dictionary_entry_size * static_cast<size_t>(i);
}

// The code_offset word; 0 for a file too short to hold it.
inline constexpr uint16_t read_code_offset(std::span<const uint8_t> file) {
  if (file.size() < code_offset_field + 2) return 0;
  return static_cast<uint16_t>(file[code_offset_field] | file[code_offset_field + 1] << 8);
}

// The Shift-JIS code of dictionary entry i (0 to 127); the file must hold the whole header.
inline constexpr uint16_t read_dictionary_entry(std::span<const uint8_t> file, int i) {
  const size_t at = dictionary_entry_offset(i);
  return static_cast<uint16_t>(file[at] << 8 | file[at + 1]);
}

// Writes the header fields into the first script_header_size bytes of `file`.
inline void write_code_offset(std::span<uint8_t> file, uint16_t code_offset) {
  file[code_offset_field] = static_cast<uint8_t>(code_offset);
  file[code_offset_field + 1] = static_cast<uint8_t>(code_offset >> 8);
}
inline void write_dictionary_entry(std::span<uint8_t> file, int i, uint16_t code) {
  const size_t at = dictionary_entry_offset(i);
  file[at] = static_cast<uint8_t>(code >> 8);
  file[at + 1] = static_cast<uint8_t>(code);
}

}  // namespace velmo::format
