#pragma once
// The palette: the 16 DAC entries the game uses, programmed at the start of a retrace, and the
// palette statement that switches the video mode, sets the palette at once or fades to it.

#include <cstdint>
#include <optional>

#include "engine/engine.h"

namespace velmo::engine {

// A palette word holds blue in bits 0-3, red in bits 4-7 and green in bits 8-11, each 0 to 15.
struct PaletteColour {
  uint8_t red, green, blue;
};
inline constexpr PaletteColour colour_of(uint16_t word) {
  return {static_cast<uint8_t>((word >> 4) & 0x0F), static_cast<uint8_t>((word >> 8) & 0x0F),
          static_cast<uint8_t>(word & 0x0F)};
}

// DAC entry `index` = the colour of `word`, each component times 4 (full intensity is 60).
void set_dac_entry(Engine& e, uint8_t index, uint16_t word);
// Waits for the start of a vertical retrace, then programs entries 0 to 15 from shown_palette.
void show_palette(Engine& e);

// One fade step: every component of shown_palette moves one unit towards palette.
void fade_step(Engine& e);

// PALETTE's modes: 1 the video mode of before the start, 2 the stored palette shown at once,
// 3 faded in, any other the game's graphics mode. A fill sets every stored entry first; the
// stored palette comes back afterwards unless mode_flags says the fill is for good.
void palette_command(Engine& e, uint16_t mode, std::optional<uint16_t> fill);
// A load's way back into a fade of palette_command, then its end.
void resume_fade(Engine& e, const Place& place);

}  // namespace velmo::engine
