#pragma once
// A line of the window's own over the picture, such as where F12's screenshot went: drawn in
// the black bar above the game area, in the font service's one-byte glyphs, into the frame the
// window shows only (the game's video memory and the dumps never see it).

#include <string>
#include <string_view>

#include "host/host.h"

namespace velmo::host::sdl {

// The columns a notice may take: the frame's width in one-byte glyphs, less a margin each side.
inline constexpr int notice_columns = Frame::width / 8 - 2;

// `text` as the notice shows it: bytes outside printable ASCII as '?', and a text longer than
// the line cut to its end with "..." in front (the end of a path says most).
std::string notice_line(std::string_view text);

// Draws notice_line(text) into the bar above the game area, one column in from the left.
void draw_notice(Machine& machine, Frame& frame, std::string_view text);

}  // namespace velmo::host::sdl
