#include "test_pictures.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace velmo::bench {

namespace {

using tools::image::IndexedImage;

// splitmix64: the same numbers on every platform, unlike the standard distributions.
class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed) {}
  uint64_t next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // 0 to n - 1.
  int below(int n) { return static_cast<int>(next() % static_cast<uint64_t>(n)); }
  int between(int lo, int hi) { return lo + below(hi - lo + 1); }

 private:
  uint64_t state_;
};

IndexedImage blank(uint8_t colour = 0) {
  IndexedImage image;
  image.width = picture_width;
  image.height = picture_height;
  image.pixels.assign(static_cast<size_t>(picture_width) * picture_height, colour);
  return image;
}

void put(IndexedImage& image, int x, int y, uint8_t colour) {
  if (x < 0 || y < 0 || x >= image.width || y >= image.height) return;
  image.pixels[static_cast<size_t>(y) * static_cast<size_t>(image.width) + static_cast<size_t>(x)] =
      colour;
}

// Lattice value noise from an integer hash, smoothly interpolated, in [0, 1].
double lattice(int x, int y, uint32_t seed) {
  uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u +
               seed * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  h ^= h >> 16;
  return (h & 0xFFFFFF) / double{0xFFFFFF};
}

double value_noise(double x, double y, uint32_t seed) {
  const int x0 = static_cast<int>(std::floor(x));
  const int y0 = static_cast<int>(std::floor(y));
  const double fx = x - x0;
  const double fy = y - y0;
  const double sx = fx * fx * (3 - 2 * fx);
  const double sy = fy * fy * (3 - 2 * fy);
  const double top =
      lattice(x0, y0, seed) + sx * (lattice(x0 + 1, y0, seed) - lattice(x0, y0, seed));
  const double bottom =
      lattice(x0, y0 + 1, seed) + sx * (lattice(x0 + 1, y0 + 1, seed) - lattice(x0, y0 + 1, seed));
  return top + sy * (bottom - top);
}

// Fractal noise: octaves of value noise, each twice the frequency and half the weight.
double fractal(double x, double y, uint32_t seed, int octaves = 5) {
  double sum = 0;
  double weight = 0.5;
  double total = 0;
  for (int o = 0; o < octaves; ++o) {
    sum += weight * value_noise(x, y, seed + static_cast<uint32_t>(o));
    total += weight;
    x *= 2;
    y *= 2;
    weight *= 0.5;
  }
  return sum / total;
}

struct Rgb {
  double r = 0;
  double g = 0;
  double b = 0;
};

