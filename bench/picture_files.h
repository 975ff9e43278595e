#pragma once
// The test pictures as the files the benchmarks read: each encoded by the image tool as a
// packed picture at (0, 0), and as a 4-bit palette PNG at zlib level 9 with the filter choice
// that gives libpng's smallest file for it.

#include <string>
#include <vector>

#include "test_pictures.h"

namespace velmo::bench {

struct PngSize {
  std::string filter;
  size_t bytes = 0;
};

struct PictureFiles {
  TestPicture picture;
  std::vector<uint8_t> packed;
  std::vector<uint8_t> png;
  std::string png_filter;
  // The level-9 file's size under every filter choice, in the order of png_filters().
  std::vector<PngSize> png_sizes;
};

PictureFiles picture_files(TestPicture picture);

// Made once, on first use.
const std::vector<PictureFiles>& all_picture_files();

}  // namespace velmo::bench
