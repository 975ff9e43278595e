#include "app/file_io.h"

#include <ostream>

#include "common/host_files.h"
#include "common/message_text.h"

namespace velmo::app {

std::string quoted(const std::filesystem::path& path) {
  // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) on a literal + string here.
  std::string out(1, '"');
  out += printable(path.string());
  out += '"';
  return out;
}

void report_unreadable(const std::filesystem::path& path, const std::string& problem,
                       std::ostream& err) {
  err << "velmo: cannot read " << quoted(path) << ": it " << problem << '\n';
}

std::optional<std::vector<uint8_t>> read_bytes(const std::filesystem::path& path, std::size_t limit,
                                               std::string_view kind, std::ostream& err) {
  FileBytes file = read_regular_file(path, limit);
  if (!file.ok()) {
    std::string problem = file.problem;
    if (file.problem.starts_with("is larger")) {
      problem += ": " + std::string(kind) + " is at most " + std::to_string(limit) + " bytes";
    }
    report_unreadable(path, problem, err);
    return std::nullopt;
  }
  return std::move(file.bytes);
}

std::optional<std::vector<uint8_t>> read_bytes(const std::filesystem::path& path,
                                               std::ostream& err) {
  return read_bytes(path, any_file_limit, "a file velmo reads", err);
}

}  // namespace velmo::app
