#pragma once
// Full-screen 640 x 400 pictures of 16 colours made in code, the same on every run: what the
// picture benchmarks decode and the size table compresses. Four kinds, as the pictures of a
// game are: photographic, dithered, flat cartoon-style, text-heavy. Only the photographic and
// dithered ones use the C library's floating-point functions, whose last bits another library
// may round differently, moving a pixel here and there.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/image/picture_codec.h"

namespace velmo::bench {

inline constexpr int picture_width = 640;
inline constexpr int picture_height = 400;

struct TestPicture {
  std::string name;
  tools::image::IndexedImage image;
  // 0xRRGGBB, the colours the indexes stand for.
  std::array<uint32_t, 16> palette{};
};

// Photographic: a landscape of smooth gradients and fractal texture in full colour, reduced to
// a 16-colour palette with Floyd-Steinberg error diffusion.
TestPicture photographic_picture();
// Dithered: gradients and shaded spheres, each pixel set by a 4 x 4 ordered-dither matrix
// between neighbouring colours of a ramp.
TestPicture dithered_picture();
// Flat cartoon-style: overlapping filled shapes in flat colours, each with a dark outline, on a
// two-colour sky and ground.
TestPicture cartoon_picture();
// Text-heavy: a scene and a message window holding lines of 16 x 16 glyphs drawn with a shadow.
TestPicture text_picture();

std::vector<TestPicture> test_pictures();

}  // namespace velmo::bench
