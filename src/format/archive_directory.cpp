#include "format/archive_directory.h"

#include <algorithm>

namespace velmo::format::archive {

namespace {

uint32_t le32(std::span<const uint8_t> b) {
  return uint32_t{b[0]} | (uint32_t{b[1]} << 8) | (uint32_t{b[2]} << 16) | (uint32_t{b[3]} << 24);
}

}  // namespace

void descramble(std::span<uint8_t> bytes, uint8_t key) {
  if (bytes.empty()) return;
  for (size_t i = bytes.size() - 1; i >= 1; --i) bytes[i] ^= bytes[i - 1];
  bytes[0] ^= key;
}

void scramble(std::span<uint8_t> bytes, uint8_t key) {
  if (bytes.empty()) return;
  bytes[0] ^= key;
  for (size_t i = 1; i < bytes.size(); ++i) bytes[i] ^= bytes[i - 1];
}

Entry read_entry(std::span<const uint8_t, entry_size> bytes) {
  Entry e;
  for (uint32_t i = 0; i < name_field && bytes[i] != 0; ++i) {
    e.name.push_back(static_cast<char>(bytes[i]));
  }
  e.offset = le32(bytes.subspan(offset_field, 4));
  e.size = static_cast<uint16_t>(bytes[size_field] | (bytes[size_field + 1] << 8));
  return e;
}

void write_entry(const Entry& entry, std::span<uint8_t, entry_size> out) {
  std::fill(out.begin(), out.end(), uint8_t{0});
  const size_t n = std::min<size_t>(entry.name.size(), max_name);
  for (size_t i = 0; i < n; ++i) out[i] = static_cast<uint8_t>(entry.name[i]);
  for (int i = 0; i < 4; ++i) out[offset_field + i] = static_cast<uint8_t>(entry.offset >> (8 * i));
  out[size_field] = static_cast<uint8_t>(entry.size);
  out[size_field + 1] = static_cast<uint8_t>(entry.size >> 8);
}

std::vector<Entry> read_entries(std::span<const uint8_t> plain) {
  std::vector<Entry> out;
  for (size_t at = 0; at + entry_size <= plain.size(); at += entry_size) {
    if (plain[at] == 0) break;
    out.push_back(read_entry(plain.subspan(at).first<entry_size>()));
  }
  return out;
}

bool is_findable_name(std::string_view name) {
  if (name.empty() || name.size() > max_name) return false;
  return std::none_of(name.begin(), name.end(), [](char c) {
    const auto b = static_cast<uint8_t>(c);
    return b < 0x20 || b == 0x7F || (b >= 'a' && b <= 'z');
  });
}

}  // namespace velmo::format::archive
