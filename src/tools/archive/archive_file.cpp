#include "tools/archive/archive_file.h"

#include <algorithm>
#include <set>

#include "common/message_text.h"

namespace velmo::tools::archive {

namespace ar = format::archive;

namespace {

// What the first 500 bytes hold; the reader never looks at them.
constexpr std::string_view preamble = "velmo archive\r\n\x1a";

std::string quoted(std::string_view s) {
  return "\"" + printable(std::string(s)) + "\"";
}

}  // namespace

std::string stored_name(std::string_view name) {
  std::string out(name);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 0x20);
  }
  return out;
}

std::string name_problem(std::string_view name) {
  if (name.empty()) return "the name is empty";
  if (name.size() > ar::max_name) {
    return "the name is " + std::to_string(name.size()) + " bytes long; the reader holds at most " +
           std::to_string(ar::max_name);
  }
  for (const char c : name) {
    const auto b = static_cast<uint8_t>(c);
    if (b < 0x20 || b == 0x7F) return "the name holds a control byte";
    if (c == '/' || c == '\\' || c == ':') {
      return std::string("the name holds '") + c + "', which would lead out of its directory";
    }
  }
  if (name.find("..") != std::string_view::npos || name == ".") {
    return "the name holds \"..\" or is \".\", which would lead out of its directory";
  }
  return {};
}

std::vector<uint8_t> pack(const std::vector<Member>& members, uint8_t key) {
  if (members.size() > ar::max_entries) {
    throw ArchiveError(std::to_string(members.size()) + " members; an archive holds at most " +
                       std::to_string(ar::max_entries));
  }
  std::vector<uint8_t> directory(members.size() * ar::entry_size);
  std::set<std::string> seen;
  uint64_t offset = 0;
  for (size_t i = 0; i < members.size(); ++i) {
    const Member& m = members[i];
    const std::string name = stored_name(m.name);
    if (const std::string why = name_problem(name); !why.empty()) {
      throw ArchiveError("member " + quoted(m.name) + ": " + why);
    }
    if (!seen.insert(name).second) {
      throw ArchiveError("member " + quoted(m.name) + ": a member named " + quoted(name) +
                         " is already in the archive; the reader would find only the first");
    }
    if (m.data.size() > ar::max_member_size) {
      throw ArchiveError("member " + quoted(m.name) + " is " + std::to_string(m.data.size()) +
                         " bytes long; a member holds at most " +
                         std::to_string(ar::max_member_size));
    }
    ar::write_entry(
        {name, static_cast<uint32_t>(offset), static_cast<uint16_t>(m.data.size())},
        std::span<uint8_t>(directory).subspan(i * ar::entry_size).first<ar::entry_size>());
    offset += m.data.size();
  }
  ar::scramble(directory, key);

  // Sized once: the whole file is known by now.
  std::vector<uint8_t> out(ar::directory_start + directory.size() + offset, 0);
  std::copy(preamble.begin(), preamble.end(), out.begin());
  const auto length = static_cast<uint32_t>(directory.size());
  for (int i = 0; i < 4; ++i) out[ar::length_field + i] = static_cast<uint8_t>(length >> (8 * i));
  auto at = std::copy(directory.begin(), directory.end(), out.begin() + ar::directory_start);
  for (const Member& m : members) at = std::copy(m.data.begin(), m.data.end(), at);
  return out;
}

Listing list(std::span<const uint8_t> file, uint8_t key) {
  if (file.size() < ar::directory_start) {
    throw ArchiveError("the file is " + std::to_string(file.size()) +
                       " bytes long, too short for an archive (the directory length is at offset " +
                       std::to_string(ar::length_field) + ")");
  }
  Listing l;
  for (int i = 3; i >= 0; --i)
    l.directory_length = (l.directory_length << 8) | file[ar::length_field + i];
  l.data_base = ar::data_base(l.directory_length);

  const uint32_t read = ar::directory_bytes_read(l.directory_length);
  if (read != l.directory_length) {
    l.warnings.push_back("the directory length " + std::to_string(l.directory_length) +
                         " is not a whole number of 24-byte entries within 140; the reader takes " +
                         std::to_string(read / ar::entry_size) + " entries");
  }
  const size_t present = std::min<size_t>(read, file.size() - ar::directory_start);
  const size_t whole = present - present % ar::entry_size;
  if (whole < read) {
    l.warnings.push_back("the file ends inside the directory; " +
                         std::to_string(whole / ar::entry_size) + " whole entries are in it");
  }
  std::vector<uint8_t> directory(
      file.begin() + ar::directory_start,
      file.begin() + static_cast<std::ptrdiff_t>(ar::directory_start + whole));
  ar::descramble(directory, key);
  l.entries = ar::read_entries(directory);
  if (l.entries.size() * ar::entry_size < whole) {
    l.warnings.push_back("entry " + std::to_string(l.entries.size()) +
                         " has an empty name, which ends the directory for the reader");
  }

  if (!l.entries.empty() && !ar::is_findable_name(l.entries.front().name)) {
    l.warnings.push_back("the first member's name " + quoted(l.entries.front().name) +
                         " does not look like a name: the archive may have been built with a "
                         "different key than " +
                         hex(key, 2) + " (--key)");
  }
  std::set<std::string> seen;
  for (const ar::Entry& e : l.entries) {
    if (!seen.insert(e.name).second) {
      l.warnings.push_back("member " + quoted(e.name) +
                           " appears again; the reader finds only the first");
    }
    const uint64_t end = uint64_t{l.data_base} + e.offset + e.size;
    if (end > file.size()) {
      l.warnings.push_back("member " + quoted(e.name) + " runs past the end of the file");
    }
  }
  return l;
}

std::vector<uint8_t> member_data(std::span<const uint8_t> file, const Listing& listing,
                                 const format::archive::Entry& entry) {
  const uint64_t begin =
      std::min<uint64_t>(uint64_t{listing.data_base} + entry.offset, file.size());
  const uint64_t end = std::min<uint64_t>(begin + entry.size, file.size());
  return {file.begin() + static_cast<std::ptrdiff_t>(begin),
          file.begin() + static_cast<std::ptrdiff_t>(end)};
}

}  // namespace velmo::tools::archive
