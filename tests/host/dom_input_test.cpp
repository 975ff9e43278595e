#include "host/web/dom_input.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "host/player/scancodes.h"

namespace velmo::host::web {
namespace {

struct KeyCase {
  const char* code;
  std::vector<uint8_t> down;
  std::vector<uint8_t> up;
};

// The names of the browser reach the bytes of the window player's table.
TEST(DomInput, KeyNamesSendThePcKeyboardsBytes) {
  const std::vector<KeyCase> cases = {
      {"KeyA", {0x1E}, {0x9E}},
      {"KeyZ", {0x2C}, {0xAC}},
      {"KeyQ", {0x10}, {0x90}},
      {"Digit1", {0x02}, {0x82}},
      {"Digit9", {0x0A}, {0x8A}},
      {"Digit0", {0x0B}, {0x8B}},
      {"Enter", {0x1C}, {0x9C}},
      {"Escape", {0x01}, {0x81}},
      {"Space", {0x39}, {0xB9}},
      {"F1", {0x3B}, {0xBB}},
      {"F10", {0x44}, {0xC4}},
      {"F11", {0x57}, {0xD7}},
      {"ArrowUp", {0xE0, 0x48}, {0xE0, 0xC8}},
      {"ArrowLeft", {0xE0, 0x4B}, {0xE0, 0xCB}},
      {"NumpadEnter", {0xE0, 0x1C}, {0xE0, 0x9C}},
      {"Numpad1", {0x4F}, {0xCF}},
      {"Numpad9", {0x49}, {0xC9}},
      {"Numpad0", {0x52}, {0xD2}},
      {"ShiftLeft", {0x2A}, {0xAA}},
      {"ControlRight", {0xE0, 0x1D}, {0xE0, 0x9D}},
      {"IntlYen", {0x7D}, {0xFD}},
      {"NonConvert", {0x7B}, {0xFB}},
  };
  for (const KeyCase& c : cases) {
    EXPECT_EQ(set1_bytes_of(c.code, true), c.down) << c.code;
    EXPECT_EQ(set1_bytes_of(c.code, false), c.up) << c.code;
  }
}

TEST(DomInput, NamesWithoutAPcKeySendNothing) {
  for (const char* code : {"", "Key", "KeyAB", "Keya", "Digit", "Digit10", "F0", "F13", "F1x",
                           "Numpad", "Numpad10", "Fn", "AudioVolumeUp", "Unidentified"}) {
    EXPECT_TRUE(set1_bytes_of(code, true).empty()) << '"' << code << '"';
  }
}

// Every key the window player knows has a browser name that reaches it, once.
TEST(DomInput, EveryKeyOfTheTableHasABrowserName) {
  std::vector<std::string> names;
  for (char c = 'A'; c <= 'Z'; ++c) names.push_back(std::string("Key") + c);
  for (int i = 0; i <= 9; ++i) names.push_back("Digit" + std::to_string(i));
  for (int i = 0; i <= 9; ++i) names.push_back("Numpad" + std::to_string(i));
  for (int i = 1; i <= 12; ++i) names.push_back("F" + std::to_string(i));
  for (const char* n :
       {"Enter",         "Escape",         "Backspace",      "Tab",          "Space",
        "Minus",         "Equal",          "BracketLeft",    "BracketRight", "Backslash",
        "Semicolon",     "Quote",          "Backquote",      "Comma",        "Period",
        "Slash",         "CapsLock",       "PrintScreen",    "ScrollLock",   "Insert",
        "Home",          "PageUp",         "Delete",         "End",          "PageDown",
        "ArrowRight",    "ArrowLeft",      "ArrowDown",      "ArrowUp",      "NumLock",
        "NumpadDivide",  "NumpadMultiply", "NumpadSubtract", "NumpadAdd",    "NumpadEnter",
        "NumpadDecimal", "IntlBackslash",  "ContextMenu",    "IntlRo",       "KanaMode",
        "IntlYen",       "Convert",        "NonConvert",     "ControlLeft",  "ShiftLeft",
        "AltLeft",       "MetaLeft",       "ControlRight",   "ShiftRight",   "AltRight",
        "MetaRight"}) {
    names.emplace_back(n);
  }
  std::vector<int> reached;
  for (const std::string& n : names) {
    const int usage = usage_of(n);
    ASSERT_NE(usage, 0) << n;
    reached.push_back(usage);
  }
  // The usages the table gives bytes to, except 50 (the ISO key beside Enter, which the
  // browser calls Backslash like the key it stands for).
  for (int usage = 0; usage < 256; ++usage) {
    if (usage == 50 || player::set1_bytes(usage, true).empty()) continue;
    EXPECT_EQ(std::count(reached.begin(), reached.end(), usage), 1) << "usage " << usage;
  }
}

struct PointCase {
  double x, y, w, h;
  ScreenPoint want;
};

TEST(DomInput, CanvasPointsScaleBackToTheScreen) {
  const std::vector<PointCase> cases = {
      {0, 0, 640, 480, {0, 0}},
      {639.9, 479.9, 640, 480, {639, 479}},
      {1280, 960, 1280, 960, {639, 479}},
      {640, 480, 1280, 960, {320, 240}},
      {1.9, 1.9, 1280, 960, {0, 0}},
      {2, 2, 1280, 960, {1, 1}},
      {100, 75, 320, 240, {200, 150}},
      {-5, -5, 640, 480, {0, 0}},
      {5000, 5000, 640, 480, {639, 479}},
      {10, 10, 0, 0, {0, 0}},
      // A page that stretches the canvas unevenly scales each axis on its own.
      {480, 240, 960, 480, {320, 240}},
  };
  for (const PointCase& c : cases) {
    EXPECT_EQ(to_screen(c.x, c.y, c.w, c.h), c.want)
        << c.x << "," << c.y << " of " << c.w << "x" << c.h;
  }
}

}  // namespace
}  // namespace velmo::host::web
