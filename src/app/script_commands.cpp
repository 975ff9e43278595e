#include "app/script_commands.h"

#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>

#include "tools/script/assembler.h"
#include "tools/script/disassembler.h"

namespace velmo::app {

namespace {

std::optional<std::string> read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

bool write_file(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

}  // namespace

CLI::App* add_asm_command(CLI::App& app, AsmOptions& o) {
  CLI::App* cmd = app.add_subcommand("asm", "Assemble script source into a compiled script.");
  cmd->add_option("SOURCE", o.source, "Source file (velmo script language, UTF-8)")->required();
  cmd->add_option("-o,--output", o.output, "The compiled script to write")->required();
  cmd->footer("The language is described in docs/script-language.md.");
  return cmd;
}

CLI::App* add_disasm_command(CLI::App& app, DisasmOptions& o) {
  CLI::App* cmd = app.add_subcommand("disasm", "Show a compiled script as source.");
  cmd->add_option("SCRIPT", o.script, "The compiled script (any file is shown)")->required();
  cmd->add_option("-o,--output", o.output, "Where to write the source (default: standard output)");
  cmd->footer("What velmo disasm writes, velmo asm turns back into the same bytes.");
  return cmd;
}

int run_asm(const AsmOptions& o, std::ostream& err) {
  const std::optional<std::string> source = read_file(o.source);
  if (!source) {
    err << "velmo: cannot read " << o.source.string() << '\n';
    return 1;
  }
  const tools::AssemblyResult r = tools::assemble(*source);
  if (!r.ok()) {
    for (const tools::SourceError& e : r.errors) {
      err << tools::format_error(o.source.string(), e) << '\n';
    }
    return 1;
  }
  if (!write_file(o.output, std::string_view(reinterpret_cast<const char*>(r.bytes.data()),
                                             r.bytes.size()))) {
    err << "velmo: cannot write " << o.output.string() << '\n';
    return 1;
  }
  return 0;
}

int run_disasm(const DisasmOptions& o, std::ostream& out, std::ostream& err) {
  const std::optional<std::string> bytes = read_file(o.script);
  if (!bytes) {
    err << "velmo: cannot read " << o.script.string() << '\n';
    return 1;
  }
  const tools::DisassemblyResult r = tools::disassemble(
      std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size()));
  for (const tools::DisassemblyWarning& w : r.warnings) {
    char offset[16];
    std::snprintf(offset, sizeof offset, "0x%04X", w.offset);
    err << o.script.string() << ": warning: offset " << offset << ": " << w.message << '\n';
  }
  if (o.output) {
    if (!write_file(*o.output, r.source)) {
      err << "velmo: cannot write " << o.output->string() << '\n';
      return 1;
    }
  } else {
    out << r.source;
  }
  return 0;
}

}  // namespace velmo::app
