#include "picture_files.h"

#include <stdexcept>

#include "png_memory.h"
#include "tools/image/colour_words.h"

namespace velmo::bench {

PictureFiles picture_files(TestPicture picture) {
  PictureFiles f;
  std::array<uint16_t, 16> words{};
  for (size_t i = 0; i < words.size(); ++i)
    words[i] = tools::image::colour_word(picture.palette[i]);
  f.packed = tools::image::encode_picture(picture.image, 0, 0, words);
  for (const PngFilter& filter : png_filters()) {
    std::vector<uint8_t> png = encode_png(picture.image, picture.palette, 9, filter.mask);
    if (png.empty()) throw std::runtime_error("libpng could not write " + picture.name);
    f.png_sizes.push_back({filter.name, png.size()});
    if (f.png.empty() || png.size() < f.png.size()) {
      f.png = std::move(png);
      f.png_filter = filter.name;
    }
  }
  f.picture = std::move(picture);
  return f;
}

const std::vector<PictureFiles>& all_picture_files() {
  static const std::vector<PictureFiles> files = [] {
    std::vector<PictureFiles> out;
    for (TestPicture& p : test_pictures()) out.push_back(picture_files(std::move(p)));
    return out;
  }();
  return files;
}

}  // namespace velmo::bench
