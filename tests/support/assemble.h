#pragma once
// Tests write their scripts in source form; this assembles them in-process.

#include <cstdint>
#include <string_view>
#include <vector>

#include "support/bytes.h"

namespace velmo::test {

// The compiled script of `source`. Assembly errors fail the calling test (each error is
// reported) and give an empty result. The script's disassembly must assemble to the same
// bytes, or the test fails too.
Bytes assemble_script(std::string_view source);

}  // namespace velmo::test
