#include "host/fonts/shift_jis.h"

namespace velmo::host::fonts {

std::optional<uint16_t> shift_jis_to_jis(uint16_t code) {
  const int lead = code >> 8;
  const int trail = code & 0xFF;
  const bool lead_ok = (lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xEF);
  const bool trail_ok = trail >= 0x40 && trail <= 0xFC && trail != 0x7F;
  if (!lead_ok || !trail_ok) return std::nullopt;
  // Lead bytes E0h-EFh go on where 9Fh stopped.
  int row = (lead - (lead <= 0x9F ? 0x70 : 0xB0)) * 2;
  int cell = 0;
  if (trail < 0x9F) {
    row -= 1;
    // 7Fh is no trail byte, so the cells above it start one byte later.
    cell = trail - (trail < 0x80 ? 0x1F : 0x20);
  } else {
    cell = trail - 0x7E;
  }
  return static_cast<uint16_t>(row << 8 | cell);
}

}  // namespace velmo::host::fonts
