// Packed pictures on the pages: LOAD_IMAGE as scripts use it (where the file is loaded from,
// which page it reaches, image_rect, the stored palette, the animation slots), and the decoder
// on the screen page and at the page edges.
#include "engine/graphics/image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <sstream>
#include <string>

#include "app/session.h"
#include "engine/graphics/animation.h"
#include "engine/graphics/pages.h"
#include "format/packed_image.h"
#include "support/assemble.h"
#include "support/engine_harness.h"
#include "support/image_bits.h"
#include "tools/archive/archive_file.h"
#include "tools/image/picture_codec.h"

namespace velmo::test {
namespace {

namespace layout = engine::layout;
namespace sb = layout::sb;
using engine::ExitStatus;
constexpr size_t plane_bytes = layout::plane_bytes;

// The 8 x 3 picture of colours 1 to 8 in every row: planes AA, 66, 1E, 01.
const std::string example_stream =
    group(1, 1, 1, 1) + copy(0, -1, 2) + group(5, 1, 1, 1) + copy(0, -1, 2);
constexpr std::array<uint8_t, 4> example_planes{0xAA, 0x66, 0x1E, 0x01};

// A picture of one colour: every strip a group of colour 15 repeated down the strip.
Bytes plain_image(uint16_t x, uint16_t y, uint16_t columns, uint16_t rows) {
  std::string stream;
  for (int s = 0; s < 2 * columns; ++s) {
    stream += (s == 0 ? group(15, 0, 0, 0) : group(0, 0, 0, 0));
    if (rows > 1) stream += copy(0, -1, rows - 1u);
  }
  return image_file(x, y, static_cast<uint16_t>(8 * columns - 1), static_cast<uint16_t>(rows - 1),
                    stream);
}

uint8_t plane_byte(const Bytes& planes, int page, int plane, int column, int row) {
  return planes.at((4 * page + plane) * plane_bytes + static_cast<size_t>(80 * row + column));
}

size_t nonzero_bytes(const Bytes& planes) {
  return static_cast<size_t>(
      std::count_if(planes.begin(), planes.end(), [](uint8_t b) { return b != 0; }));
}

ScriptRun run_with(const std::string& code, const Bytes& picture, EngineHarness& h) {
  h.add_file("pic.img", picture);
  ScriptRun r = h.run(assemble_script(".code\n" + code + "\nEND\n"));
  EXPECT_EQ(r.status, ExitStatus::ok) << r.diagnostics;
  return r;
}

ScriptRun run_with(const std::string& code, const Bytes& picture) {
  EngineHarness h;
  return run_with(code, picture, h);
}

TEST(LoadImage, DecodesOntoTheActivePage) {
  struct Case {
    uint16_t active_page;
    int page;
  };
  for (const Case c : {Case{0, 0}, Case{1, 1}, Case{2, 2}, Case{3, 3}, Case{7, 3}}) {
    const ScriptRun r =
        run_with("LET active_page = " + std::to_string(c.active_page) + "\nLOAD_IMAGE \"pic.img\"",
                 image_file(0, 0, 7, 2, example_stream));
    for (int k = 0; k < 4; ++k) {
      for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(plane_byte(r.planes, c.page, k, 0, row), example_planes[k])
            << "page " << c.active_page << " plane " << k << " row " << row;
      }
    }
    EXPECT_EQ(nonzero_bytes(r.planes), 3u * 4) << "page " << c.active_page;
  }
}

TEST(LoadImage, PlacesThePictureByItsHeaderAndSetsImageRect) {
  // x 13 is byte column 1; width - 1 of 99 is 12 byte columns. origin_offset does not move it.
  const Bytes picture = [] {
    Bytes p = plain_image(13, 5, 12, 3);
    p[5] = 99;
    return p;
  }();
  const ScriptRun r =
      run_with("LET active_page = 1\nLET origin_offset = 160\nLOAD_IMAGE \"pic.img\"", picture);
  EXPECT_EQ(r.word(sb::image_x), 1);
  EXPECT_EQ(r.word(sb::image_y), 5);
  EXPECT_EQ(r.word(sb::image_width), 12);
  EXPECT_EQ(r.word(sb::image_height), 3);
  for (int column = 1; column <= 12; ++column) {
    for (int row = 5; row < 8; ++row) EXPECT_EQ(plane_byte(r.planes, 1, 0, column, row), 0xFF);
  }
  EXPECT_EQ(nonzero_bytes(r.planes), 12u * 3 * 4);
}

TEST(LoadImage, StoresThePaletteWithoutShowingItUnlessBitZeroKeepsIt) {
  std::array<uint16_t, 16> colours{};
  colours[0] = 0xFFFF;
  colours[1] = 0x8A54;
  colours[15] = 0x07C0;
  const Bytes picture = image_file(0, 0, 7, 2, example_stream, colours);
  EngineHarness h;
  const ScriptRun stored = run_with("LOAD_IMAGE \"pic.img\"", picture, h);
  std::array<std::array<uint8_t, 3>, 16> dac{};
  for (int i = 0; i < 16; ++i) dac[i] = h.session().pc().vga.dac_entry(i);
  EngineHarness plain;
  run_with("LET A = 0", picture, plain);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(dac[i], plain.session().pc().vga.dac_entry(i)) << i;

  auto palette = [](const ScriptRun& r, int i) {
    return r.word(static_cast<uint16_t>(sb::palette + 2 * i));
  };
  EXPECT_EQ(palette(stored, 0), 0x0FFF);
  EXPECT_EQ(palette(stored, 1), 0x0845);
  EXPECT_EQ(palette(stored, 2), 0x0000);
  EXPECT_EQ(palette(stored, 15), 0x00F0);

  const ScriptRun kept = run_with("LET mode_flags = 1\nLOAD_IMAGE \"pic.img\"", picture);
  EXPECT_EQ(palette(kept, 0), 0x0000);
  EXPECT_EQ(palette(kept, 1), 0x000F);
  EXPECT_EQ(palette(kept, 15), 0x0FFF);
  EXPECT_EQ(plane_byte(kept.planes, 0, 0, 0, 0), 0xAA);  // still drawn
}

TEST(LoadImage, ResetsEveryAnimationSlot) {
  // Animations off, so that the slots set by hand are not stepped.
  std::string setup = "LET mode_flags = 2\n";
  for (int s = 0; s < layout::anim_slot_count; ++s) {
    setup += "BYTE_STORE @[" + std::to_string(engine::anim_slot(s)) +
             " - system_words] = 0xFF, 3, 0x34, 0x12, 0x78, 0x56\n";
  }
  const Bytes picture = image_file(0, 0, 7, 2, example_stream);
  const ScriptRun before = run_with(setup, picture);
  const ScriptRun after = run_with(setup + "LET active_page = 2\nLOAD_IMAGE \"pic.img\"", picture);
  for (int s = 0; s < layout::anim_slot_count; ++s) {
    const uint16_t slot = engine::anim_slot(s);
    ASSERT_EQ(before.byte(slot), 0xFF) << s;
    ASSERT_EQ(before.word(static_cast<uint16_t>(slot + 2)), 0x1234) << s;
    EXPECT_EQ(after.byte(slot), 0) << s;
    EXPECT_EQ(after.word(static_cast<uint16_t>(slot + 2)), layout::empty_program) << s;
    EXPECT_EQ(after.byte(static_cast<uint16_t>(slot + 1)), 3) << s;  // only state and start
    EXPECT_EQ(after.word(static_cast<uint16_t>(slot + 4)), 0x5678) << s;
  }
}

TEST(LoadImage, WithoutANameDecodesTheDataAgain) {
  const ScriptRun r = run_with("LOAD_IMAGE \"pic.img\"\nLET active_page = 2\nLOAD_IMAGE",
                               image_file(0, 0, 7, 2, example_stream));
  for (const int page : {0, 2}) {
    for (int k = 0; k < 4; ++k) EXPECT_EQ(plane_byte(r.planes, page, k, 0, 2), example_planes[k]);
  }
}

// A named load that brought nothing from the archives leaves the old picture where it lay, and
// that is decoded again, header and all; an empty plain file is decoded as the zeros it holds.
TEST(LoadImage, ANameTheArchivesDoNotGiveDecodesTheDataStillThere) {
  std::array<uint16_t, 16> colours{};
  colours[0] = 0x8A54;
  const Bytes picture = image_file(16, 2, 7, 2, example_stream, colours);
  struct Case {
    const char* what;
    bool archives;
    const char* name;
    bool drawn;  // again, on page 1
  };
  for (const Case c : {Case{"a missing member", true, "gone.img", true},
                       Case{"a member of size 0", true, "empty.img", true},
                       Case{"an empty plain file", false, "empty.img", false}}) {
    SCOPED_TRACE(c.what);
    // What the first load set is spoilt, so that only a second decoding can set it again.
    const Bytes script = assemble_script(
        ".code\nLOAD_IMAGE \"pic.img\"\n"
        "LET image_x = 9\nLET image_width = 9\nLET palette = 9\n"
        "LET active_page = 1\nLOAD_IMAGE \"" +
        std::string(c.name) + "\"\nEND\n");
    EngineHarness h;
    if (c.archives) {
      h.options.command_tail = " start.scr E";
      h.add_file("velm0.dat",
                 tools::archive::pack(
                     {{"start.scr", script}, {"PIC.IMG", picture}, {"EMPTY.IMG", {}}}, 0));
    } else {
      h.add_file("start.scr", script);
      h.add_file("pic.img", picture);
      h.add_file("empty.img", {});
    }
    const ScriptRun r = h.run_existing();
    ASSERT_EQ(r.status, ExitStatus::ok) << r.diagnostics;
    EXPECT_EQ(r.word(sb::loaded_size), 0);
    for (int k = 0; k < 4; ++k) {
      for (int row = 2; row < 5; ++row) {
        EXPECT_EQ(plane_byte(r.planes, 1, k, 2, row), c.drawn ? example_planes[k] : 0)
            << "plane " << k << " row " << row;
      }
    }
    EXPECT_EQ(nonzero_bytes(r.planes), (c.drawn ? 2u : 1u) * 3 * 4);
    const std::array<uint16_t, 4> rect{r.word(sb::image_x), r.word(sb::image_y),
                                       r.word(sb::image_width), r.word(sb::image_height)};
    EXPECT_EQ(rect, (c.drawn ? std::array<uint16_t, 4>{2, 2, 1, 3}
                             : std::array<uint16_t, 4>{0, 0, 0, 1}));
    EXPECT_EQ(r.word(sb::palette), c.drawn ? 0x0845 : 0);
  }
}

TEST(LoadImage, LoadsIntoTheSelectedBank) {
  const Bytes picture = image_file(0, 0, 7, 2, example_stream);
  constexpr uint16_t at = 0xA000;
  for (const int bank : {0, 1, 2}) {
    const ScriptRun r = run_with("LET image_load_offset = " + std::to_string(at) +
                                     "\nLET bank_select = " + std::to_string(bank) +
                                     "\nLET active_page = 1\nLOAD_IMAGE \"pic.img\"",
                                 picture);
    const Bytes in_segment(r.segment.begin() + at,
                           r.segment.begin() + at + static_cast<long>(picture.size()));
    EXPECT_EQ(in_segment == picture, bank == 0) << bank;
    for (int k = 0; k < 4; ++k)
      EXPECT_EQ(plane_byte(r.planes, 1, k, 0, 1), example_planes[k]) << bank;
  }
}

TEST(LoadImage, ClipsAtThePageEdges) {
  struct Case {
    std::string name;
    Bytes picture;
    size_t columns, rows;  // on the page
  };
  const Case cases[] = {
      {"past the bottom right corner", plain_image(78 * 8, 398, 4, 5), 2, 2},
      {"past the right edge, an odd number of columns", plain_image(75 * 8, 10, 7, 2), 5, 2},
      {"starting past the right edge", plain_image(80 * 8, 0, 2, 2), 0, 0},
      {"starting below the last row", plain_image(0, 400, 2, 2), 0, 0},
  };
  for (const int page : {0, 1}) {
    for (const Case& c : cases) {
      const ScriptRun r = run_with(
          "LET active_page = " + std::to_string(page) + "\nLOAD_IMAGE \"pic.img\"", c.picture);
      EXPECT_EQ(nonzero_bytes(r.planes), c.columns * c.rows * 4) << c.name << ", page " << page;
      if (c.columns > 0) {
        EXPECT_EQ(
            plane_byte(r.planes, page, 3, 79, static_cast<int>(r.word(sb::image_y) + c.rows - 1)),
            0xFF)
            << c.name;
      }
    }
  }
}

TEST(LoadImage, RefusesPicturesOfMoreThan400Rows) {
  EngineHarness h;
  const ScriptRun r =
      run_with("LET active_page = 1\nLOAD_IMAGE \"pic.img\"", plain_image(0, 0, 1, 401), h);
  EXPECT_EQ(nonzero_bytes(r.planes), 0u);
  EXPECT_EQ(r.word(sb::image_height), 401);
  EXPECT_NE(r.diagnostics.find("401 rows"), std::string::npos) << r.diagnostics;
  const ScriptRun full =
      run_with("LET active_page = 1\nLOAD_IMAGE \"pic.img\"", plain_image(0, 0, 1, 400));
  EXPECT_EQ(nonzero_bytes(full.planes), 400u * 4);
}

// Pictures of every width in byte columns that the strips fill four columns and four rows at a
// time and what is left over, placed anywhere and cut at the page's edges, on the screen page
// and an off-screen one: each plane byte in the picture's rectangle is its eight pixels' bits,
// every other byte of the page stays 0.
TEST(DecodePackedImage, EveryWidthAndHeightLandsWhereThePixelsSay) {
  struct Case {
    int column, row, columns, rows;
  };
  const Case cases[] = {{0, 0, 1, 1},    {3, 7, 3, 5},    {0, 0, 4, 4},   {5, 2, 5, 3},
                        {70, 390, 8, 9}, {1, 1, 9, 2},    {66, 0, 13, 7}, {74, 396, 6, 4},
                        {77, 3, 8, 5},   {0, 395, 12, 9}, {0, 0, 80, 6},  {40, 100, 7, 13}};
  uint32_t seed = 7;
  for (const Case& c : cases) {
    tools::image::IndexedImage picture{8 * c.columns, c.rows, {}};
    for (int i = 0; i < 8 * c.columns * c.rows; ++i) {
      seed = seed * 1103515245 + 12345;
      picture.pixels.push_back(static_cast<uint8_t>(seed >> 16 & 15));
    }
    const Bytes file = tools::image::encode_picture(picture, static_cast<uint16_t>(8 * c.column),
                                                    static_cast<uint16_t>(c.row), {});
    for (const int page : {0, 1}) {
      std::ostringstream out;
      app::Session session(quiet_options(out));
      engine::Engine& e = session.engine();
      engine::fill_page_table(e);
      platform::Regs mode;
      mode.ax = 0x0012;
      session.pc().int86(0x10, mode);
      std::array<uint16_t, 4> planes{};
      for (int k = 0; k < 4; ++k) planes[k] = engine::plane_segment(e, page, k);
      engine::decode_packed_image(e, file, planes);
      const auto on_page = [&](int k, int at) -> uint8_t {
        if (page == 0) return session.pc().vga.plane(k)[40 * 80 + at];
        return e.memory().read8((uint32_t{planes[k]} << 4) + static_cast<uint32_t>(at));
      };
      size_t wrong = 0;
      for (int k = 0; k < 4; ++k) {
        for (int row = 0; row < 400; ++row) {
          for (int column = 0; column < 80; ++column) {
            const int x = column - c.column;
            const int y = row - c.row;
            unsigned want = 0;
            if (x >= 0 && x < c.columns && y >= 0 && y < c.rows) {
              for (int j = 0; j < 8; ++j) want = want << 1 | (picture.at(8 * x + j, y) >> k & 1u);
            }
            wrong += on_page(k, 80 * row + column) != want;
          }
        }
      }
      EXPECT_EQ(wrong, 0u) << c.column << " " << c.row << " " << c.columns << " x " << c.rows
                           << ", page " << page;
    }
  }
}

// The decoder called directly on a started machine's screen page, after other drawing left the
// graphics controller in another state.
TEST(DecodePackedImage, ProgramsTheScreenPageItself) {
  std::ostringstream out;
  app::Session session(quiet_options(out));
  engine::Engine& e = session.engine();
  platform::Pc& pc = session.pc();
  engine::fill_page_table(e);
  platform::Regs mode;
  mode.ax = 0x0012;
  pc.int86(0x10, mode);
  auto gc = [&](uint8_t index, uint8_t value) {
    pc.out8(0x3CE, index);
    pc.out8(0x3CF, value);
  };
  gc(0, 0x0F);  // set/reset
  gc(1, 0x0F);  // enable set/reset
  gc(3, 0x18);  // XOR
  gc(5, 0x4A);  // write mode 2, read mode 1, and bit 6
  gc(8, 0x0F);  // bit mask
  pc.out8(0x3C4, 2);
  pc.out8(0x3C5, 0x03);

  std::array<uint16_t, 4> planes{};
  for (int k = 0; k < 4; ++k) planes[k] = engine::plane_segment(e, 0, k);
  const Bytes file = image_file(16, 2, 7, 2, example_stream);
  const engine::ImageRect rect = engine::decode_packed_image(e, file, planes);
  EXPECT_EQ(rect.column, 2);
  EXPECT_EQ(rect.row, 2);
  EXPECT_EQ(rect.columns, 1);
  EXPECT_EQ(rect.rows, 3);
  for (int k = 0; k < 4; ++k) {
    for (int row = 2; row < 5; ++row) {
      EXPECT_EQ(pc.vga.plane(k)[(40 + row) * 80 + 2], example_planes[k]) << k << " " << row;
    }
  }
  pc.out8(0x3C4, 2);
  EXPECT_EQ(pc.in8(0x3C5), 0x0F);
  pc.out8(0x3CE, 5);
  EXPECT_EQ(pc.in8(0x3CF), 0x40);  // write and read mode 0, the other bits kept
}

// Pages whose planes a script placed over each other: the bytes reach memory in the decoder's
// order, column pair by column pair and plane by plane, so where two planes share an address
// the later column's byte stays. Apart or overlapping, the page must be what that order gives.
TEST(DecodePackedImage, PlanesThatShareAddressesKeepTheColumnOrder) {
  tools::image::IndexedImage picture{640, 3, {}};
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 640; ++x)
      picture.pixels.push_back(static_cast<uint8_t>((x / 8 * 5 + x % 8 * 3 + y * 7) % 16));
  }
  const Bytes file = tools::image::encode_picture(picture, 0, 0, {});
  const auto plane_byte = [&](int k, int column, int row) {
    unsigned b = 0;
    for (int j = 0; j < 8; ++j) b = b << 1 | (picture.at(8 * column + j, row) >> k & 1u);
    return static_cast<uint8_t>(b);
  };
  constexpr uint16_t base = 0x5000;
  struct Case {
    const char* what;
    std::array<uint16_t, 4> planes;
  };
  const Case cases[] = {
      {"apart", {base, base + 0x800, base + 0x1000, base + 0x1800}},
      {"one segment", {base, base, base, base}},
      {"a paragraph apart", {base, base + 1, base + 2, base + 3}},
      {"a row apart", {base, base + 5, base + 10, base + 15}},
      {"out of order", {base + 0x800, base + 2, base, base + 1}},
  };
  for (const Case& c : cases) {
    std::ostringstream out;
    app::Session session(quiet_options(out));
    engine::Engine& e = session.engine();
    std::map<uint32_t, uint8_t> expected;
    for (int column = 0; column < 80; ++column) {
      for (int k = 0; k < 4; ++k) {
        for (int row = 0; row < 3; ++row) {
          expected[(uint32_t{c.planes[static_cast<size_t>(k)]} << 4) + 80u * row + column] =
              plane_byte(k, column, row);
        }
      }
    }
    engine::decode_packed_image(e, file, c.planes);
    size_t wrong = 0;
    for (const auto& [address, value] : expected) wrong += e.memory().read8(address) != value;
    EXPECT_EQ(wrong, 0u) << c.what;
  }
}

}  // namespace
}  // namespace velmo::test
