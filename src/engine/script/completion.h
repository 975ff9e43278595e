#pragma once

#include <cstdint>

namespace velmo::engine {

// How a block ended.
enum class CompletionCode : uint8_t { end = 0, continue_loop = 1, break_loop = 2 };

struct BlockResult {
  CompletionCode code = CompletionCode::end;
  uint16_t position = 0;
};

// What a statement handler tells the loop: go on at `position`, or end the current block.
struct StatementResult {
  uint16_t position = 0;
  bool ends_block = false;
  CompletionCode code = CompletionCode::end;

  static StatementResult next(uint16_t at) { return {at, false, CompletionCode::end}; }
  static StatementResult end_block(uint16_t at, CompletionCode c) { return {at, true, c}; }
};

}  // namespace velmo::engine
