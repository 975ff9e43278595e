#pragma once
// Script data-space addressing: the two banks that array accesses of scripts reach, through
// the page table in the state block.

#include <cstdint>

#include "engine/engine.h"

namespace velmo::engine {

// Segment of data-space bank 0 or 1 (any non-zero selector) for array access.
inline uint16_t bank_segment(const Engine& e, uint16_t bank) {
  return e.ds.word(layout::page_table_entry(bank == 0 ? 0 : 1));
}

}  // namespace velmo::engine
