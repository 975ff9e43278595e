#pragma once
// Two-byte Shift-JIS codes as JIS X 0208 row/cell codes, by the fixed arithmetic that maps one
// onto the other (no table): each lead byte covers two rows, its trail bytes 40h-9Eh the odd
// row and 9Fh-FCh the even one.

#include <cstdint>
#include <optional>

namespace velmo::host::fonts {

// The JIS X 0208 code ((row + 20h) << 8 | (cell + 20h)) of a Shift-JIS code (lead byte high);
// nullopt for a code outside the 94 rows: a bad lead or trail byte, or the rows beyond 94 that
// lead bytes F0h-FCh give.
std::optional<uint16_t> shift_jis_to_jis(uint16_t code);

}  // namespace velmo::host::fonts