Rgb mix(Rgb a, Rgb b, double t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

Rgb rgb_of(uint32_t c) {
  return {double(c >> 16 & 0xFF), double(c >> 8 & 0xFF), double(c & 0xFF)};
}

// Nearest palette colour to `c` by squared distance.
uint8_t nearest(const std::array<uint32_t, 16>& palette, Rgb c) {
  uint8_t best = 0;
  double best_d = 1e30;
  for (size_t i = 0; i < palette.size(); ++i) {
    const Rgb p = rgb_of(palette[i]);
    const double d = (p.r - c.r) * (p.r - c.r) * 0.30 + (p.g - c.g) * (p.g - c.g) * 0.59 +
                     (p.b - c.b) * (p.b - c.b) * 0.11;
    if (d < best_d) {
      best_d = d;
      best = static_cast<uint8_t>(i);
    }
  }
  return best;
}

// Floyd-Steinberg, left to right on every row.
IndexedImage error_diffuse(std::vector<Rgb> pixels, const std::array<uint32_t, 16>& palette) {
  IndexedImage image = blank();
  const auto at = [&](int x, int y) -> Rgb& {
    return pixels[static_cast<size_t>(y) * picture_width + static_cast<size_t>(x)];
  };
  const auto spread = [&](int x, int y, Rgb e, double w) {
    if (x < 0 || x >= picture_width || y >= picture_height) return;
    Rgb& p = at(x, y);
    p.r += e.r * w;
    p.g += e.g * w;
    p.b += e.b * w;
  };
  for (int y = 0; y < picture_height; ++y) {
    for (int x = 0; x < picture_width; ++x) {
      const Rgb c = at(x, y);
      const uint8_t index = nearest(palette, c);
      put(image, x, y, index);
      const Rgb p = rgb_of(palette[index]);
      const Rgb e{c.r - p.r, c.g - p.g, c.b - p.b};
      spread(x + 1, y, e, 7.0 / 16);
      spread(x - 1, y + 1, e, 3.0 / 16);
      spread(x, y + 1, e, 5.0 / 16);
      spread(x + 1, y + 1, e, 1.0 / 16);
    }
  }
  return image;
}

// A shape as an inside test, filled with `fill` and outlined `width` pixels wide with `outline`
// wherever a pixel that far away lies outside it.
void draw_shape(IndexedImage& image, int x0, int y0, int x1, int y1,
                const std::function<bool(int, int)>& inside, uint8_t fill, uint8_t outline,
                int width = 2) {
  for (int y = std::max(0, y0); y <= std::min(picture_height - 1, y1); ++y) {
    for (int x = std::max(0, x0); x <= std::min(picture_width - 1, x1); ++x) {
      if (!inside(x, y)) continue;
      const bool edge = !inside(x - width, y) || !inside(x + width, y) || !inside(x, y - width) ||
                        !inside(x, y + width);
      put(image, x, y, edge ? outline : fill);
    }
  }
}

void draw_ellipse(IndexedImage& image, int cx, int cy, int rx, int ry, uint8_t fill,
                  uint8_t outline) {
  draw_shape(
      image, cx - rx, cy - ry, cx + rx, cy + ry,
      [=](int x, int y) {
        const double dx = double(x - cx) / rx;
        const double dy = double(y - cy) / ry;
        return dx * dx + dy * dy <= 1.0;
      },
      fill, outline);
}

void draw_box(IndexedImage& image, int x0, int y0, int x1, int y1, uint8_t fill, uint8_t outline) {
  draw_shape(
      image, x0, y0, x1, y1, [=](int x, int y) { return x >= x0 && x <= x1 && y >= y0 && y <= y1; },
      fill, outline);
}

// A triangle with its apex at (cx, top) and its base from x0 to x1 at `bottom`.
void draw_roof(IndexedImage& image, int cx, int top, int x0, int x1, int bottom, uint8_t fill,
               uint8_t outline) {
  draw_shape(
      image, x0, top, x1, bottom,
      [=](int x, int y) {
        if (y < top || y > bottom) return false;
        const double t = double(y - top) / (bottom - top);
        return x >= cx - t * (cx - x0) && x <= cx + t * (x1 - cx);
      },
      fill, outline);
}

}  // namespace

TestPicture photographic_picture() {
  TestPicture p;
  p.name = "photographic";
  p.palette = {0x101418, 0x2A3A5C, 0x4A6FA5, 0x8CB4DC, 0xD8E8F4, 0xF4E4B0, 0xE09850, 0xA05A2C,
               0x5C3A20, 0x2E4A1C, 0x4E7A2C, 0x86AC48, 0x6A6A6E, 0xA8A8AC, 0x3C5A6C, 0xFFFFFF};
  const Rgb sky_top{40, 70, 140};
  const Rgb sky_low{230, 200, 160};
  std::vector<Rgb> pixels(static_cast<size_t>(picture_width) * picture_height);
  for (int y = 0; y < picture_height; ++y) {
    for (int x = 0; x < picture_width; ++x) {
      const double u = double(x) / picture_width;
      const double v = double(y) / picture_height;
      // Far ridge, near hills and a lake below the horizon at 62 %.
      const double ridge = 0.30 + 0.16 * fractal(u * 3, 0.5, 11, 6);
      const double hills = 0.45 + 0.12 * fractal(u * 2 + 7, 1.5, 23, 5);
      Rgb c;
      if (v < ridge) {
        const double cloud = std::max(0.0, fractal(u * 4, v * 10, 5) - 0.5) * 2;
        const double glow = std::exp(-((u - 0.7) * (u - 0.7) + (v - 0.25) * (v - 0.25)) * 30);
        c = mix(mix(sky_top, sky_low, v / ridge), Rgb{255, 250, 235}, std::min(1.0, cloud + glow));
      } else if (v < hills) {
        const double t = fractal(u * 20, v * 20, 31);
        c = mix(Rgb{70, 80, 110}, Rgb{140, 150, 170}, t * 0.8 + (v - ridge) * 0.5);
      } else if (v < 0.62) {
        const double t = fractal(u * 40, v * 40, 41);
        c = mix(Rgb{40, 80, 30}, Rgb{140, 175, 80}, t);
      } else {
        // The lake mirrors the hills and sky above, rippled and darkened.
        const double ripple = 0.02 * std::sin(v * 300 + 6 * fractal(u * 8, v * 30, 51));
        const double mirror = std::clamp(1.24 - v + ripple, 0.0, 0.99);
        const double t = fractal(u * 30, mirror * 30, 61);
        const Rgb above = mirror < ridge ? mix(sky_top, sky_low, mirror / ridge)
                                         : mix(Rgb{50, 90, 40}, Rgb{120, 150, 90}, t);
        c = mix(above, Rgb{30, 50, 70}, 0.35 + 0.4 * (v - 0.62));
      }
      pixels[static_cast<size_t>(y) * picture_width + static_cast<size_t>(x)] = c;
    }
  }
  p.image = error_diffuse(std::move(pixels), p.palette);
  return p;
}

