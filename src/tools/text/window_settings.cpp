#include "tools/text/window_settings.h"

#include <charconv>
#include <string_view>

namespace velmo::tools::text {

namespace {

constexpr std::array<std::string_view, setting_count> setting_names = {
    "text_left", "text_top",     "text_right",  "text_bottom", "text_x",
    "text_y",    "char_advance", "line_height", "text_colour"};

}  // namespace

WindowSettings join(const WindowSettings& a, const WindowSettings& b) {
  WindowSettings j;
  for (size_t i = 0; i < setting_count; ++i) {
    if (a.values[i] == b.values[i]) j.values[i] = a.values[i];
  }
  return j;
}

std::optional<format::TextWindow> flow_window(const WindowSettings& s) {
  using enum Setting;
  if (!s[left] || !s[right] || !s[char_advance]) return std::nullopt;
  format::TextWindow w;
  w.left = *s[left];
  w.right = *s[right];
  w.char_advance = *s[char_advance];
  w.top = s[top].value_or(0);
  w.bottom = s[bottom].value_or(0xFFFF);
  w.line_height = s[line_height].value_or(0);
  w.x = s[x].value_or(w.left);
  w.y = s[y].value_or(w.top);
  return w;
}

bool knows_row(const WindowSettings& s) {
  using enum Setting;
  return s[top] && s[bottom] && s[line_height] && s[y];
}

std::string describe(const WindowSettings& s) {
  std::string out;
  for (size_t i = 0; i < setting_count; ++i) {
    if (!s.values[i]) continue;
    if (!out.empty()) out += ' ';
    out += std::string(setting_names[i]) + '=' + std::to_string(*s.values[i]);
  }
  return out;
}

WindowSettings parse_settings(std::string_view described) {
  WindowSettings s;
  while (!described.empty()) {
    const size_t space = described.find(' ');
    const std::string_view word = described.substr(0, space);
    described = space == std::string_view::npos ? std::string_view() : described.substr(space + 1);
    const size_t equals = word.find('=');
    if (equals == std::string_view::npos) continue;
    for (size_t i = 0; i < setting_count; ++i) {
      if (word.substr(0, equals) != setting_names[i]) continue;
      unsigned v = 0;
      const std::string_view digits = word.substr(equals + 1);
      const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v);
      if (ec == std::errc() && end == digits.data() + digits.size() && v <= 0xFFFF) {
        s.values[i] = static_cast<uint16_t>(v);
      }
    }
  }
  return s;
}

}  // namespace velmo::tools::text
