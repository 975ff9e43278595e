#pragma once
// The values of a state block's fields, read from its bytes: what `velmo save show` prints and
// what `velmo save diff` compares. A field reads as a list of items (one per flag, variable,
// colour, page-table entry or byte, or one for a whole word or text), each under the name by
// which a script or a reader of the block knows it.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "format/state_block.h"

namespace velmo::tools::save {

using Block = std::span<const uint8_t, format::state_block_size>;

uint8_t byte_at(Block b, unsigned offset);
uint16_t word_at(Block b, unsigned offset);
std::span<const uint8_t> field_bytes(Block b, const format::StateField& f);

// Flag i (0 to 1,023) and variable v (0 for @, 1 to 26 for A to Z).
uint8_t flag(Block b, int i);
uint16_t var(Block b, int v);

// A 0GRB palette word as the screen shows it once the palette is on show: each 4-bit component
// c goes to the DAC as 4c, and the DAC's 6-bit value v shows as round(v x 255 / 63).
uint32_t colour_rgb(uint16_t grb);
std::string rgb_text(uint32_t rgb);  // "#RRGGBB"

// A text field's characters up to its first zero byte (all of them when there is none).
std::string text_of(std::span<const uint8_t> bytes);

struct Item {
  std::string name;   // "flag(5)", "A", "text_x", "palette[3]", "user_area[18]"
  std::string value;  // as shown
  std::string raw;    // what it holds (its bytes, or a flag's four bits): what diff compares

  bool zero() const { return raw.find_first_not_of('\0') == std::string::npos; }
};

// The items of field f, in block order. Together they show every byte of the field.
std::vector<Item> field_items(Block b, const format::StateField& f);

// The value of a word or byte field as shown: decimal and hex, and for mode_flags the names of
// its bits.
std::string number_text(const format::StateField& f, unsigned v);

}  // namespace velmo::tools::save
