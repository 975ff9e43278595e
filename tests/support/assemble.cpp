#include "support/assemble.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "tools/script/assembler.h"

namespace velmo::test {

Bytes assemble_script(std::string_view source) {
  tools::AssemblyResult r = tools::assemble(source);
  if (r.ok()) return std::move(r.bytes);
  std::string report;
  for (const tools::SourceError& e : r.errors) report += tools::format_error("script", e) + "\n";
  ADD_FAILURE() << "the script does not assemble:\n" << report << "source:\n" << source;
  return {};
}

}  // namespace velmo::test
