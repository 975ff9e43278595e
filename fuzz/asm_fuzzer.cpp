// Assembles arbitrary text. Whatever the text is, the assembler must come back with bytes or
// with errors that name a place in the source: a crash, a sanitizer report, a hang or a result
// that breaks these rules is a fault of the assembler.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "tools/script/assembler.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view source(reinterpret_cast<const char*>(data), size);
  const velmo::tools::AssemblyResult r = velmo::tools::assemble(source);
  if (r.ok()) {
    // No written file is larger than the data format allows.
    if (r.bytes.size() > 0xFFFF) std::abort();
  } else {
    if (!r.bytes.empty()) std::abort();
    for (const velmo::tools::SourceError& e : r.errors) {
      if (e.line < 1 || e.column < 1 || e.message.empty()) std::abort();
      (void)velmo::tools::format_error("fuzz", e);
    }
  }
  return 0;
}
