#pragma once
// The four display pages: byte addressing on a page and the plane segments of a page, both
// through the page table in the state block.

#include <cstdint>

#include "engine/engine.h"

namespace velmo::engine {

// origin_offset + 80 x row + column, in 16-bit arithmetic.
uint16_t page_offset(const Engine& e, uint16_t column, uint16_t row);

// Pages 0, 1 and 2 are themselves; every other number is page 3.
uint16_t plane_segment(const Engine& e, uint16_t page, int plane);

// Segment of data-space bank 0 or 1 (any non-zero selector) for array access.
uint16_t bank_segment(const Engine& e, uint16_t bank);

}  // namespace velmo::engine
