#pragma once
// `velmo image info|decode|encode`: its options (filled by cli.cpp) and what it does.

#include <cstdint>
#include <filesystem>
#include <iosfwd>

namespace velmo::app {

struct ImageOptions {
  std::filesystem::path input;
  std::filesystem::path output;
  bool crop = false;  // decode: the picture's own rectangle instead of the 640 x 400 page
  uint16_t x = 0;     // encode: the place written into the header
  uint16_t y = 0;
};

// Return the process exit status: 0 done, 1 the input was refused or a file could not be
// read or written. Warnings go to `err` and do not change the status.
int run_image_info(const ImageOptions& options, std::ostream& out, std::ostream& err);
int run_image_decode(const ImageOptions& options, std::ostream& err);
int run_image_encode(const ImageOptions& options, std::ostream& err);

}  // namespace velmo::app
