// The Shift-JIS table against the C library's CP932 converter it was made from: every code,
// every character and strings built from them convert alike both ways. Builds whose C library
// has no CP932 converter (the browser's) skip this.
#include <gtest/gtest.h>
#include <iconv.h>

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "tools/sjis/sjis.h"

namespace velmo::tools {
namespace {

// What the tools converted with before the table: one call of the C library's converter.
class Iconv {
 public:
  // iconv_open takes the target encoding first, so the parameters keep that order: {"UTF-8",
  // "CP932"} reads CP932 and writes UTF-8.
  Iconv(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Iconv() {
    if (ok()) iconv_close(cd_);
  }
  // The descriptor has one owner; a copy would make the destructor close it twice.
  Iconv(const Iconv&) = delete;
  Iconv& operator=(const Iconv&) = delete;
  // iconv_open reports failure as (iconv_t)-1.
  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }  // NOLINT

  // Converts the whole input or gives nothing: an invalid sequence, or one cut off at the end,
  // makes iconv return -1 and the partial output is dropped.
  std::optional<std::string> operator()(std::string_view in) {
    // The descriptor is reused for every call, so its conversion state is reset first; otherwise
    // an earlier failed call could affect this one.
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    // Four output bytes per input byte cover the widest growth, such as the single byte B1
    // becoming three bytes of UTF-8, so a failure means bad input and not a full buffer.
    std::string out(in.size() * 4 + 8, '\0');
    char* src = const_cast<char*>(in.data());
    size_t src_left = in.size();
    char* dst = out.data();
    size_t dst_left = out.size();
    if (iconv(cd_, &src, &src_left, &dst, &dst_left) == static_cast<size_t>(-1)) return {};
    // dst_left counts the unused bytes: "A" gets a buffer of 12, leaves 11 and is cut to 1.
    out.resize(out.size() - dst_left);
    return out;
  }

 private:
  iconv_t cd_;
};

class SjisTable : public ::testing::Test {
 protected:
  // A skip in SetUp also keeps the test body from running, so the bodies can use both converters
  // unchecked.
  void SetUp() override {
    if (!to_utf8.ok() || !to_sjis_c.ok()) GTEST_SKIP() << "the C library has no CP932 converter";
  }
  Iconv to_utf8{"UTF-8", "CP932"};
  Iconv to_sjis_c{"CP932", "UTF-8"};
};

// Codes below 0x100 become one byte, others two with the high byte first: 0x41 gives 41, 0x8140
// gives 81 40. Code 0 gives one zero byte, not an empty string.
std::string bytes_of(uint32_t code) {
  std::string s;
  if (code >= 0x100) s.push_back(static_cast<char>(code >> 8));
  s.push_back(static_cast<char>(code));
  return s;
}

TEST_F(SjisTable, EveryCodeGivesTheConvertersCharacter) {
  int differ = 0;
  // The counter is wider than 16 bits so that it can pass 0xFFFF and end the loop.
  for (uint32_t code = 0; code <= 0xFFFF; ++code) {
    const std::optional<std::string> c = to_utf8(bytes_of(code));
    std::optional<char32_t> expected;
    if (c) {
      const std::optional<Utf8Char> one = next_utf8(*c);
      // Code 0x4142 converts as the two characters "AB"; it is no single code, so the table is
      // expected to have nothing for it.
      if (one && one->length == c->size()) expected = one->code;
    }
    // Every difference is counted, but just the first five are printed.
    if (from_sjis(static_cast<uint16_t>(code)) != expected && ++differ <= 5) {
      ADD_FAILURE() << "code " << std::hex << code;
    }
  }
  EXPECT_EQ(differ, 0);
}

TEST_F(SjisTable, EveryCharacterGivesTheConvertersCode) {
  int differ = 0;
  int coded = 0;
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    // Surrogates are not characters and have no valid UTF-8 form.
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    std::string utf8;
    append_utf8(utf8, c);
    const std::optional<std::string> s = to_sjis_c(utf8);
    std::optional<uint16_t> expected;
    // An empty result, from a character the converter drops, matches neither size and counts as no
    // code.
    if (s && s->size() == 1) expected = static_cast<uint8_t>((*s)[0]);
    if (s && s->size() == 2) {
      expected =
          static_cast<uint16_t>(static_cast<uint8_t>((*s)[0]) << 8 | static_cast<uint8_t>((*s)[1]));
    }
    coded += expected ? 1 : 0;
    if (to_sjis(c) != expected && ++differ <= 5) {
      ADD_FAILURE() << "U+" << std::hex << static_cast<uint32_t>(c);
    }
  }
  EXPECT_EQ(differ, 0);
  // Guards against an empty pass, where converter and table agree because neither knows any
  // character.
  EXPECT_GT(coded, 7000);
}

TEST_F(SjisTable, StringsConvertAsTheConverterConvertsThem) {
  // Pieces that are codes, broken codes, lead bytes at the end, characters without a code, the
  // characters the converter drops, and bytes that are no UTF-8, strung together at random.
  const std::vector<std::string> sjis_pieces = {
      "A",    "\\",       "~",        "\x81\x40",          "\x88\x9f", "\xb1",
      "\x81", "\x81\x7f", "\xfa\x54", "\xee\xf9",          "\x80",     "\xa0",
      "\xfd", "\xf0\x40", "\x82",     std::string(1, '\0')};
  const std::vector<std::string> utf8_pieces = {"A",
                                                "\xc2\xa5",
                                                "\xe3\x81\x82",
                                                "\xef\xbf\xa2",
                                                "\xf3\xa0\x80\x81",
                                                "\xe2\x82\xac",
                                                "\xc0\x80",
                                                "\xed\xa0\x80",
                                                "\xef\xbd\xb1",
                                                "\xf0\x9f\x98\x80",
                                                "\xe3\x81",
                                                "\x7f"};
  // The fixed seed and plain modulo give the same strings on every run and with every standard
  // library.
  std::mt19937 random(12);
  int differ = 0;
  for (int round = 0; round < 20000; ++round) {
    const bool sjis = round % 2 == 0;
    const std::vector<std::string>& pieces = sjis ? sjis_pieces : utf8_pieces;
    std::string text;
    const int n = 1 + static_cast<int>(random() % 5);
    for (int i = 0; i < n; ++i) text += pieces[random() % pieces.size()];
    bool same = false;
    if (sjis) {
      const std::vector<uint8_t> bytes(text.begin(), text.end());
      same = sjis_to_utf8(bytes) == to_utf8(text);
    } else {
      const std::optional<std::string> expected = to_sjis_c(text);
      const std::optional<std::vector<uint8_t>> got = utf8_to_sjis(text);
      // Both must succeed or both fail; this check comes first, so expected is dereferenced just
      // when it holds a value.
      same = got.has_value() == expected.has_value() &&
             (!got || std::string(got->begin(), got->end()) == *expected);
    }
    if (!same && ++differ <= 5) ADD_FAILURE() << (sjis ? "Shift-JIS " : "UTF-8 ") << text;
  }
  EXPECT_EQ(differ, 0);
}

}  // namespace
}  // namespace velmo::tools
