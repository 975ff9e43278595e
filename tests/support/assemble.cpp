#include "support/assemble.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "tools/asm/assembler.h"
#include "tools/disasm/disassembler.h"

namespace velmo::test {

namespace {

std::string report(const tools::AssemblyResult& r) {
  std::string text;
  for (const tools::SourceError& e : r.errors) text += tools::format_error("script", e) + "\n";
  return text;
}

}  // namespace

Bytes assemble_script(std::string_view source) {
  tools::AssemblyResult r = tools::assemble(source);
  if (!r.ok()) {
    ADD_FAILURE() << "the script does not assemble:\n" << report(r) << "source:\n" << source;
    return {};
  }
  // Every script of the tests also checks the tools: its disassembly must give it back.
  const tools::DisassemblyResult d = tools::disassemble(r.bytes);
  const tools::AssemblyResult again = tools::assemble(d.source);
  EXPECT_TRUE(again.ok() && again.bytes == r.bytes)
      << "the disassembly does not assemble to the same bytes:\n"
      << report(again) << d.source;
  return std::move(r.bytes);
}

}  // namespace velmo::test
