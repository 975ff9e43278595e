#pragma once
// The text stream that PRINT_NUMBER builds in number_text and then runs.

#include <cstdint>

#include "engine/engine.h"

namespace velmo::engine {

// Bits 0-3 of number_format: the digit count (0 = as many as the value needs); bits 4-7: any
// set bit gives one-byte digits in a text run, none full-width digits.
void format_number(Engine& e, uint16_t value, uint8_t number_format);

}  // namespace velmo::engine
