// Disassembles arbitrary bytes and assembles the source again: whatever the bytes are, the
// source must come back to exactly them. A crash, a sanitizer report, a source the assembler
// refuses or one that gives other bytes is a fault of one of the two tools.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>

#include "tools/asm/assembler.h"
#include "tools/disasm/disassembler.h"

namespace {

// Longer inputs only repeat the data fallback.
constexpr size_t max_input_bytes = 65535;

bool assembler_built() {
  static const bool built = velmo::tools::assemble(".code\nEND\n").ok();
  return built;
}

[[noreturn]] void mismatch(const velmo::tools::DisassemblyResult& d,
                           const velmo::tools::AssemblyResult& a) {
  std::fprintf(stderr, "the source does not give the input back:\n%s\n", d.source.c_str());
  for (const velmo::tools::SourceError& e : a.errors) {
    std::fprintf(stderr, "%s\n", velmo::tools::format_error("source", e).c_str());
  }
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > max_input_bytes) return -1;
  const std::span<const uint8_t> bytes(data, size);
  const velmo::tools::DisassemblyResult d = velmo::tools::disassemble(bytes);
  if (!assembler_built()) return 0;
  const velmo::tools::AssemblyResult a = velmo::tools::assemble(d.source);
  if (!a.ok() || a.bytes.size() != size ||
      !std::equal(a.bytes.begin(), a.bytes.end(), bytes.begin())) {
    mismatch(d, a);
  }
  return 0;
}
