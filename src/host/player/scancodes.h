#pragma once
// Physical keys, as SDL numbers them (the USB usage codes, the same on every keyboard layout),
// turned into the scan code set 1 bytes a PC keyboard sends. Kept free of SDL's headers so
// that the table can be checked without a display.

#include <cstdint>
#include <vector>

namespace velmo::host::player {

// The bytes a key sends when pressed (`down`) or released: E0h first for the grey keys, the
// keypad's Enter and slash and the right Ctrl and Alt; the release sets bit 7 of the code
// byte (E0h keeps it). Empty for a key a PC keyboard does not have.
std::vector<uint8_t> set1_bytes(int sdl_scancode, bool down);

}  // namespace velmo::host::player
