#include "app/archive_command.h"

#include <iomanip>
#include <iostream>
#include <optional>
#include <set>
#include <string>

#include "app/file_io.h"
#include "common/host_files.h"
#include "common/message_text.h"
#include "tools/archive/archive_file.h"

namespace velmo::app {

namespace {

namespace ar = format::archive;
namespace ta = tools::archive;

// A new file at the path, replacing whatever stood there (a link or a FIFO is never opened).
bool write_bytes(const std::filesystem::path& path, std::span<const uint8_t> bytes,
                 std::ostream& err) {
  const std::string problem = write_whole_file(path, bytes);
  if (!problem.empty()) err << "velmo: cannot write " << quoted(path) << ": " << problem << '\n';
  return problem.empty();
}

std::optional<std::vector<uint8_t>> read_archive(const std::filesystem::path& path,
                                                 std::ostream& err) {
  return read_bytes(path, ar::max_file_size, "an archive", err);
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
  const std::optional<std::vector<uint8_t>> file = read_archive(o.archive, err);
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
    std::optional<std::vector<uint8_t>> data =
        read_bytes(f, ar::max_member_size, "an archive member", err);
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
  return write_bytes(o.archive, bytes, err) ? 0 : 1;
}

int run_archive_unpack(const ArchiveOptions& o, std::ostream& err) {
  const std::optional<std::vector<uint8_t>> file = read_archive(o.archive, err);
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