TestPicture dithered_picture() {
  TestPicture p;
  p.name = "dithered";
  // Two ramps of 8: blues to white for the sky, browns to yellow for the floor and spheres.
  p.palette = {0x000020, 0x001048, 0x102878, 0x2848A0, 0x4870C0, 0x78A0D8, 0xB0D0EC, 0xFFFFFF,
               0x200800, 0x401800, 0x683010, 0x904C20, 0xB87030, 0xD89848, 0xF0C468, 0xFFF0A0};
  constexpr std::array<int, 16> bayer{0, 8, 2, 10, 12, 4, 14, 6, 3, 11, 1, 9, 15, 7, 13, 5};
  p.image = blank();
  // A level 0 to 7 of ramp `ramp`, dithered between its two nearest colours.
  const auto shade = [&](int x, int y, double t, int ramp) {
    const double level = std::clamp(t, 0.0, 1.0) * 7;
    const double threshold = (bayer[static_cast<size_t>((y & 3) * 4 + (x & 3))] + 0.5) / 16;
    const int base = std::min(7, static_cast<int>(level + threshold));
    put(p.image, x, y, static_cast<uint8_t>(8 * ramp + base));
  };
  struct Sphere {
    int cx, cy, r;
  };
  const std::array<Sphere, 4> spheres{
      {{150, 250, 90}, {360, 280, 70}, {520, 230, 100}, {270, 140, 45}}};
  for (int y = 0; y < picture_height; ++y) {
    for (int x = 0; x < picture_width; ++x) {
      double t = 0;
      int ramp = 0;
      bool done = false;
      for (const Sphere& s : spheres) {
        const double dx = double(x - s.cx) / s.r;
        const double dy = double(y - s.cy) / s.r;
        const double d2 = dx * dx + dy * dy;
        if (d2 > 1) continue;
        // Lambert light from the upper left, and a highlight.
        const double dz = std::sqrt(1 - d2);
        const double light = std::max(0.0, -0.5 * dx - 0.6 * dy + 0.62 * dz);
        t = 0.1 + 0.8 * light + 0.3 * std::pow(std::max(0.0, light), 20);
        ramp = 1;
        done = true;
        break;
      }
      if (!done) {
        if (y < 200) {
          t = 0.2 + 0.8 * y / 200.0;
          ramp = 0;
        } else {
          // A checked floor fading into the distance.
          const double depth = 200.0 / (y - 195);
          const bool check =
              (static_cast<int>((x - 320) * depth / 40 + 100) + static_cast<int>(depth * 4)) % 2 ==
              0;
          t = (check ? 0.75 : 0.35) * (1 - 0.1 * depth);
          ramp = 1;
        }
      }
      shade(x, y, t, ramp);
    }
  }
  return p;
}

