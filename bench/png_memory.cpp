#include "png_memory.h"

#include <png.h>

#include <csetjmp>
#include <cstring>

namespace velmo::bench {

namespace {

constexpr std::array<PngFilter, 6> filters{{
    {"none", PNG_FILTER_NONE},
    {"sub", PNG_FILTER_SUB},
    {"up", PNG_FILTER_UP},
    {"avg", PNG_FILTER_AVG},
    {"paeth", PNG_FILTER_PAETH},
    {"all (heuristic)", PNG_ALL_FILTERS},
}};

void append(png_structp png, png_bytep data, size_t size) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + size);
}

void flush(png_structp) {}

struct Source {
  std::span<const uint8_t> file;
  size_t at = 0;
};

void take(png_structp png, png_bytep data, size_t size) {
  auto* in = static_cast<Source*>(png_get_io_ptr(png));
  if (size > in->file.size() - in->at) png_error(png, "the file ends early");
  std::memcpy(data, in->file.data() + in->at, size);
  in->at += size;
}

// Rows packed as the file stores them, two pixels a byte.
std::vector<uint8_t> packed_rows(const tools::image::IndexedImage& image) {
  const size_t stride = static_cast<size_t>(image.width) / 2;
  std::vector<uint8_t> rows(stride * static_cast<size_t>(image.height));
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; x += 2) {
      rows[static_cast<size_t>(y) * stride + static_cast<size_t>(x) / 2] =
          static_cast<uint8_t>(image.at(x, y) << 4 | image.at(x + 1, y));
    }
  }
  return rows;
}

}  // namespace

std::span<const PngFilter> png_filters() {
  return filters;
}

std::vector<uint8_t> encode_png(const tools::image::IndexedImage& image,
                                const std::array<uint32_t, 16>& palette, int level,
                                int filter_mask) {
  std::vector<uint8_t> out;
  std::vector<uint8_t> rows = packed_rows(image);
  std::vector<png_bytep> row_pointers(static_cast<size_t>(image.height));
  for (size_t y = 0; y < row_pointers.size(); ++y)
    row_pointers[y] = rows.data() + y * (static_cast<size_t>(image.width) / 2);
  std::array<png_color, 16> colours{};
  for (size_t i = 0; i < colours.size(); ++i) {
    colours[i] = {static_cast<png_byte>(palette[i] >> 16), static_cast<png_byte>(palette[i] >> 8),
                  static_cast<png_byte>(palette[i])};
  }

  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return {};
  }
  png_set_write_fn(png, &out, append, flush);
  png_set_IHDR(png, info, static_cast<png_uint_32>(image.width),
               static_cast<png_uint_32>(image.height), 4, PNG_COLOR_TYPE_PALETTE,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_PLTE(png, info, colours.data(), static_cast<int>(colours.size()));
  png_set_compression_level(png, level);
  png_set_compression_mem_level(png, 9);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, filter_mask);
  png_set_rows(png, info, row_pointers.data());
  png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

bool decode_png(std::span<const uint8_t> file, PngRows rows, std::vector<uint8_t>& out) {
  Source source{file};
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_set_read_fn(png, &source, take);
  png_read_info(png, info);
  if (rows == PngRows::index_bytes) png_set_packing(png);
  png_read_update_info(png, info);
  const size_t stride = png_get_rowbytes(png, info);
  const png_uint_32 height = png_get_image_height(png, info);
  out.resize(stride * height);
  for (png_uint_32 y = 0; y < height; ++y) png_read_row(png, out.data() + y * stride, nullptr);
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

}  // namespace velmo::bench
