#include "app/archive_command.h"

#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <iomanip>
#include <iostream>
#include <iterator>
#include <optional>
#include <set>
#include <string>

#include "app/file_io.h"
#include "common/message_text.h"
#include "tools/archive/archive_file.h"

namespace velmo::app {

namespace {

namespace ar = format::archive;
namespace ta = tools::archive;

// Creates or replaces the file; never follows a symbolic link that stands at its place.
bool write_bytes(const std::filesystem::path& path, std::span<const uint8_t> bytes,
                 std::ostream& err) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
  bool ok = fd >= 0;
  size_t done = 0;
  while (ok && done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    ok = n > 0;
    if (ok) done += static_cast<size_t>(n);
  }
  if (fd >= 0 && ::close(fd) != 0) ok = false;
  if (!ok) err << "velmo: cannot write " << quoted(path) << '\n';
  return ok;
}

std::optional<ta::Listing> read_listing(const std::vector<uint8_t>& file, const ArchiveOptions& o,
                                        std::ostream& err) {
  try {
    ta::Listing l = ta::list(file, o.key);
    for (const std::string& w : l.warnings) {
      err << printable(o.archive.string()) << ": warning: " << w << '\n';
    }
    return l;
  } catch (const ta::ArchiveError& e) {
    err << "velmo: " << printable(o.archive.string()) << ": " << e.what() << '\n';
    return std::nullopt;
  }
}

}  // namespace

int run_archive_list(const ArchiveOptions& o, std::ostream& out, std::ostream& err) {
  const std::optional<std::vector<uint8_t>> file = read_bytes(o.archive, err);
  if (!file) return 1;
  const std::optional<ta::Listing> l = read_listing(*file, o, err);
  if (!l) return 1;
  out << l->entries.size() << " members; directory length " << l->directory_length
      << ", data from offset " << l->data_base << ", key " << hex(o.key, 2) << '\n';
  out << "name              offset    size\n";
  for (const ar::Entry& e : l->entries) {
    out << std::left << std::setw(16) << printable(e.name) << std::right << std::setw(8) << e.offset
        << std::setw(8) << e.size << '\n';
  }
  return 0;
}

int run_archive_pack(const ArchiveOptions& o, std::ostream& err) {
  std::vector<ta::Member> members;
  for (const std::filesystem::path& f : o.files) {
    std::optional<std::vector<uint8_t>> data = read_bytes(f, err);
    if (!data) return 1;
    members.push_back({f.filename().string(), std::move(*data)});
  }
  std::vector<uint8_t> bytes;
  try {
    bytes = ta::pack(members, o.key);
  } catch (const ta::ArchiveError& e) {
    err << "velmo: " << e.what() << "; nothing is written\n";
    return 1;
  }
  if (!write_bytes(o.archive, bytes, err)) {
    std::error_code ec;
    std::filesystem::remove(o.archive, ec);
    return 1;
  }
  return 0;
}

int run_archive_unpack(const ArchiveOptions& o, std::ostream& err) {
  const std::optional<std::vector<uint8_t>> file = read_bytes(o.archive, err);
  if (!file) return 1;
  const std::optional<ta::Listing> l = read_listing(*file, o, err);
  if (!l) return 1;
  // Member names come from the file: every one is checked before anything is written, so that
  // none can lead out of the directory.
  for (const ar::Entry& e : l->entries) {
    if (const std::string why = ta::name_problem(e.name); !why.empty()) {
      err << "velmo: " << printable(o.archive.string()) << ": member \"" << printable(e.name)
          << "\": " << why << "; nothing is written\n";
      return 1;
    }
  }
  std::error_code ec;
  std::filesystem::create_directories(o.directory, ec);
  if (!std::filesystem::is_directory(o.directory, ec)) {
    err << "velmo: cannot make the directory " << quoted(o.directory) << '\n';
    return 1;
  }
  std::set<std::string> written;
  for (const ar::Entry& e : l->entries) {
    // The warning was given with the listing; the reader takes the first.
    if (!written.insert(e.name).second) continue;
    if (!write_bytes(o.directory / e.name, ta::member_data(*file, *l, e), err)) return 1;
  }
  return 0;
}

}  // namespace velmo::app