TestPicture cartoon_picture() {
  TestPicture p;
  p.name = "cartoon";
  p.palette = {0x000000, 0x5CA0E8, 0xA8D8F8, 0xFFFFFF, 0x48A030, 0x2C6C1C, 0x8C5828, 0xD84830,
               0xF8D040, 0xF8B888, 0x3050A0, 0xA040A0, 0x808080, 0xF07890, 0x604020, 0xE8E0C8};
  p.image = blank(1);
  // Sky in two bands, then the ground.
  for (int y = 0; y < picture_height; ++y) {
    for (int x = 0; x < picture_width; ++x) {
      const uint8_t c = y < 100 ? 1 : y < 250 ? 2 : 4;
      put(p.image, x, y, c);
    }
  }
  Random random(7);
  draw_ellipse(p.image, 560, 60, 40, 40, 8, 0);  // the sun
  for (int i = 0; i < 4; ++i) {
    const int cx = random.between(40, 480);
    const int cy = random.between(30, 140);
    for (int k = 0; k < 3; ++k)
      draw_ellipse(p.image, cx + 28 * k, cy - (k == 1 ? 12 : 0), 30, 20, 3, 12);
  }
  draw_ellipse(p.image, 160, 300, 220, 60, 5, 0);  // a hill
  // Houses: wall, roof, door, two windows.
  for (int i = 0; i < 3; ++i) {
    const int x0 = 260 + 120 * i;
    const int y0 = 200 + 10 * i;
    draw_box(p.image, x0, y0, x0 + 90, y0 + 80, 15, 0);
    draw_roof(p.image, x0 + 45, y0 - 50, x0 - 10, x0 + 100, y0,
              static_cast<uint8_t>(7 + 4 * (i % 2)), 0);
    draw_box(p.image, x0 + 35, y0 + 40, x0 + 55, y0 + 80, 6, 0);
    draw_box(p.image, x0 + 8, y0 + 15, x0 + 28, y0 + 35, 2, 0);
    draw_box(p.image, x0 + 62, y0 + 15, x0 + 82, y0 + 35, 2, 0);
  }
  // Trees along the front.
  for (int i = 0; i < 6; ++i) {
    const int cx = 40 + 110 * i + random.between(-15, 15);
    draw_box(p.image, cx - 8, 300, cx + 8, 350, 14, 0);
    draw_ellipse(p.image, cx, 285, 36, 30, 4, 0);
  }
  // A character: body, head, eyes, mouth.
  draw_ellipse(p.image, 120, 340, 34, 46, 10, 0);
  draw_ellipse(p.image, 120, 270, 34, 32, 9, 0);
  draw_ellipse(p.image, 108, 264, 5, 7, 0, 0);
  draw_ellipse(p.image, 132, 264, 5, 7, 0, 0);
  draw_ellipse(p.image, 120, 285, 10, 5, 13, 0);
  // Flowers across the grass.
  for (int i = 0; i < 30; ++i) {
    const int cx = random.between(10, 630);
    const int cy = random.between(360, 395);
    draw_ellipse(p.image, cx, cy, 5, 5, static_cast<uint8_t>(i % 2 == 0 ? 13 : 8), 0);
  }
  return p;
}

TestPicture text_picture() {
  TestPicture p;
  p.name = "text";
  p.palette = {0x000000, 0x000060, 0x2040A0, 0xFFFFFF, 0x404040, 0xF8E040, 0x80C0FF, 0xA0A0A0,
               0x602020, 0xC04040, 0x208040, 0x60C080, 0x806020, 0xE0A060, 0xC0C0F0, 0x303060};
  p.image = blank(1);
  // Glyphs of 16 x 16: strokes along the grid of a full-width character, as the script's
  // text is drawn.
  Random random(3);
  constexpr int glyph_count = 400;
  std::vector<std::array<uint16_t, 16>> glyphs(glyph_count);
  for (auto& g : glyphs) {
    g.fill(0);
    const int strokes = random.between(3, 8);
    for (int s = 0; s < strokes; ++s) {
      const int kind = random.below(4);
      const int a = random.between(1, 14);
      const int from = random.between(1, 8);
      const int to = random.between(from + 3, 14);
      for (int i = from; i <= to; ++i) {
        if (kind == 0) g[static_cast<size_t>(a)] |= static_cast<uint16_t>(0x8000 >> i);
        if (kind == 1) g[static_cast<size_t>(i)] |= static_cast<uint16_t>(0x8000 >> a);
        if (kind >= 2) {
          const int col = kind == 2 ? i : 15 - i;
          g[static_cast<size_t>(std::clamp(a + i - from, 0, 15))] |=
              static_cast<uint16_t>(0x8000 >> col);
        }
      }
    }
  }
  const auto draw_glyph = [&](int x, int y, const std::array<uint16_t, 16>& g, uint8_t colour) {
    for (int shadow = 1; shadow >= 0; --shadow) {
      for (int r = 0; r < 16; ++r) {
        for (int c = 0; c < 16; ++c) {
          if ((g[static_cast<size_t>(r)] & (0x8000 >> c)) == 0) continue;
          put(p.image, x + c + shadow, y + r + shadow, shadow ? uint8_t{4} : colour);
        }
      }
    }
  };
  // A frame round the window, two pixels of light blue inside a dark line.
  draw_box(p.image, 8, 8, 631, 391, 1, 0);
  draw_box(p.image, 12, 12, 627, 387, 1, 6);
  // Lines of text: some start with a speaker's name in yellow, and lines end short.
  for (int line = 0; line < 17; ++line) {
    const int y = 28 + 21 * line;
    const int length = random.between(12, 37);
    const bool named = random.below(3) == 0;
    for (int i = 0; i < length; ++i) {
      const uint8_t colour = named && i < 4 ? uint8_t{5} : uint8_t{3};
      draw_glyph(24 + 16 * i, y, glyphs[static_cast<size_t>(random.below(glyph_count))], colour);
    }
  }
  return p;
}

std::vector<TestPicture> test_pictures() {
  return {photographic_picture(), dithered_picture(), cartoon_picture(), text_picture()};
}

}  // namespace velmo::bench
