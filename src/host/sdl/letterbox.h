#pragma once
// Where the 640 x 480 picture stands in the window, and where a point of the window falls on
// the screen: the largest whole scale that fits (a crisp picture), a smaller fractional one
// only in a window too small for 1:1, centred with black bars, its proportions kept; or, to
// fill the window, the largest picture of those proportions.

namespace velmo::host::sdl {

struct Rect {
  int x = 0;
  int y = 0;
  int w = 0;
  int h = 0;
  bool operator==(const Rect&) const = default;
};

// The picture's rectangle in an output of out_w x out_h pixels.
Rect fit_picture(int out_w, int out_h);

struct Point {
  int x = 0;
  int y = 0;
  bool operator==(const Point&) const = default;
};

// For --scale fit: the largest picture of the screen's proportions, centred, whatever its
// scale.
Rect fill_picture(int out_w, int out_h);

// The whole factor by which a picture shown at `picture`'s size is first enlarged, every
// pixel a sharp square, before one smooth step takes it to that size: the largest that does
// not pass it, at least 1.
int sharp_factor(const Rect& picture);

// The screen pixel under output point (x, y), clamped to the screen: a point on a bar gives
// the nearest edge pixel.
Point to_screen(const Rect& picture, int x, int y);

// The largest whole factor at which a window of 640 x 480 pixels fits a desktop of w x h.
int fitting_scale(int desktop_w, int desktop_h);

}  // namespace velmo::host::sdl
