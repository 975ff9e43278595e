#pragma once
// Archive files as the tool builds and reads them: a list of members in, the file's bytes out,
// and back. Every limit the engine's reader relies on is checked here, so that a file this tool
// writes is one the reader loads in full, and a file it reads is described as the reader sees it.

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "format/archive_directory.h"

namespace velmo::tools::archive {

struct ArchiveError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct Member {
  std::string name;
  std::vector<uint8_t> data;
};

// The name as the archive stores it: 'a' to 'z' upper-cased, every other byte kept.
std::string stored_name(std::string_view name);

// Why a name cannot be a member's name (empty when it can): the reader's 15-byte limit, no
// control bytes, and nothing that would lead out of the directory a member is unpacked into
// (separators, drive colons, "." and "..").
std::string name_problem(std::string_view name);

// The archive of `members`, names upper-cased, data in the given order, the directory scrambled
// with `key`. Throws ArchiveError, naming the member, when a limit is broken: more than 140
// members, a name the reader cannot hold or two members of one name, a member of more than
// 65,535 bytes.
std::vector<uint8_t> pack(const std::vector<Member>& members, uint8_t key);

struct Listing {
  uint32_t directory_length = 0;  // L as the file holds it
  uint32_t data_base = 0;
  std::vector<format::archive::Entry> entries;  // as the reader sees them
  std::vector<std::string> warnings;
};

// The directory of an archive file under `key`, as the engine's reader takes it. Throws
// ArchiveError when the file is too short to hold a directory length. Warns when the reader
// would see less than the file claims (a length beyond 140 entries or not a whole number of
// them, a directory cut short by the file's end), when a member's data run past the end of the
// file, when two members share a name, and when the first name does not look like a name
// under this key.
Listing list(std::span<const uint8_t> file, uint8_t key);

// The data of one member of a listing, cut at the end of the file.
std::vector<uint8_t> member_data(std::span<const uint8_t> file, const Listing& listing,
                                 const format::archive::Entry& entry);

}  // namespace velmo::tools::archive
