#include "host/png_writer.h"

#include <png.h>

#include <algorithm>
#include <cstddef>
#include <stdexcept>
#include <string>

#include "common/host_files.h"

namespace velmo::host {
namespace {

constexpr size_t rgb_size = 3;

// libpng's simplified interface keeps its error handling inside the library, so no longjmp
// ever crosses our frames.
png_image blank_image() {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  return image;
}

[[noreturn]] void fail(png_image& image, const std::string& what,
                       const std::filesystem::path& path) {
  std::string message = what + " " + path.string() + ": " + image.message;
  png_image_free(&image);
  throw std::runtime_error(message);
}

// The encoded file is put in place whole: libpng writing to the path itself would remove
// whatever stood there when the write fails, a device node included.
void write_image(png_image& image, const std::filesystem::path& path, const void* pixels,
                 const void* colour_map) {
  png_alloc_size_t size = 0;
  if (!png_image_write_get_memory_size(image, size, 0, pixels, 0, colour_map)) {
    fail(image, "cannot write", path);
  }
  std::vector<uint8_t> bytes(size);
  if (!png_image_write_to_memory(&image, bytes.data(), &size, 0, pixels, 0, colour_map)) {
    fail(image, "cannot write", path);
  }
  bytes.resize(size);
  png_image_free(&image);
  const std::string problem = write_whole_file(path, bytes, OtherTarget::write_into);
  if (!problem.empty()) throw std::runtime_error("cannot write " + path.string() + ": " + problem);
}

}  // namespace

void write_rgb_png(const std::filesystem::path& path, const PngImage& picture) {
  std::vector<uint8_t> rgb;
  rgb.reserve(picture.pixels.size() * rgb_size);
  for (uint32_t pixel : picture.pixels) {
    rgb.push_back(static_cast<uint8_t>(pixel >> 16));
    rgb.push_back(static_cast<uint8_t>(pixel >> 8));
    rgb.push_back(static_cast<uint8_t>(pixel));
  }
  png_image image = blank_image();
  image.width = static_cast<png_uint_32>(picture.width);
  image.height = static_cast<png_uint_32>(picture.height);
  image.format = PNG_FORMAT_RGB;
  write_image(image, path, rgb.data(), nullptr);
}

void write_png(const std::filesystem::path& path, const Frame& frame) {
  // The VGA shows at most 16 colours: their indexes, 4 bits a pixel, are an eighth of the RGB
  // rows and deflate faster, and a palette image is written without libpng's filter search.
  std::array<uint32_t, 16> colours{};
  size_t count = 0;
  std::vector<uint8_t> indexes(frame.pixels.size());
  uint32_t last = frame.pixels[0];
  uint8_t last_index = 0;
  colours[count++] = last;
  for (size_t i = 0; i < frame.pixels.size(); ++i) {
    const uint32_t pixel = frame.pixels[i];
    if (pixel != last) {
      const auto known = std::find(colours.begin(), colours.begin() + count, pixel);
      if (known == colours.begin() + count) {
        if (count == colours.size()) {
          write_rgb_png(
              path, {Frame::width, Frame::height, {frame.pixels.begin(), frame.pixels.end()}, {}});
          return;
        }
        colours[count++] = pixel;
      }
      last = pixel;
      last_index = static_cast<uint8_t>(known - colours.begin());
    }
    indexes[i] = last_index;
  }
  write_palette_png(path, Frame::width, Frame::height, indexes, colours);
}

void write_palette_png(const std::filesystem::path& path, int width, int height,
                       const std::vector<uint8_t>& indexes,
                       const std::array<uint32_t, 16>& colours) {
  std::vector<uint8_t> map;
  for (uint32_t c : colours) {
    map.push_back(static_cast<uint8_t>(c >> 16));
    map.push_back(static_cast<uint8_t>(c >> 8));
    map.push_back(static_cast<uint8_t>(c));
  }
  png_image image = blank_image();
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_RGB_COLORMAP;
  // libpng packs a map of at most 16 entries into 4 bits a pixel.
  image.colormap_entries = static_cast<png_uint_32>(colours.size());
  write_image(image, path, indexes.data(), map.data());
}

PngImage read_png(const std::filesystem::path& path, PngSize most) {
  // Read through the host's reader, so that a FIFO or a device is refused instead of blocking
  // libpng, and a file far larger than any picture velmo takes is never read whole.
  const FileBytes file = read_regular_file(path, png_file_limit);
  if (!file.ok()) throw std::runtime_error("cannot read " + path.string() + ": it " + file.problem);
  png_image image = blank_image();
  if (!png_image_begin_read_from_memory(&image, file.bytes.data(), file.bytes.size())) {
    fail(image, "cannot read", path);
  }
  if (image.width > static_cast<png_uint_32>(most.width) ||
      image.height > static_cast<png_uint_32>(most.height)) {
    const std::string message = "cannot read " + path.string() + ": it is " +
                                std::to_string(image.width) + " x " + std::to_string(image.height) +
                                " pixels";
    // libpng's own header limits keep both within an int.
    const PngSize size{static_cast<int>(image.width), static_cast<int>(image.height)};
    png_image_free(&image);
    throw PngTooLarge(message, size.width, size.height);
  }
  const bool mapped = (image.format & PNG_FORMAT_FLAG_COLORMAP) != 0;
  image.format = mapped ? PNG_FORMAT_RGB_COLORMAP : PNG_FORMAT_RGB;
  std::vector<uint8_t> data(PNG_IMAGE_SIZE(image));
  std::vector<uint8_t> map(mapped ? PNG_IMAGE_COLORMAP_SIZE(image) : 0);
  if (!png_image_finish_read(&image, nullptr, data.data(), 0, mapped ? map.data() : nullptr)) {
    fail(image, "cannot read", path);
  }
  PngImage out;
  out.width = static_cast<int>(image.width);
  out.height = static_cast<int>(image.height);
  const auto colour = [](const uint8_t* at) {
    return uint32_t{at[0]} << 16 | uint32_t{at[1]} << 8 | at[2];
  };
  if (mapped) {
    for (size_t i = 0; i < image.colormap_entries; ++i)
      out.palette.push_back(colour(&map[i * rgb_size]));
    // libpng hands indexes past the palette through as they are.
    const auto past = std::find_if(data.begin(), data.end(),
                                   [&](uint8_t index) { return index >= out.palette.size(); });
    if (past != data.end()) {
      const auto at = static_cast<size_t>(past - data.begin());
      const std::string message =
          "cannot read " + path.string() + ": the pixel at x " + std::to_string(at % image.width) +
          ", y " + std::to_string(at / image.width) + " has colour index " + std::to_string(*past) +
          ", past the " + std::to_string(out.palette.size()) + " entries of the palette";
      png_image_free(&image);
      throw std::runtime_error(message);
    }
    out.indexes = std::move(data);
    out.pixels.reserve(out.indexes.size());
    for (uint8_t index : out.indexes) out.pixels.push_back(out.palette[index]);
  } else {
    out.pixels.reserve(data.size() / rgb_size);
    for (size_t at = 0; at + rgb_size <= data.size(); at += rgb_size)
      out.pixels.push_back(colour(&data[at]));
  }
  png_image_free(&image);
  return out;
}

}  // namespace velmo::host
