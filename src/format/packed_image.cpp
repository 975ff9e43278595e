#include "format/packed_image.h"

#include <algorithm>

namespace velmo::format::packed_image {

namespace {

uint16_t big_endian(std::span<const uint8_t> file, size_t at) {
  const auto byte = [&](size_t i) -> unsigned { return i < file.size() ? file[i] : 0; };
  return static_cast<uint16_t>(byte(at) << 8 | byte(at + 1));
}

constexpr RowRecord colour_0{};

}  // namespace

Header read_header(std::span<const uint8_t> file) {
  Header h;
  h.x = big_endian(file, 0);
  h.y = big_endian(file, 2);
  h.width_minus_1 = big_endian(file, 4);
  h.height_minus_1 = big_endian(file, 6);
  for (size_t i = 0; i < colour_count; ++i) h.colours[i] = big_endian(file, 8 + 2 * i);
  return h;
}

unsigned read_distance(BitReader& r) {
  if (r.bit() == 0) return 1;
  if (r.bit() == 0) return 0;
  // The run of 1 bits is bounded by the stream's end, where only 0 bits follow.
  return 2 + r.ones(0xFFFF);
}

int read_row_offset(BitReader& r, unsigned distance) {
  if (distance >= 1) return static_cast<int>(r.field(4)) - 8;
  const unsigned v = r.field(3);
  if (v == 0) return -16;
  if (v == 1) return -8;
  return static_cast<int>(v) - 8;
}

unsigned read_length(BitReader& r) {
  if (r.bit() == 0) return 2 + r.bit();
  if (r.bit() == 0) return 4 + r.field(2);
  if (r.bit() == 0) return 8 + r.field(3);
  const unsigned v = r.field(6);
  if (v < 63) return 16 + v;
  const unsigned h = r.field(2);
  return 79 + 256 * h + r.field(8);
}

MtfTables::MtfTables() {
  for (size_t t = 0; t < table.size(); ++t) {
    for (size_t i = 0; i < colour_count; ++i) table[t][i] = static_cast<uint8_t>((t + i) % 16);
  }
}

uint8_t MtfTables::take(unsigned context, unsigned index) {
  auto& t = table[context];
  const uint8_t colour = t[index];
  std::copy_backward(t.begin(), t.begin() + index, t.begin() + index + 1);
  t[0] = colour;
  return colour;
}

StripDecoder::StripDecoder(std::span<const uint8_t> file, uint16_t rows)
    : reader_(file, header_size), rows_(std::min<uint16_t>(rows, max_rows)) {}

std::span<const RowRecord> StripDecoder::next_strip() {
  Strip& current = buffer(strip_);
  unsigned last = first_pixel_table;
  int row = 0;
  while (row < rows_) {
    if (reader_.bit() == 0) {
      RowRecord record{};
      unsigned context = last;
      for (int j = 0; j < strip_pixels; ++j) {
        const uint8_t colour = tables_.take(context, reader_.ones(max_unary));
        for (int k = 0; k < 4; ++k) {
          record[k] = static_cast<uint8_t>(record[k] | ((colour >> k) & 1) << (3 - j));
        }
        context = colour;
      }
      last = context;
      current[row++] = record;
    } else {
      row = copy(current, row);
    }
  }
  ++strip_;
  return {current.data(), rows_};
}

int StripDecoder::copy(Strip& current, int row) {
  const unsigned d = read_distance(reader_);
  const int offset = read_row_offset(reader_, d);
  const int n = static_cast<int>(std::min<unsigned>(read_length(reader_), rows_ - row));
  // A strip the ring no longer holds, or one before the picture's first, reads as colour 0.
  const bool held = d <= static_cast<unsigned>(std::min(max_distance, strip_));
  const Strip& source = buffer(strip_ - static_cast<int>(d));
  // Record by record in increasing row order: a copy within the strip that overlaps the rows
  // it writes repeats its source rows.
  for (int k = 0; k < n; ++k) {
    const int from = row + offset + k;
    current[row + k] = held && from >= 0 && from < rows_ ? source[from] : colour_0;
  }
  return row + n;
}

}  // namespace velmo::format::packed_image
