// Decoding a full 640 x 400 picture: the engine's decode_packed_image onto an off-screen page
// (plain memory) and onto the screen page (through the VGA's map mask, a plane row at a time
// as the engine programs the hardware), beside libpng decoding the same picture stored as a 4-bit
// palette PNG at zlib level 9, from memory, both to the file's own 4-bit rows and unpacked to
// one index a byte. The pictures are the four of test_pictures.h.
//
// Before any timing each decoder's output is compared with the picture, so a fast wrong
// decoder shows as an error, not a figure.
#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <sstream>
#include <utility>
#include <vector>

#include "app/session.h"
#include "engine/graphics/image.h"
#include "engine/graphics/pages.h"
#include "picture_files.h"
#include "png_memory.h"

namespace {

namespace layout = velmo::engine::layout;
using velmo::bench::all_picture_files;
using velmo::bench::PictureFiles;
using velmo::bench::PngRows;

// A session at rest, its page table filled and the VGA in mode 12h as start-up leaves them.
struct Machine {
  std::ostringstream discarded;
  std::unique_ptr<velmo::app::Session> session;

  Machine() {
    velmo::app::SessionOptions options;
    options.console = &discarded;
    options.diagnostics = &discarded;
    session = std::make_unique<velmo::app::Session>(std::move(options));
    velmo::engine::fill_page_table(session->engine());
    velmo::platform::Regs mode;
    mode.ax = 0x0012;
    session->pc().int86(0x10, mode);
  }
};

Machine& machine() {
  static Machine m;
  return m;
}

std::array<uint16_t, 4> page_planes(int page) {
  std::array<uint16_t, 4> planes{};
  for (int k = 0; k < 4; ++k)
    planes[static_cast<size_t>(k)] =
        velmo::engine::plane_segment(machine().session->engine(), page, k);
  return planes;
}

// The byte of plane k at byte column c of row r: bit k of 8 pixels, the leftmost in bit 7.
uint8_t expected_byte(const PictureFiles& f, int k, int c, int r) {
  unsigned b = 0;
  for (int j = 0; j < 8; ++j) b = b << 1 | (f.picture.image.at(8 * c + j, r) >> k & 1u);
  return static_cast<uint8_t>(b);
}

// Whether the page holds the picture, read from the planes where they live (conventional
// memory or the VGA's own planes).
bool page_holds(const PictureFiles& f, const std::array<uint16_t, 4>& planes, bool screen) {
  velmo::app::Session& s = *machine().session;
  for (int k = 0; k < 4; ++k) {
    std::vector<uint8_t> plane(layout::plane_bytes);
    if (screen) {
      const auto& vga = std::as_const(s.pc().vga).plane(k);
      const size_t start = size_t{layout::screen_page_segment - 0xA000u} << 4;
      std::copy_n(vga.begin() + static_cast<std::ptrdiff_t>(start), plane.size(), plane.begin());
    } else {
      s.engine().memory().read_block(planes[static_cast<size_t>(k)], 0, plane);
    }
    for (int r = 0; r < velmo::bench::picture_height; ++r) {
      for (int c = 0; c < 80; ++c) {
        if (plane[static_cast<size_t>(80 * r + c)] != expected_byte(f, k, c, r)) return false;
      }
    }
  }
  return true;
}

void BM_PackedDecode(benchmark::State& state) {
  const PictureFiles& f = all_picture_files()[static_cast<size_t>(state.range(0))];
  const bool screen = state.range(1) != 0;
  const std::array<uint16_t, 4> planes = page_planes(screen ? 0 : 1);
  if (screen && planes[0] != layout::screen_page_segment) {
    state.SkipWithError("page 0 is not the screen page");
    return;
  }
  velmo::engine::Engine& e = machine().session->engine();
  velmo::engine::decode_packed_image(e, f.packed, planes);
  if (!page_holds(f, planes, screen)) {
    state.SkipWithError("the page does not hold the picture");
    return;
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(velmo::engine::decode_packed_image(e, f.packed, planes));
    benchmark::ClobberMemory();
  }
  state.SetLabel(f.picture.name + (screen ? ", screen page" : ", off-screen page"));
  state.counters["file_bytes"] = static_cast<double>(f.packed.size());
}

// Whether libpng's rows are the picture's, in either layout.
bool rows_hold(const PictureFiles& f, PngRows layout_of_rows, const std::vector<uint8_t>& rows) {
  const auto& pixels = f.picture.image.pixels;
  if (layout_of_rows == PngRows::index_bytes) return rows == pixels;
  if (rows.size() * 2 != pixels.size()) return false;
  for (size_t i = 0; i < rows.size(); ++i) {
    if (rows[i] != (pixels[2 * i] << 4 | pixels[2 * i + 1])) return false;
  }
  return true;
}

void BM_PngDecode(benchmark::State& state) {
  const PictureFiles& f = all_picture_files()[static_cast<size_t>(state.range(0))];
  const auto layout_of_rows = state.range(1) != 0 ? PngRows::index_bytes : PngRows::packed_4_bit;
  std::vector<uint8_t> rows;
  if (!velmo::bench::decode_png(f.png, layout_of_rows, rows) ||
      !rows_hold(f, layout_of_rows, rows)) {
    state.SkipWithError("libpng's rows are not the picture");
    return;
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(velmo::bench::decode_png(f.png, layout_of_rows, rows));
    benchmark::ClobberMemory();
  }
  state.SetLabel(f.picture.name +
                 (layout_of_rows == PngRows::index_bytes ? ", to index bytes" : ", to 4-bit rows"));
  state.counters["file_bytes"] = static_cast<double>(f.png.size());
}

// Picture (0 photographic, 1 dithered, 2 cartoon, 3 text) and target: the screen page (1) or
// an off-screen page (0); for libpng, index bytes (1) or 4-bit rows (0).
BENCHMARK(BM_PackedDecode)
    ->ArgNames({"picture", "screen"})
    ->ArgsProduct({{0, 1, 2, 3}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PngDecode)
    ->ArgNames({"picture", "bytes"})
    ->ArgsProduct({{0, 1, 2, 3}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
