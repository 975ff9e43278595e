#include "host/web/dom_input.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <utility>

#include "host/host.h"
#include "host/player/scancodes.h"

namespace velmo::host::web {
namespace {

using Entry = std::pair<std::string_view, int>;

// The names that are not a run of letters, digits, function keys or keypad digits.
constexpr auto named = std::to_array<Entry>({
    {"Enter", 40},
    {"Escape", 41},
    {"Backspace", 42},
    {"Tab", 43},
    {"Space", 44},
    {"Minus", 45},
    {"Equal", 46},
    {"BracketLeft", 47},
    {"BracketRight", 48},
    {"Backslash", 49},
    {"Semicolon", 51},
    {"Quote", 52},
    {"Backquote", 53},
    {"Comma", 54},
    {"Period", 55},
    {"Slash", 56},
    {"CapsLock", 57},
    {"PrintScreen", 70},
    {"ScrollLock", 71},
    {"Pause", 72},
    {"Insert", 73},
    {"Home", 74},
    {"PageUp", 75},
    {"Delete", 76},
    {"End", 77},
    {"PageDown", 78},
    {"ArrowRight", 79},
    {"ArrowLeft", 80},
    {"ArrowDown", 81},
    {"ArrowUp", 82},
    {"NumLock", 83},
    {"NumpadDivide", 84},
    {"NumpadMultiply", 85},
    {"NumpadSubtract", 86},
    {"NumpadAdd", 87},
    {"NumpadEnter", 88},
    {"Numpad0", 98},
    {"NumpadDecimal", 99},
    {"IntlBackslash", 100},
    {"ContextMenu", 101},
    {"IntlRo", 135},
    {"KanaMode", 136},
    {"IntlYen", 137},
    {"Convert", 138},
    {"NonConvert", 139},
    {"ControlLeft", 224},
    {"ShiftLeft", 225},
    {"AltLeft", 226},
    {"MetaLeft", 227},
    {"ControlRight", 228},
    {"ShiftRight", 229},
    {"AltRight", 230},
    {"MetaRight", 231},
    {"OSLeft", 227},
    {"OSRight", 231},
    {"Lang1", 144},
    {"Lang2", 145},
    {"F11", 68},
    {"F12", 69},
    {"Digit0", 39},
    {"NumpadComma", 133},
    {"NumpadEqual", 103},
});

// The number after `prefix` when the name is that prefix and one or two digits.
int number_after(std::string_view name, std::string_view prefix) {
  if (!name.starts_with(prefix)) return -1;
  const std::string_view digits = name.substr(prefix.size());
  if (digits.empty() || digits.size() > 2) return -1;
  int n = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return -1;
    n = n * 10 + (c - '0');
  }
  return n;
}

}  // namespace

int usage_of(std::string_view dom_code) {
  if (dom_code.size() == 4 && dom_code.starts_with("Key") && dom_code[3] >= 'A' &&
      dom_code[3] <= 'Z') {
    return 4 + (dom_code[3] - 'A');
  }
  for (const Entry& e : named) {
    if (e.first == dom_code) return e.second;
  }
  if (const int d = number_after(dom_code, "Digit"); d >= 1 && d <= 9) return 29 + d;
  if (const int d = number_after(dom_code, "Numpad"); d >= 1 && d <= 9) return 88 + d;
  if (const int f = number_after(dom_code, "F"); f >= 1 && f <= 10) return 57 + f;
  return 0;
}

std::vector<uint8_t> set1_bytes_of(std::string_view dom_code, bool down) {
  const int usage = usage_of(dom_code);
  if (usage == 0) return {};
  return player::set1_bytes(usage, down);
}

ScreenPoint to_screen(double css_x, double css_y, double css_w, double css_h) {
  const auto scale = [](double v, double extent, int pixels) {
    if (!(extent > 0)) return 0;
    const double p = std::floor(v * pixels / extent);
    return static_cast<int>(std::clamp(p, 0.0, static_cast<double>(pixels - 1)));
  };
  return {scale(css_x, css_w, Frame::width), scale(css_y, css_h, Frame::height)};
}

}  // namespace velmo::host::web
