// Measures the window player's time from a key to the changed picture: sends the key through
// the X server to the focused window and watches one pixel of it until it changes. Built and run by
// window_player.sh under Xvfb.
//   window_probe WINDOW X Y COUNT
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

// From the X test extension (libXtst), whose header Debian ships only with its -dev package:
// a key as if typed, the way xdotool sends it.
extern "C" int XTestFakeKeyEvent(Display* display, unsigned int keycode, Bool is_press,
                                 unsigned long delay);

namespace {

using Clock = std::chrono::steady_clock;

unsigned long pixel(Display* display, Window window, int x, int y) {
  XImage* image = XGetImage(display, window, x, y, 1, 1, AllPlanes, ZPixmap);
  if (image == nullptr) return 0;
  const unsigned long value = XGetPixel(image, 0, 0);
  XDestroyImage(image);
  return value;
}

void send_key(Display* display, bool press) {
  XTestFakeKeyEvent(display, XKeysymToKeycode(display, XK_space), press ? True : False, 0);
  XFlush(display);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: window_probe WINDOW X Y COUNT\n");
    return 2;
  }
  const Window window = std::strtoul(argv[1], nullptr, 0);
  const int x = std::atoi(argv[2]);
  const int y = std::atoi(argv[3]);
  const int count = std::atoi(argv[4]);
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "window_probe: no X display\n");
    return 1;
  }
  std::vector<double> ms;
  for (int i = 0; i < count; ++i) {
    const unsigned long before = pixel(display, window, x, y);
    // The game's wait ends on the release, at a later tick than the press.
    send_key(display, true);
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    const Clock::time_point sent = Clock::now();
    send_key(display, false);
    bool changed = false;
    while (Clock::now() - sent < std::chrono::seconds(2)) {
      if (pixel(display, window, x, y) != before) {
        changed = true;
        break;
      }
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    if (!changed) {
      std::fprintf(stderr, "window_probe: press %d changed nothing\n", i + 1);
      return 1;
    }
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - sent).count());
    // A pause of no fixed length, so that the releases fall at every point of a tick.
    std::this_thread::sleep_for(std::chrono::microseconds(40'000 + std::rand() % 17'000));
  }
  XCloseDisplay(display);
  std::sort(ms.begin(), ms.end());
  const auto at = [&](double q) { return ms[static_cast<size_t>(q * (ms.size() - 1))]; };
  std::printf("key to picture: %d presses, median %.1f ms, 90th percentile %.1f ms, most %.1f ms\n",
              count, at(0.5), at(0.9), ms.back());
  return 0;
}
