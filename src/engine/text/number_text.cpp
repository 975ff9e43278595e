#include "engine/text/number_text.h"

#include "format/stream_bytes.h"

namespace velmo::engine {

namespace {

// The compact form 62h xx is the Shift-JIS character 82xxh; 824Fh is the full-width zero.
constexpr uint8_t wide_digit_lead = 0x62;
constexpr uint8_t wide_digit_zero = 0x4F;

uint16_t first_divisor(uint16_t value, uint8_t digits) {
  if (digits == 0) {
    for (const uint16_t d : {10000, 1000, 100, 10}) {
      if (d <= value) return d;
    }
    return 1;
  }
  constexpr uint16_t fixed[] = {1, 10, 100, 1000, 10000};
  return fixed[digits > 5 ? 4 : digits - 1];
}

}  // namespace

void format_number(Engine& e, uint16_t value, uint8_t number_format) {
  const uint8_t digits = number_format & 0x0F;
  const bool one_byte = (number_format & 0xF0) != 0;
  uint16_t at = layout::number_text;
  auto put = [&](uint8_t b) {
    e.ds.set_byte(at, b);
    at = static_cast<uint16_t>(at + 1);
  };
  if (one_byte) put(format::text_run);
  for (uint16_t divisor = first_divisor(value, digits); divisor != 0; divisor /= 10) {
    // Too few digits leave the whole quotient in the first: a code past the digit nine.
    const uint16_t q = value / divisor;
    value = static_cast<uint16_t>(value % divisor);
    if (one_byte) {
      const auto b = static_cast<uint8_t>(0x30 + q);
      // A digit byte that would end the run early would let the text read on past the buffer.
      put(b == format::text_run ? uint8_t{'?'} : b);
    } else {
      put(wide_digit_lead);
      put(static_cast<uint8_t>(wide_digit_zero + q));
    }
  }
  if (one_byte) put(format::text_run);
  put(format::block_end);
}

}  // namespace velmo::engine
