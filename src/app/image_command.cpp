#include "app/image_command.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/file_io.h"
#include "common/message_text.h"
#include "format/packed_image.h"
#include "host/png_writer.h"
#include "tools/image/colour_words.h"
#include "tools/image/picture_codec.h"

namespace velmo::app {

namespace {

namespace pi = format::packed_image;
using tools::image::IndexedImage;

constexpr int page_width = 640;
constexpr int page_height = 400;

std::string rgb_text(uint32_t rgb) {
  static constexpr char digits[] = "0123456789ABCDEF";
  std::string text = "#";
  for (int shift = 20; shift >= 0; shift -= 4) text += digits[rgb >> shift & 0xF];
  return text;
}

void warn_limits(const std::filesystem::path& path, std::span<const uint8_t> file,
                 std::ostream& err) {
  for (const std::string& w : tools::image::check_limits(file).lines) {
    err << printable(path.string()) << ": warning: " << w << '\n';
  }
}

// A PNG's pixels as the picture's colour numbers, and the picture's colour words.
struct Numbered {
  std::array<uint16_t, 16> words{};
  std::vector<uint8_t> pixels;
};

// Each colour is rounded to 5 bits a component: a warning names the first it changes and counts
// the rest.
void warn_rounded(const std::string& name, const std::vector<uint32_t>& colours,
                  std::ostream& err) {
  size_t changed = 0;
  for (uint32_t c : colours) {
    const uint32_t rounded = tools::image::word_rgb(tools::image::colour_word(c));
    if (rounded != c && changed++ == 0) {
      err << name << ": warning: colours are rounded to 5 bits a component, " << rgb_text(c)
          << " to " << rgb_text(rounded) << '\n';
    }
  }
  if (changed > 1) err << name << ": warning: " << changed << " colours were rounded\n";
}

// A palette PNG whose pixels use only colour numbers 0 to 15 keeps every number, also of
// entries that are alike or round to the same colour: what `decode` wrote encodes to the same
// file again, and the numbers a script draws text with stay the same. Editors often save a
// longer palette than the picture uses; the entries past 15 are not the picture's.
bool keeps_own_numbers(const host::PngImage& png) {
  if (png.indexes.empty()) return false;
  return std::all_of(png.indexes.begin(), png.indexes.end(),
                     [](uint8_t i) { return i < pi::colour_count; });
}

std::optional<Numbered> palette_numbers(const host::PngImage& png, const std::string& name,
                                        std::ostream& err) {
  const size_t entries = std::min<size_t>(png.palette.size(), pi::colour_count);
  const std::vector<uint32_t> own(png.palette.begin(),
                                  png.palette.begin() + static_cast<std::ptrdiff_t>(entries));
  warn_rounded(name, own, err);
  Numbered out;
  for (size_t i = 0; i < entries; ++i) out.words[i] = tools::image::colour_word(own[i]);
  out.pixels = png.indexes;
  return out;
}

// Other PNGs have no colour numbers: colours are numbered as they first appear, row by row from
// the top left, those that round to the same word as one, and a warning says which number each
// colour got. Nothing when there are more than 16.
std::optional<Numbered> numbers_by_appearance(const host::PngImage& png, const std::string& name,
                                              std::ostream& err) {
  std::vector<uint32_t> seen;
  for (uint32_t p : png.pixels) {
    if (std::find(seen.begin(), seen.end(), p) != seen.end()) continue;
    if (seen.size() == pi::colour_count) return std::nullopt;
    seen.push_back(p);
  }
  warn_rounded(name, seen, err);
  Numbered out;
  std::vector<uint8_t> number_of_seen;
  size_t used = 0;
  for (uint32_t c : seen) {
    const uint16_t w = tools::image::colour_word(c);
    const auto end = out.words.begin() + static_cast<std::ptrdiff_t>(used);
    const auto at = std::find(out.words.begin(), end, w);
    if (at == end) out.words[used++] = w;
    number_of_seen.push_back(static_cast<uint8_t>(at - out.words.begin()));
  }
  err << name << ": warning: colours numbered as they first appear (only a palette PNG whose "
      << "pixels use numbers 0 to 15 keeps its own):";
  for (size_t i = 0; i < seen.size(); ++i) {
    err << (i == 0 ? " " : ", ") << rgb_text(seen[i]) << " is "
        << static_cast<unsigned>(number_of_seen[i]);
  }
  err << '\n';
  out.pixels.reserve(png.pixels.size());
  for (uint32_t p : png.pixels) {
    const auto k = std::find(seen.begin(), seen.end(), p) - seen.begin();
    out.pixels.push_back(number_of_seen[static_cast<size_t>(k)]);
  }
  return out;
}

}  // namespace

int run_image_info(const ImageOptions& o, std::ostream& out, std::ostream& err) {
  const std::optional<std::vector<uint8_t>> file =
      read_bytes(o.input, pi::max_file_size, "a packed picture", err);
  if (!file) return 1;
  const tools::image::DecodedPicture d = tools::image::decode_picture(*file);
  const pi::Header& h = d.header;
  out << "position: x " << h.x << " (byte column " << h.byte_column() << "), y " << h.y << '\n';
  out << "size: " << h.columns() * 8 << " x " << h.rows() << " pixels (header width - 1 "
      << h.width_minus_1 << ", height - 1 " << h.height_minus_1 << "; " << h.columns()
      << " byte columns)\n";
  out << "palette (file word, 0GRB, RGB):\n";
  for (size_t i = 0; i < pi::colour_count; ++i) {
    out << "  " << (i < 10 ? " " : "") << i << "  " << hex(h.colours[i], 4) << "  "
        << hex(pi::palette_word(h.colours[i]), 4) << "  "
        << rgb_text(tools::image::word_rgb(h.colours[i])) << '\n';
  }
  const size_t stored = file->size() > pi::header_size ? file->size() - pi::header_size : 0;
  out << "stream: " << d.stream_bits << " bits (" << (d.stream_bits + 7) / 8 << " bytes); "
      << stored << " bytes after the header in the file\n";
  const tools::image::LimitReport limits = tools::image::check_limits(*file);
  out << "limits: "
      << (limits.broken          ? "broken"
          : limits.lines.empty() ? "all kept"
                                 : "kept, but may not decode on the original engine")
      << '\n';
  warn_limits(o.input, *file, err);
  return 0;
}

int run_image_decode(const ImageOptions& o, std::ostream& err) {
  const std::optional<std::vector<uint8_t>> file =
      read_bytes(o.input, pi::max_file_size, "a packed picture", err);
  if (!file) return 1;
  warn_limits(o.input, *file, err);
  const tools::image::DecodedPicture d = tools::image::decode_picture(*file);
  std::array<uint32_t, 16> colours{};
  for (size_t i = 0; i < colours.size(); ++i)
    colours[i] = tools::image::word_rgb(d.header.colours[i]);
  IndexedImage picture;
  if (o.crop) {
    picture = d.image;
    if (picture.width == 0 || picture.height == 0) {
      err << "velmo: " << quoted(o.input) << " holds an empty picture: nothing to crop\n";
      return 1;
    }
  } else {
    // Colour 0 around the picture; what lies past the page's edges is cut off.
    picture = {page_width, page_height, std::vector<uint8_t>(page_width * page_height, 0)};
    const int left = d.header.byte_column() * 8;
    const int top = d.header.y;
    for (int r = 0; r < d.image.height && top + r < page_height; ++r) {
      for (int c = 0; c < d.image.width && left + c < page_width; ++c) {
        const auto at = static_cast<size_t>(top + r) * page_width + static_cast<size_t>(left + c);
        picture.pixels[at] = d.image.at(c, r);
      }
    }
  }
  try {
    host::write_palette_png(o.output, picture.width, picture.height, picture.pixels, colours);
  } catch (const std::runtime_error& e) {
    err << "velmo: " << printable(e.what()) << '\n';
    return 1;
  }
  return 0;
}

int run_image_encode(const ImageOptions& o, std::ostream& err) {
  const std::string name = quoted(o.input);
  host::PngImage png;
  try {
    png = host::read_png(o.input, {page_width, page_height});
  } catch (const host::PngTooLarge& e) {
    err << "velmo: " << name << " is " << e.size.width << " x " << e.size.height
        << " pixels; a picture is at most 640 x 400\n";
    return 1;
  } catch (const std::runtime_error& e) {
    err << "velmo: " << printable(e.what()) << '\n';
    return 1;
  }
  if (png.width % 8 != 0) {
    err << "velmo: " << name << " is " << png.width
        << " pixels wide; a picture is a multiple of 8 pixels wide\n";
    return 1;
  }
  if (o.x / 8 * 8 + png.width > page_width || o.y + png.height > page_height) {
    err << "velmo: a " << png.width << " x " << png.height << " picture at x " << o.x << ", y "
        << o.y << " does not fit on the 640 x 400 page\n";
    return 1;
  }
  const std::optional<Numbered> numbered = keeps_own_numbers(png)
                                               ? palette_numbers(png, name, err)
                                               : numbers_by_appearance(png, name, err);
  if (!numbered) {
    err << "velmo: " << name << " has more than 16 colours; a picture has at most 16\n";
    return 1;
  }
  if (o.x % 8 != 0) {
    err << name << ": warning: x " << o.x << " is not a multiple of 8; the picture starts at x "
        << o.x / 8 * 8 << '\n';
  }
  const IndexedImage image{png.width, png.height, numbered->pixels};
  const std::vector<uint8_t> bytes = tools::image::encode_picture(image, o.x, o.y, numbered->words);
  std::ofstream out(o.output, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  if (!out) {
    err << "velmo: cannot write " << quoted(o.output) << '\n';
    return 1;
  }
  return 0;
}

}  // namespace velmo::app
