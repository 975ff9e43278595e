#include "host/png_writer.h"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cstddef>
#include <span>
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

void put_be32(std::vector<uint8_t>& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

void put_chunk(std::vector<uint8_t>& out, const char (&type)[5], std::span<const uint8_t> data) {
  put_be32(out, static_cast<uint32_t>(data.size()));
  const size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  const uLong crc = crc32(0, out.data() + start, static_cast<uInt>(out.size() - start));
  put_be32(out, static_cast<uint32_t>(crc));
}

// A frame as a 4-bit palette PNG, encoded here: libpng's simplified writer takes one index a
// byte and packs them through its row transforms, which cost more than the deflate itself.
// The rows are unfiltered (as libpng leaves a palette picture) and deflated at level 3, as
// libpng's own fast setting does.
std::vector<uint8_t> frame_png(const std::vector<uint8_t>& indexes,
                               const std::array<uint32_t, 16>& colours) {
  constexpr size_t row_bytes = 1 + Frame::width / 2;  // the filter type, then two pixels a byte
  std::vector<uint8_t> rows(row_bytes * Frame::height);
  for (size_t y = 0; y < Frame::height; ++y) {
    uint8_t* row = rows.data() + y * row_bytes;
    const uint8_t* in = indexes.data() + y * Frame::width;
    row[0] = 0;
    for (size_t x = 0; x < Frame::width / 2; ++x) {
      row[1 + x] = static_cast<uint8_t>(in[2 * x] << 4 | in[2 * x + 1]);
    }
  }
  uLongf packed_size = compressBound(static_cast<uLong>(rows.size()));
  std::vector<uint8_t> packed(packed_size);
  if (compress2(packed.data(), &packed_size, rows.data(), static_cast<uLong>(rows.size()), 3) !=
      Z_OK) {
    throw std::runtime_error("cannot compress the screen");
  }
  packed.resize(packed_size);

  std::vector<uint8_t> header;
  put_be32(header, Frame::width);
  put_be32(header, Frame::height);
  // 4 bits a pixel, palette colours, deflate, no filter method beyond the first, not interlaced.
  header.insert(header.end(), {4, 3, 0, 0, 0});
  std::vector<uint8_t> palette;
  for (uint32_t c : colours) {
    palette.insert(palette.end(), {static_cast<uint8_t>(c >> 16), static_cast<uint8_t>(c >> 8),
                                   static_cast<uint8_t>(c)});
  }
  std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  put_chunk(out, "IHDR", header);
  put_chunk(out, "PLTE", palette);
  put_chunk(out, "IDAT", packed);
  put_chunk(out, "IEND", {});
  return out;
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
  // The VGA shows at most 16 colours: their indexes, 4 bits a pixel, are a sixth of the RGB
  // rows and deflate far faster, with no filter to search for.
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
  const std::string problem =
      write_whole_file(path, frame_png(indexes, colours), OtherTarget::write_into);
  if (!problem.empty()) throw std::runtime_error("cannot write " + path.string() + ": " + problem);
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
