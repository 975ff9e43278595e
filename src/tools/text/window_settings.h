#pragma once
// The text window's settings where a text is drawn, as far as a script's own constant
// assignments tell them: an unknown setting is empty.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "format/text_flow.h"

namespace velmo::tools::text {

enum class Setting : uint8_t {
  left,
  top,
  right,
  bottom,
  x,
  y,
  char_advance,
  line_height,
  colour,
};
inline constexpr size_t setting_count = 9;

struct WindowSettings {
  std::array<std::optional<uint16_t>, setting_count> values;

  std::optional<uint16_t>& operator[](Setting s) { return values[static_cast<size_t>(s)]; }
  const std::optional<uint16_t>& operator[](Setting s) const {
    return values[static_cast<size_t>(s)];
  }
  bool operator==(const WindowSettings&) const = default;
};

// Per setting: kept where both agree, unknown where they differ.
WindowSettings join(const WindowSettings& a, const WindowSettings& b);

// The window for the flow when its edges, advance and line height are known: the cursor starts
// where the settings put it, else at the window's left edge (and top).
std::optional<format::TextWindow> flow_window(const WindowSettings& s);
bool knows_row(const WindowSettings& s);

// "text_left=3 text_right=77 ..." for the known settings (empty when none is known), and back.
std::string describe(const WindowSettings& s);
WindowSettings parse_settings(std::string_view described);

}  // namespace velmo::tools::text
