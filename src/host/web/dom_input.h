#pragma once
// The browser's input as the PC sees it, kept free of emscripten's headers so that it is
// checked natively and under node alike. Keys go by KeyboardEvent.code, the physical key
// whatever the layout, which names the same keys as the USB usage codes that the window
// player's key table is indexed by: one table of scan codes serves both players.

#include <cstdint>
#include <string_view>
#include <vector>

namespace velmo::host::web {

// The USB usage code of the key a KeyboardEvent.code names; 0 for a name the PC has no key for.
int usage_of(std::string_view dom_code);

// The scan code set 1 bytes the key sends, as host/player/scancodes.h gives them.
std::vector<uint8_t> set1_bytes_of(std::string_view dom_code, bool down);

struct ScreenPoint {
  int x = 0;
  int y = 0;
  bool operator==(const ScreenPoint&) const = default;
};

// A point of the canvas in CSS pixels (from its top left corner) on the screen, when the page
// shows the canvas at css_w x css_h: the page scales the picture, so the point scales back.
// Clamped to the screen, so that a drag past the edge holds the pointer at the edge.
ScreenPoint to_screen(double css_x, double css_y, double css_w, double css_h);

}  // namespace velmo::host::web
