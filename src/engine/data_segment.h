#pragma once
// The engine data segment as the engine reads and writes it: 64 KiB of the PC's RAM, addressed
// by 16-bit offsets that wrap within the segment as they did on the old machine.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace velmo::engine {

class DataSegment {
 public:
  explicit DataSegment(uint8_t* bytes) : bytes_(bytes) {}

  uint8_t byte(uint16_t offset) const { return bytes_[offset]; }
  void set_byte(uint16_t offset, uint8_t value) { bytes_[offset] = value; }
  // Words are little-endian; one load or store when the host is too and the word does not
  // wrap (every word the engine addresses by a constant offset).
  uint16_t word(uint16_t offset) const {
    if constexpr (std::endian::native == std::endian::little) {
      if (offset != 0xFFFF) {
        uint16_t w = 0;
        std::memcpy(&w, bytes_ + offset, 2);
        return w;
      }
    }
    return static_cast<uint16_t>(bytes_[offset] | (bytes_[static_cast<uint16_t>(offset + 1)] << 8));
  }
  void set_word(uint16_t offset, uint16_t value) {
    if constexpr (std::endian::native == std::endian::little) {
      if (offset != 0xFFFF) {
        std::memcpy(bytes_ + offset, &value, 2);
        return;
      }
    }
    bytes_[offset] = static_cast<uint8_t>(value);
    bytes_[static_cast<uint16_t>(offset + 1)] = static_cast<uint8_t>(value >> 8);
  }
  uint32_t dword(uint16_t offset) const {
    return word(offset) | (uint32_t{word(static_cast<uint16_t>(offset + 2))} << 16);
  }
  void set_dword(uint16_t offset, uint32_t value) {
    set_word(offset, static_cast<uint16_t>(value));
    set_word(static_cast<uint16_t>(offset + 2), static_cast<uint16_t>(value >> 16));
  }
  // Copies n bytes, each offset wrapping on its own.
  void copy(uint16_t to, uint16_t from, uint16_t n) {
    for (uint16_t i = 0; i < n; ++i) {
      set_byte(static_cast<uint16_t>(to + i), byte(static_cast<uint16_t>(from + i)));
    }
  }
  // The zero-terminated string at `offset`, at most `max` bytes of it.
  std::string read_string(uint16_t offset, size_t max) const {
    std::string s;
    for (size_t i = 0; i < max; ++i) {
      const uint8_t b = byte(static_cast<uint16_t>(offset + i));
      if (b == 0) break;
      s.push_back(static_cast<char>(b));
    }
    return s;
  }
  // Copies the string at `from`, which ends at a zero byte or at `stop`, to `to` with a zero
  // terminator: at most `max` bytes before it. Returns the length copied.
  size_t copy_string(uint16_t to, uint16_t from, size_t max, uint8_t stop = 0) {
    size_t n = 0;
    for (; n < max; ++n) {
      const uint8_t b = byte(static_cast<uint16_t>(from + n));
      if (b == 0 || b == stop) break;
      set_byte(static_cast<uint16_t>(to + n), b);
    }
    set_byte(static_cast<uint16_t>(to + n), 0);
    return n;
  }
  const uint8_t* data() const { return bytes_; }

 private:
  uint8_t* bytes_;
};

}  // namespace velmo::engine
