#include "host/fonts/shift_jis.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

namespace velmo::host::fonts {
namespace {

TEST(ShiftJis, TwoByteCodesBecomeJisRowAndCell) {
  struct Case {
    uint16_t sjis;
    uint16_t jis;
  };
  const Case cases[] = {
      Case{0x8140, 0x2121},  // first code: row 1 cell 1
      Case{0x817E, 0x215F},  // last trail byte below 7Fh
      Case{0x8180, 0x2160},  // first above it: no gap in the cells
      Case{0x819E, 0x217E},  // last cell of the odd row
      Case{0x819F, 0x2221},  // 9Fh starts the even row
      Case{0x81FC, 0x227E},  // last code of the lead byte
      Case{0x824F, 0x2330},  // full-width digit zero
      Case{0x889F, 0x3021},  // first kanji
      Case{0x9F40, 0x5D21},  // last lead byte of the first range
      Case{0x9FFC, 0x5E7E},  // its last code
      Case{0xE040, 0x5F21},  // the second range goes on at row 63
      Case{0xEAA4, 0x7426},  // last kanji of the second level
      Case{0xEFFC, 0x7E7E},  // row 94 cell 94
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sjis);
    EXPECT_EQ(shift_jis_to_jis(c.sjis), std::optional<uint16_t>(c.jis));
  }
}

TEST(ShiftJis, CodesOutsideTheRowsHaveNoJisCode) {
  for (const uint16_t code : {
           0x0041,  // one-byte code
           0x8040,  // 80h is no lead byte
           0xA040,  // half-width kana as a lead
           0xDF40,
           0xF040,  // user rows beyond 94
           0xFCFC,
           0x813F,  // trail below 40h
           0x817F,  // 7Fh is no trail byte
           0x81FD,  // trail above FCh
       }) {
    SCOPED_TRACE(code);
    EXPECT_EQ(shift_jis_to_jis(code), std::nullopt);
  }
}

}  // namespace
}  // namespace velmo::host::fonts
