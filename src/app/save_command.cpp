#include "app/save_command.h"

#include <array>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>

#include "app/file_io.h"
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
  std::error_code ec;
  std::ifstream in(path, std::ios::binary);
  if (std::filesystem::is_directory(path, ec) || !in) {
    err << "velmo: cannot read " << quoted(path) << '\n';
    return std::nullopt;
  }
  Bytes block{};
  in.read(reinterpret_cast<char*>(block.data()), block.size());
  const auto got = static_cast<size_t>(in.gcount());
  if (in.bad()) {
    err << "velmo: cannot read " << quoted(path) << '\n';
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
