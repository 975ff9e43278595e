// The compression table of docs/performance.md: for every test picture, the image tool's
// packed file against the 4-bit palette PNG at zlib level 9, and the PNG's size under each of
// libpng's filter choices. Both files are decoded again and compared with the picture first,
// so that no figure comes from a file that does not hold it; exits with 1 if one does not.
// Given a directory, it also writes each picture there as NAME.png and NAME.img to look at.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "picture_files.h"
#include "png_memory.h"

namespace {

using velmo::bench::PictureFiles;

bool packed_holds(const PictureFiles& f) {
  const auto decoded = velmo::tools::image::decode_picture(f.packed);
  return !decoded.ended_early && decoded.image.pixels == f.picture.image.pixels &&
         velmo::tools::image::check_limits(f.packed).lines.empty();
}

bool png_holds(const PictureFiles& f) {
  std::vector<uint8_t> rows;
  return velmo::bench::decode_png(f.png, velmo::bench::PngRows::index_bytes, rows) &&
         rows == f.picture.image.pixels;
}

void write_file(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

int main(int argc, char** argv) {
  const auto& files = velmo::bench::all_picture_files();
  bool all_hold = true;
  if (argc > 1) {
    for (const PictureFiles& f : files) {
      write_file(std::filesystem::path(argv[1]) / (f.picture.name + ".png"), f.png);
      write_file(std::filesystem::path(argv[1]) / (f.picture.name + ".img"), f.packed);
    }
  }
  std::printf("| picture | packed | PNG, level 9 | PNG filter | packed / PNG |\n");
  std::printf("|---|---|---|---|---|\n");
  for (const PictureFiles& f : files) {
    if (!packed_holds(f) || !png_holds(f)) {
      std::fprintf(stderr, "%s: a file does not decode to the picture\n", f.picture.name.c_str());
      all_hold = false;
    }
    std::printf("| %s | %zu | %zu | %s | %.3f |\n", f.picture.name.c_str(), f.packed.size(),
                f.png.size(), f.png_filter.c_str(),
                static_cast<double>(f.packed.size()) / static_cast<double>(f.png.size()));
  }
  std::printf("\n| picture |");
  for (const auto& s : files.front().png_sizes) std::printf(" %s |", s.filter.c_str());
  std::printf("\n|---|");
  for (size_t i = 0; i < files.front().png_sizes.size(); ++i) std::printf("---|");
  std::printf("\n");
  for (const PictureFiles& f : files) {
    std::printf("| %s |", f.picture.name.c_str());
    for (const auto& s : f.png_sizes) std::printf(" %zu |", s.bytes);
    std::printf("\n");
  }
  return all_hold ? 0 : 1;
}
