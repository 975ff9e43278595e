#include "app/file_io.h"

#include <fstream>
#include <iterator>
#include <ostream>
#include <system_error>

#include "common/message_text.h"

namespace velmo::app {

std::string quoted(const std::filesystem::path& path) {
  // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) on a literal + string here.
  std::string out(1, '"');
  out += printable(path.string());
  out += '"';
  return out;
}

std::optional<std::vector<uint8_t>> read_bytes(const std::filesystem::path& path,
                                               std::ostream& err) {
  std::error_code ec;
  std::ifstream in(path, std::ios::binary);
  if (std::filesystem::is_directory(path, ec) || !in) {
    err << "velmo: cannot read " << quoted(path) << '\n';
    return std::nullopt;
  }
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
  if (in.bad()) {
    err << "velmo: cannot read " << quoted(path) << '\n';
    return std::nullopt;
  }
  return bytes;
}

}  // namespace velmo::app
