#include "tools/script/assembler.h"

namespace velmo::tools {

AssemblyResult assemble(std::string_view) {
  return {{}, {{1, 1, "the assembler is not built yet"}}};
}

std::string format_error(std::string_view file, const SourceError& e) {
  return std::string(file) + ":" + std::to_string(e.line) + ":" + std::to_string(e.column) +
         ": error: " + e.message;
}

}  // namespace velmo::tools
