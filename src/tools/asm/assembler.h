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

// Where a string literal of the source went in the output, for tools that rewrite texts: the
// bytes it wrote start at `offset` (a text argument's: after its opening 06h), and the literal
// starts at `line` and `column` of the source (its opening quote).
enum class TextKind : uint8_t { run, item, argument };
struct TextListing {
  uint32_t offset = 0;
  uint32_t length = 0;
  TextKind kind = TextKind::run;
  int line = 0;
  int column = 0;
  std::string_view statement;  // a text argument's mnemonic
};

struct AssemblyResult {
  std::vector<uint8_t> bytes;       // empty when there are errors
  std::vector<TextListing> texts;   // in output order
  std::vector<SourceError> errors;  // in source order
  // What assembles but is likely not what was meant; in source order, with or without errors.
  std::vector<SourceError> warnings;
  bool ok() const { return errors.empty(); }
};

AssemblyResult assemble(std::string_view source);

// "FILE:LINE:COLUMN: error: message"
std::string format_error(std::string_view file, const SourceError& error);
// "FILE:LINE:COLUMN: warning: message"
std::string format_warning(std::string_view file, const SourceError& warning);

}  // namespace velmo::tools
