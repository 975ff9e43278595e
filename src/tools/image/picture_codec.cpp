#include "tools/image/picture_codec.h"

#include <algorithm>
#include <stdexcept>

#include "tools/image/bit_writer.h"

namespace velmo::tools::image {

namespace pi = format::packed_image;

namespace {

constexpr int max_copy = 1102;
constexpr int min_copy = 2;
constexpr size_t max_messages = 20;

// How far back strip `strip` may refer: the ring's seven and none before the first strip.
int ring_limit_at(int strip) {
  return std::min(pi::max_distance, strip);
}

// The limit by place: at most 4 + the strip's place in its column pair. It reads two ways: as
// holding in the even column pairs only, or in every pair (a pair named by its first byte
// column); a stream that breaks it in an odd pair may not decode on the old engine.
int place_limit_at(int strip) {
  return 4 + strip % 4;
}
bool place_limit_certain(int strip) {
  return strip / 4 % 2 == 0;
}

// What the encoder keeps: both limits in every pair, which is valid under either reading.
int max_distance_at(int strip) {
  return std::min(ring_limit_at(strip), place_limit_at(strip));
}

// A strip's rows as four colour indexes packed in nibbles, leftmost pixel in the top nibble.
using Rows = std::vector<uint16_t>;

uint16_t packed_row(const IndexedImage& image, int strip, int row) {
  unsigned v = 0;
  for (int j = 0; j < pi::strip_pixels; ++j)
    v = v << 4 | image.at(strip * pi::strip_pixels + j, row);
  return static_cast<uint16_t>(v);
}

unsigned colour_of(uint16_t packed, int j) {
  return packed >> (4 * (3 - j)) & 0xF;
}

int length_bits(int n) {
  if (n < 4) return 2;
  if (n < 8) return 4;
  if (n < 16) return 6;
  if (n < 79) return 9;
  return 19;
}

int distance_bits(int d) {
  return d == 1 ? 1 : d == 0 ? 2 : 2 + (d - 2) + 1;
}

struct Copy {
  int distance = 0;
  int offset = 0;
  int length = 0;
  int bits() const {
    return 1 + distance_bits(distance) + (distance == 0 ? 3 : 4) + length_bits(length);
  }
};

void put_copy(BitWriter& w, const Copy& c) {
  w.bit(1);
  if (c.distance == 1) {
    w.bit(0);
  } else if (c.distance == 0) {
    w.bit(1);
    w.bit(0);
  } else {
    w.bit(1);
    w.bit(1);
    for (int m = 0; m < c.distance - 2; ++m) w.bit(1);
    w.bit(0);
  }
  if (c.distance == 0) {
    const unsigned v = c.offset == -16  ? 0
                       : c.offset == -8 ? 1
                                        : static_cast<unsigned>(c.offset + 8);
    w.field(v, 3);
  } else {
    w.field(static_cast<unsigned>(c.offset + 8), 4);
  }
  const auto n = static_cast<unsigned>(c.length);
  if (n < 4) {
    w.field(0b0, 1);
    w.field(n - 2, 1);
  } else if (n < 8) {
    w.field(0b10, 2);
    w.field(n - 4, 2);
  } else if (n < 16) {
    w.field(0b110, 3);
    w.field(n - 8, 3);
  } else if (n < 79) {
    w.field(0b111, 3);
    w.field(n - 16, 6);
  } else {
    w.field(0b111, 3);
    w.field(63, 6);
    w.field((n - 79) >> 8, 2);
    w.field((n - 79) & 0xFF, 8);
  }
}

constexpr std::array<int, 8> same_strip_offsets{-16, -8, -6, -5, -4, -3, -2, -1};

struct Source {
  int distance;
  int offset;
};

// Every strip and row offset strip `strip` may copy from.
std::vector<Source> sources_at(int strip) {
  std::vector<Source> out;
  out.reserve(same_strip_offsets.size() + 16 * pi::max_distance);
  for (int offset : same_strip_offsets) out.push_back({0, offset});
  for (int d = 1; d <= max_distance_at(strip); ++d) {
    for (int offset = -8; offset <= 7; ++offset) out.push_back({d, offset});
  }
  return out;
}

// The cost in bits of a pixel group of `packed` after a pixel of colour `last`, read from the
// tables as the strip starts: the tables move as groups are written, so this is an estimate.
int group_bits(const pi::MtfTables& tables, unsigned last, uint16_t packed) {
  int bits = 1;
  unsigned context = last;
  for (int j = 0; j < pi::strip_pixels; ++j) {
    const unsigned colour = colour_of(packed, j);
    bits += 1 + static_cast<int>(tables.index_of(context, colour));
    context = colour;
  }
  return bits;
}

// The cheapest way through one strip, found from its last row up: for every row, the bits
// from there to the strip's end by a pixel group or by any copy the format allows (every
// source, its longest length, every length up to 16 and 78, where the shorter length codes
// end). The token to write at each row (length 0: a pixel group).
std::vector<Copy> plan_strip(const std::vector<Rows>& strips, int strip,
                             const pi::MtfTables& tables) {
  const Rows& current = strips[static_cast<size_t>(strip)];
  const int rows = static_cast<int>(current.size());
  const std::vector<Source> sources = sources_at(strip);
  // Rows from each row on that equal the source's, per source; filled from the bottom up.
  std::vector<std::vector<int>> run(sources.size(),
                                    std::vector<int>(static_cast<size_t>(rows) + 1, 0));
  std::vector<int> cost(static_cast<size_t>(rows) + 1, 0);
  std::vector<Copy> plan(static_cast<size_t>(rows));
  for (int r = rows - 1; r >= 0; --r) {
    const auto at = static_cast<size_t>(r);
    const unsigned last = r == 0 ? pi::first_pixel_table : colour_of(current[at - 1], 3);
    cost[at] = group_bits(tables, last, current[at]) + cost[at + 1];
    plan[at] = {};
    for (size_t i = 0; i < sources.size(); ++i) {
      const Source& src = sources[i];
      const int from = r + src.offset;
      if (from < 0 || from >= rows) continue;
      const Rows& source = strips[static_cast<size_t>(strip - src.distance)];
      if (current[at] != source[static_cast<size_t>(from)]) continue;
      // For a copy within the strip the source row below is written by the copy itself,
      // already with the wanted value.
      const bool more = from + 1 < rows;
      run[i][at] = 1 + (more ? run[i][at + 1] : 0);
      const int longest = std::min(run[i][at], max_copy);
      if (longest < min_copy) continue;
      const auto consider = [&](int n) {
        const Copy c{src.distance, src.offset, n};
        const int bits = c.bits() + cost[at + static_cast<size_t>(n)];
        if (bits < cost[at]) {
          cost[at] = bits;
          plan[at] = c;
        }
      };
      consider(longest);
      for (int n = min_copy; n < std::min(longest, 17); ++n) consider(n);
      if (longest > 78) consider(78);
    }
  }
  return plan;
}

}  // namespace

DecodedPicture decode_picture(std::span<const uint8_t> file) {
  DecodedPicture out;
  out.header = pi::read_header(file);
  const int columns = out.header.columns();
  const int rows = std::min<int>(out.header.rows(), pi::max_rows);
  out.image.width = columns * 8;
  out.image.height = rows;
  out.image.pixels.assign(static_cast<size_t>(out.image.width) * static_cast<size_t>(rows), 0);
  pi::StripDecoder decoder(file, static_cast<uint16_t>(rows));
  for (int strip = 0; strip < 2 * columns; ++strip) {
    const std::span<const pi::RowRecord> records = decoder.next_strip();
    for (int r = 0; r < rows; ++r) {
      const pi::RowRecord& record = records[static_cast<size_t>(r)];
      for (int j = 0; j < pi::strip_pixels; ++j) {
        unsigned colour = 0;
        for (unsigned k = 0; k < 4; ++k) colour |= (record[k] >> (3 - j) & 1u) << k;
        out.image.pixels[static_cast<size_t>(r) * static_cast<size_t>(out.image.width) +
                         static_cast<size_t>(strip * pi::strip_pixels + j)] =
            static_cast<uint8_t>(colour);
      }
    }
  }
  out.stream_bits = decoder.reader().bits_read(pi::header_size);
  out.ended_early = decoder.reader().past_end() || file.size() < pi::header_size;
  return out;
}

LimitReport check_limits(std::span<const uint8_t> file) {
  LimitReport out;
  size_t noted = 0;
  const auto note = [&](const std::string& what, bool certain = true) {
    if (out.lines.size() < max_messages) out.lines.push_back(what);
    ++noted;
    out.broken = out.broken || certain;
  };
  const pi::Header h = pi::read_header(file);
  if (file.size() < pi::header_size) note("the file is shorter than its 40-byte header");
  if ((h.width_minus_1 + 1) % 8 != 0)
    note("the width is not a multiple of 8: the pixels past the last byte column are not coded");
  if (h.rows() > pi::max_rows)
    note("the picture has " + std::to_string(h.rows()) + " rows, more than 400");
  if (h.byte_column() + h.columns() > 80 || h.y + std::min<int>(h.rows(), pi::max_rows) > 400) {
    note("the picture does not fit on the 640 x 400 page at its position");
  }
  const int rows = std::min<int>(h.rows(), pi::max_rows);
  pi::BitReader reader(file, pi::header_size);
  pi::MtfTables tables;
  for (int strip = 0; strip < 2 * h.columns(); ++strip) {
    const std::string where = "strip " + std::to_string(strip) + " row ";
    unsigned last = pi::first_pixel_table;
    int row = 0;
    while (row < rows) {
      if (reader.bit() == 0) {
        for (int j = 0; j < pi::strip_pixels; ++j) {
          const unsigned k = reader.ones(0xFFFF);
          if (k > pi::max_unary)
            note(where + std::to_string(row) + ": a pixel index of " + std::to_string(k) + " ones");
          last = tables.take(last, std::min<unsigned>(k, pi::max_unary));
        }
        ++row;
        continue;
      }
      const auto d = static_cast<int>(pi::read_distance(reader));
      const int offset = pi::read_row_offset(reader, static_cast<unsigned>(d));
      const auto n = static_cast<int>(pi::read_length(reader));
      const std::string at = where + std::to_string(row) + ": ";
      if (n > rows - row)
        note(at + "a copy of " + std::to_string(n) + " rows runs past the strip's end");
      const int certain =
          place_limit_certain(strip) ? max_distance_at(strip) : ring_limit_at(strip);
      const std::string from =
          at + "a copy from " + std::to_string(d) + " strips back, more than the ";
      if (d > certain) {
        note(from + std::to_string(certain) + " allowed here");
      } else if (d > place_limit_at(strip)) {
        note(from + std::to_string(place_limit_at(strip)) +
                 " of its place in its column pair: may not decode on the original engine",
             false);
      }
      if (d == 0 && row + offset < 0) note(at + "a copy from above the strip's first row");
      if (d >= 1 && (row + offset < 0 || row + offset + std::min(n, rows - row) > rows)) {
        note(at + "a copy from rows outside the picture");
      }
      row += std::min(n, rows - row);
    }
  }
  if (reader.past_end()) note("the stream ends before the picture's last row");
  if (noted > out.lines.size())
    out.lines.push_back("and " + std::to_string(noted - out.lines.size()) + " more");
  return out;
}

std::vector<uint8_t> encode_picture(const IndexedImage& image, uint16_t x, uint16_t y,
                                    const std::array<uint16_t, 16>& colours) {
  if (image.width <= 0 || image.width % 8 != 0 || image.height <= 0 ||
      image.height > pi::max_rows) {
    throw std::invalid_argument("a picture is a multiple of 8 pixels wide and 1 to 400 rows high");
  }
  BitWriter w;
  const auto word = [&](unsigned v) { w.field(v, 16); };
  word(x);
  word(y);
  word(static_cast<unsigned>(image.width - 1));
  word(static_cast<unsigned>(image.height - 1));
  for (uint16_t c : colours) word(c);

  const int strips = image.width / pi::strip_pixels;
  std::vector<Rows> all(static_cast<size_t>(strips), Rows(static_cast<size_t>(image.height)));
  for (int s = 0; s < strips; ++s) {
    for (int r = 0; r < image.height; ++r)
      all[static_cast<size_t>(s)][static_cast<size_t>(r)] = packed_row(image, s, r);
  }
  pi::MtfTables tables;
  for (int s = 0; s < strips; ++s) {
    const std::vector<Copy> plan = plan_strip(all, s, tables);
    unsigned last = pi::first_pixel_table;
    int row = 0;
    while (row < image.height) {
      const Copy& c = plan[static_cast<size_t>(row)];
      if (c.length >= min_copy) {
        put_copy(w, c);
        row += c.length;
        continue;
      }
      w.bit(0);
      const uint16_t packed = all[static_cast<size_t>(s)][static_cast<size_t>(row)];
      for (int j = 0; j < pi::strip_pixels; ++j) {
        const unsigned k = tables.index_of(last, colour_of(packed, j));
        for (unsigned i = 0; i < k; ++i) w.bit(1);
        w.bit(0);
        last = tables.take(last, k);
      }
      ++row;
    }
  }
  return w.take();
}

}  // namespace velmo::tools::image
