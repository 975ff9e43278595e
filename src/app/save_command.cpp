#include "app/save_command.h"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <optional>
#include <ostream>
#include <string>

#include "app/file_io.h"
#include "common/host_files.h"
#include "common/message_text.h"
#include "format/state_block.h"
#include "tools/save/state_diff.h"
#include "tools/save/state_show.h"

namespace velmo::app {

namespace {

using Bytes = std::array<uint8_t, format::state_block_size>;

// The state block at the start of `path`. A longer file is a block followed by bytes that are
// not part of it (a slot file keeps what it held past the block), so those are ignored.
std::optional<Bytes> read_block(const std::filesystem::path& path, std::ostream& err) {
  // Only the block is read, so a device or a FIFO is refused before anything is read.
  std::string problem;
  const int fd = open_regular_file(path, problem);
  if (fd < 0) {
    report_unreadable(path, problem, err);
    return std::nullopt;
  }
  Bytes block{};
  size_t got = 0;
  ssize_t n = 0;
  while (got < block.size() && (n = ::read(fd, block.data() + got, block.size() - got)) > 0) {
    got += static_cast<size_t>(n);
  }
  const int error = errno;
  ::close(fd);
  if (n < 0) {
    report_unreadable(path, "cannot be read (" + error_text(error) + ")", err);
    return std::nullopt;
  }
  if (got < block.size()) {
    err << "velmo: " << quoted(path) << " is " << got << " bytes long; a state block is "
        << block.size() << " bytes\n";
    return std::nullopt;
  }
  return block;
}

}  // namespace

int run_save_show(const SaveOptions& o, std::ostream& out, std::ostream& err) {
  const std::optional<Bytes> block = read_block(o.input, err);
  if (!block) return 1;
  if (o.json) {
    tools::save::show_json(*block, out);
  } else {
    tools::save::show_text(*block, out);
  }
  return 0;
}

int run_save_diff(const SaveOptions& o, std::ostream& out, std::ostream& err) {
  const std::optional<Bytes> a = read_block(o.input, err);
  const std::optional<Bytes> b = read_block(o.second, err);
  if (!a || !b) return 2;
  const std::vector<std::string> lines = tools::save::diff_lines(*a, *b);
  for (const std::string& line : lines) out << line << '\n';
  return lines.empty() ? 0 : 1;
}

}  // namespace velmo::app
