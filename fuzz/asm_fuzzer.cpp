// Assembles arbitrary text. Whatever the text is, the assembler must come back with bytes or
// with errors that name a place in the source: a crash, a sanitizer report, a hang or a result
// that breaks these rules is a fault of the assembler.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "format/script_header.h"
#include "tools/asm/assembler.h"
#include "tools/asm/lexer.h"
#include "tools/asm/source_parser.h"

namespace {

bool is_data_source(std::string_view source) {
  using velmo::tools::assembly::TokenKind;
  const std::vector<velmo::tools::assembly::Token> tokens = velmo::tools::assembly::lex(source);
  size_t i = 0;
  while (i < tokens.size() && tokens[i].kind == TokenKind::newline) ++i;
  return i + 1 < tokens.size() && tokens[i].kind == TokenKind::directive &&
         tokens[i].text == "format" && tokens[i + 1].kind == TokenKind::identifier &&
         tokens[i + 1].text == "data";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view source(reinterpret_cast<const char*>(data), size);
  const velmo::tools::AssemblyResult r = velmo::tools::assemble(source);
  if (r.ok()) {
    // No written file is larger than the assembler allows: a script must fit its buffer, and a
    // data file (whose first line is `.format data`) has a bound of its own.
    const size_t limit = is_data_source(source) ? velmo::tools::assembly::data_limit
                                                : velmo::format::script_buffer_limit;
    if (r.bytes.size() > limit) std::abort();
  } else {
    if (!r.bytes.empty()) std::abort();
    for (const velmo::tools::SourceError& e : r.errors) {
      if (e.line < 1 || e.column < 1 || e.message.empty()) std::abort();
      (void)velmo::tools::format_error("fuzz", e);
    }
  }
  return 0;
}
