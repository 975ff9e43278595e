#include "host/sdl/letterbox.h"

#include <algorithm>

#include "host/host.h"

namespace velmo::host::sdl {

namespace {
constexpr int screen_w = Frame::width;
constexpr int screen_h = Frame::height;
}  // namespace

Rect fill_picture(int out_w, int out_h) {
  out_w = std::max(out_w, 1);
  out_h = std::max(out_h, 1);
  int w = 0;
  int h = 0;
  if (static_cast<long long>(out_w) * screen_h <= static_cast<long long>(out_h) * screen_w) {
    w = out_w;
    h = std::max(static_cast<int>(static_cast<long long>(out_w) * screen_h / screen_w), 1);
  } else {
    w = std::max(static_cast<int>(static_cast<long long>(out_h) * screen_w / screen_h), 1);
    h = out_h;
  }
  return {(out_w - w) / 2, (out_h - h) / 2, w, h};
}

Rect fit_picture(int out_w, int out_h) {
  out_w = std::max(out_w, 1);
  out_h = std::max(out_h, 1);
  const int whole = std::min(out_w / screen_w, out_h / screen_h);
  if (whole < 1) return fill_picture(out_w, out_h);
  const int w = screen_w * whole;
  const int h = screen_h * whole;
  return {(out_w - w) / 2, (out_h - h) / 2, w, h};
}

int sharp_factor(const Rect& picture) {
  return std::max(1, std::min(picture.w / screen_w, picture.h / screen_h));
}

Point to_screen(const Rect& picture, int x, int y) {
  const int w = std::max(picture.w, 1);
  const int h = std::max(picture.h, 1);
  // Floor division, so that a point left of or above the picture stays outside it.
  const auto scaled = [](int offset, int size, int span) {
    const long long n = static_cast<long long>(offset) * size;
    return static_cast<int>(n >= 0 ? n / span : -((-n + span - 1) / span));
  };
  return {std::clamp(scaled(x - picture.x, screen_w, w), 0, screen_w - 1),
          std::clamp(scaled(y - picture.y, screen_h, h), 0, screen_h - 1)};
}

int fitting_scale(int desktop_w, int desktop_h) {
  return std::max(1, std::min(desktop_w / screen_w, desktop_h / screen_h));
}

}  // namespace velmo::host::sdl
