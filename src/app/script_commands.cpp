#include "app/script_commands.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string_view>
#include <system_error>
#include <vector>

#include "app/file_io.h"
#include "common/message_text.h"
#include "tools/asm/assembler.h"
#include "tools/asm/includes.h"
#include "tools/asm/source_parser.h"
#include "tools/disasm/disassembler.h"

namespace velmo::app {

namespace {

// The whole file as text, or nothing with a message when it cannot be read.
std::optional<std::string> read_file(const std::filesystem::path& path, std::size_t limit,
                                     std::string_view kind, std::ostream& err) {
  const std::optional<std::vector<uint8_t>> bytes = read_bytes(path, limit, kind, err);
  if (!bytes) return std::nullopt;
  return std::string(bytes->begin(), bytes->end());
}

std::optional<std::string> read_source(const std::filesystem::path& path, std::ostream& err) {
  return read_file(path, tools::assembly::source_file_limit, "a source file", err);
}

// Writes the file, or says why it could not be written (the system's reason).
bool write_file(const std::filesystem::path& path, std::string_view bytes, std::ostream& err) {
  errno = 0;
  std::ofstream out(path, std::ios::binary);
  if (out) out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (out) out.close();
  if (!out.fail()) return true;
  const int reason = errno;
  err << "velmo: cannot write " << quoted(path);
  if (reason != 0) err << ": " << std::strerror(reason);
  err << '\n';
  return false;
}

// The `-I` directories, then the include library: installed as PREFIX/share/velmo/include
// beside PREFIX/bin/velmo, else (a build tree) the copy in the source tree.
std::vector<std::filesystem::path> include_search(const AsmOptions& o) {
  std::vector<std::filesystem::path> dirs = o.include_dirs;
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  const std::filesystem::path installed =
      ec ? std::filesystem::path() : self.parent_path().parent_path() / "share/velmo/include";
  if (!installed.empty() && std::filesystem::is_directory(installed, ec)) {
    dirs.push_back(installed);
  } else {
    dirs.emplace_back(VELMO_INCLUDE_LIBRARY_DIR);
  }
  return dirs;
}

}  // namespace

int run_asm(const AsmOptions& o, std::ostream& err) {
  const std::optional<std::string> source = read_source(o.source, err);
  if (!source) return 1;
  std::ostringstream unread;  // an include that cannot be read is reported as a source error
  const tools::ExpandedSource x = tools::expand_includes(
      o.source, *source, [&](const std::filesystem::path& p) { return read_source(p, unread); },
      include_search(o));
  for (const std::string& e : x.errors) err << e << '\n';
  if (!x.ok()) return 1;
  const tools::AssemblyResult r = tools::assemble(x.text);
  // Lines count in the file the line came from.
  const auto report = [&](tools::SourceError e, auto format) {
    const bool known = e.line >= 1 && static_cast<size_t>(e.line) <= x.lines.size();
    const std::filesystem::path file =
        known ? x.lines[static_cast<size_t>(e.line - 1)].file : o.source;
    e.message = printable(e.message);
    if (known) {
      const tools::SourceLine& at = x.lines[static_cast<size_t>(e.line - 1)];
      e.line = at.line;
      e.message += tools::included_from(x, at);
    }
    err << format(printable(file.string()), e) << '\n';
  };
  for (const tools::SourceError& w : r.warnings) report(w, tools::format_warning);
  if (!r.ok()) {
    for (const tools::SourceError& e : r.errors) report(e, tools::format_error);
    return 1;
  }
  if (!write_file(o.output,
                  std::string_view(reinterpret_cast<const char*>(r.bytes.data()), r.bytes.size()),
                  err)) {
    return 1;
  }
  return 0;
}

int run_disasm(const DisasmOptions& o, std::ostream& out, std::ostream& err) {
  // Any file is shown, up to the largest the assembler writes back (a data file), so that
  // what is shown always assembles to the input.
  const std::optional<std::string> bytes =
      read_file(o.script, tools::assembly::data_limit, "a file the assembler can write", err);
  if (!bytes) return 1;
  const tools::DisassemblyResult r = tools::disassemble(
      std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size()));
  const std::string file = printable(o.script.string());
  for (const tools::DisassemblyWarning& w : r.warnings) {
    err << file << ": warning: offset " << hex(static_cast<unsigned>(w.offset), 4) << ": "
        << printable(w.message) << '\n';
  }
  if (o.output) {
    if (!write_file(*o.output, r.source, err)) return 1;
  } else {
    out << r.source;
  }
  return 0;
}

}  // namespace velmo::app
