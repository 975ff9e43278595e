#pragma once
// Argument lists: expressions, texts and blocks separated by 0x02, parsed into the ArgList
// that lives in the engine data segment.

#include <cstdint>

#include "engine/engine.h"

namespace velmo::engine {

enum class ArgKind : uint8_t { none = 0, number = 1, text = 2, block = 3 };

struct ArgsRead {
  uint16_t first_value = 0;
  uint16_t count = 0;
  uint16_t position = 0;
};

ArgsRead read_args(Engine& e, uint16_t position);

// Argument i counts from 0 here (argument 1 of the list is index 0).
inline ArgKind arg_kind(const Engine& e, int i) {
  return static_cast<ArgKind>(e.ds.byte(static_cast<uint16_t>(layout::arg_kind + i)));
}
inline uint16_t arg_value(const Engine& e, int i) {
  return e.ds.word(static_cast<uint16_t>(layout::arg_value + 2 * i));
}
inline uint16_t arg_count(const Engine& e) {
  return e.ds.word(layout::arg_count);
}

}  // namespace velmo::engine
