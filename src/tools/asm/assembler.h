#pragma once
// The script assembler: source text in the velmo script language to a compiled script.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velmo::tools {

struct SourceError {
  int line = 0;
  int column = 0;
  std::string message;
};

struct AssemblyResult {
  std::vector<uint8_t> bytes;       // empty when there are errors
  std::vector<SourceError> errors;  // in source order
  bool ok() const { return errors.empty(); }
};

AssemblyResult assemble(std::string_view source);

// "FILE:LINE:COLUMN: error: message"
std::string format_error(std::string_view file, const SourceError& error);

}  // namespace velmo::tools
