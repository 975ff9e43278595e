// Round trips of the script tools. Whatever the bytes, the source the disassembler writes
// assembles to those bytes again; and a source assembles, disassembles and reassembles to the
// same bytes. The scripts come from a seeded generator that follows the byte grammar the engine
// reads, so every operand layout, block shape and text form turns up; a failure is shrunk
// before it is shown.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "format/script_header.h"
#include "format/statement_table.h"
#include "tools/asm/assembler.h"
#include "tools/disasm/disassembler.h"

namespace velmo::tools {
namespace {

using Bytes = std::vector<uint8_t>;
using format::Operands;
using format::StatementInfo;

constexpr size_t header_size = format::script_header_size;

// The engine of <random> gives the same numbers everywhere; its distributions do not, so the
// cases are drawn with plain arithmetic.
class Random {
 public:
  explicit Random(uint32_t seed) : engine_(seed) {}
  uint32_t below(uint32_t n) { return n == 0 ? 0 : static_cast<uint32_t>(engine_() % n); }
  uint32_t between(uint32_t lo, uint32_t hi) { return lo + below(hi - lo + 1); }
  uint8_t byte() { return static_cast<uint8_t>(engine_()); }
  bool chance(uint32_t percent) { return below(100) < percent; }

 private:
  std::mt19937 engine_;
};

// What the byte after a statement must not be, because the engine would read it as part of
// that statement: 02h continues an argument or value list and starts an ELSE part; after an
// argument list with no arguments, a text, a block or an expression would be its argument.
struct Follow {
  bool no_stop = false;
  bool no_argument = false;
};

// Where bytes go decides which values they may take.
enum class Place {
  top,    // the outermost block's level: any byte
  block,  // inside braces: 00h and 01h only as block ends and starts
  item,   // the text of a menu item, which also ends at 02h
};

class ScriptGenerator {
 public:
  explicit ScriptGenerator(uint32_t seed) : rnd_(seed) {}

  Bytes script() {
    out_.assign(header_size, 0);
    for (size_t i = 0; i < 128; ++i) {
      const uint16_t code = dictionary_entry(i);
      out_[2 + 2 * i] = static_cast<uint8_t>(code >> 8);
      out_[3 + 2 * i] = static_cast<uint8_t>(code);
    }
    if (rnd_.chance(30)) {
      const uint32_t n = rnd_.between(1, 40);
      for (uint32_t i = 0; i < n; ++i) put(rnd_.byte());
    }
    out_[0] = static_cast<uint8_t>(out_.size());
    out_[1] = static_cast<uint8_t>(out_.size() >> 8);
    const Follow last = items(rnd_.between(1, 12));
    put(!last.no_stop && rnd_.chance(20) ? 0x02 : 0x00);
    if (rnd_.chance(30)) {
      const uint32_t n = rnd_.between(1, 20);
      for (uint32_t i = 0; i < n; ++i) put(rnd_.byte());
    }
    return out_;
  }

 private:
  Place place() const { return depth_ > 0 ? Place::block : Place::top; }
  void put(uint8_t b) { out_.push_back(b); }

  // A byte that may stand at the place: inside braces never 00h or 01h (the engine counts
  // those to find a block's end), in a menu item's text never 02h either.
  uint8_t byte_for(Place p, uint8_t b) const {
    if (p == Place::top) return b;
    if (b < 2 || (p == Place::item && b == 2)) return static_cast<uint8_t>(b + 3);
    return b;
  }
  uint8_t random_byte(Place p) { return byte_for(p, rnd_.byte()); }

  uint16_t dictionary_entry(size_t i) {
    switch (rnd_.below(8)) {
      case 0:
      case 1:
        return static_cast<uint16_t>(rnd_.between(0xE0, 0xEA) << 8 | trail_byte());
      case 2:
        return static_cast<uint16_t>(rnd_.between(0x81, 0x9F) << 8 | trail_byte());
      case 3:  // the same character as an earlier entry
        return i == 0 ? 0x889F : dictionary_entry_at(rnd_.below(static_cast<uint32_t>(i)));
      case 4:
        return static_cast<uint16_t>(rnd_.byte() << 8 | rnd_.byte());
      default:
        return 0;
    }
  }
  uint16_t dictionary_entry_at(size_t i) const {
    return static_cast<uint16_t>(out_[2 + 2 * i] << 8 | out_[3 + 2 * i]);
  }
  uint8_t trail_byte() {
    const uint8_t t = static_cast<uint8_t>(rnd_.between(0x40, 0xFB));
    return t == 0x7F ? 0xFC : t;
  }

  // --- expressions ---

  // Six bits of a value in bits 7 to 2; the two low bits mostly as the assembler writes them.
  uint8_t operand_byte(Place p) {
    if (rnd_.chance(25)) return random_byte(p);
    const uint8_t six = static_cast<uint8_t>(rnd_.below(64));
    return six == 0 ? 0x02 : static_cast<uint8_t>(six << 2);
  }

  void constant(Place p) {
    const uint32_t form = rnd_.below(4);
    if (form == 0) {
      put(static_cast<uint8_t>(0x30 + rnd_.below(16)));
      return;
    }
    put(static_cast<uint8_t>(0x06 + form));
    for (uint32_t k = 0; k < form; ++k) put(operand_byte(p));
  }

  void operand(Place p) {
    const uint32_t r = rnd_.below(10);
    if (r < 5) {
      constant(p);
    } else if (r < 9) {
      put(static_cast<uint8_t>(0x40 + rnd_.below(27)));
    } else {
      put(rnd_.chance(50) ? 0x2D : 0x2F);  // flag(N), random(N)
      constant(p);
    }
  }

  void term(Place p, int levels) {
    const uint32_t r = rnd_.below(10);
    if (levels == 0 || r < 4) {
      operand(p);
    } else if (r < 8) {
      term(p, levels - 1);
      term(p, levels - 1);
      put(static_cast<uint8_t>(0x20 + rnd_.below(13)));
    } else {
      term(p, levels - 1);
      put(0x2E);  // flag_at
    }
  }

  // An expression and its terminator. In an argument list it has to start with an
  // expression byte; elsewhere it may be empty.
  void expression(Place p, bool may_be_empty) {
    if (rnd_.chance(8)) {
      // Postfix that no infix form writes: operators short of operands, values left over.
      const uint32_t n = rnd_.between(may_be_empty ? 0 : 1, 4);
      for (uint32_t i = 0; i < n; ++i) {
        if (rnd_.chance(50)) {
          operand(p);
        } else {
          put(static_cast<uint8_t>(0x20 + rnd_.below(16)));
          if (out_.back() == 0x2D || out_.back() == 0x2F) constant(p);
        }
      }
    } else {
      term(p, 3);
    }
    put(0x03);
  }

  void value_list(Place p) {
    const uint32_t n = rnd_.between(1, 4);
    for (uint32_t i = 0; i < n; ++i) {
      if (i > 0) put(0x02);
      expression(p, true);
    }
  }

  // --- texts ---

  void text_run(Place p) {
    put(0x06);
    const uint32_t n = rnd_.below(9);
    for (uint32_t i = 0; i < n; ++i) {
      const uint32_t r = rnd_.below(10);
      uint8_t b = 0;
      if (r < 5) {
        b = static_cast<uint8_t>(rnd_.between(0x20, 0x7E));
      } else if (r < 7) {
        b = static_cast<uint8_t>(rnd_.between(0xA1, 0xDF));
      } else {
        b = random_byte(p);
      }
      put(b == 0x06 ? 0x07 : b);
    }
    put(0x06);
  }

  // A character of two bytes (60h to 7Fh and a trail byte) or a dictionary byte.
  void character(Place p) {
    const uint32_t r = rnd_.below(10);
    if (r < 4) {
      put(static_cast<uint8_t>(rnd_.between(0x61, 0x7F)));
      put(trail_byte());
    } else if (r == 4) {
      put(0x61);  // the new-line character 8193h
      put(0x93);
    } else if (r == 5) {
      put(static_cast<uint8_t>(rnd_.between(0x60, 0x7F)));
      put(random_byte(p));
    } else {
      put(static_cast<uint8_t>(0x80 + rnd_.below(128)));
    }
  }

  void text_piece(Place p) {
    if (rnd_.chance(40)) {
      text_run(p);
    } else {
      character(p);
    }
  }

  // --- blocks ---

  // Items up to the block's end byte, which the caller writes. Returns what the last item
  // leaves for the byte after it.
  Follow items(uint32_t n) {
    Follow f;
    for (uint32_t i = 0; i < n; ++i) f = item(f);
    return f;
  }

  Follow item(Follow previous) {
    for (;;) {
      const uint32_t r = rnd_.below(20);
      if (r < 11) return statement();
      if (r < 15) {
        if (r < 13 && previous.no_argument) continue;
        if (r < 13) {
          text_run(place());
        } else {
          character(place());
        }
        return {};
      }
      if (r < 17 && !previous.no_argument && depth_ < 4) {
        block();
        return {};
      }
      if (r >= 17) return statement();
    }
  }

  // 01h, items, maybe STOP (and items after it that never run), 00h.
  void block() {
    put(0x01);
    ++depth_;
    const Follow last = items(rnd_.below(depth_ > 2 ? 3 : 6));
    if (!last.no_stop && rnd_.chance(15)) {
      put(0x02);
      if (rnd_.chance(50)) items(rnd_.between(1, 2));
    }
    put(0x00);
    --depth_;
  }

  // items { [condition] text | ... }: 01h, items separated by 02h, 00h.
  void item_list() {
    put(0x01);
    ++depth_;
    const uint32_t n = rnd_.below(5);
    for (uint32_t i = 0; i < n; ++i) {
      if (i > 0) put(0x02);
      if (rnd_.chance(40)) {
        put(0x0F);
        expression(Place::block, rnd_.chance(10));
      }
      const uint32_t pieces = rnd_.below(4);
      for (uint32_t k = 0; k < pieces; ++k) text_piece(Place::item);
    }
    put(0x00);
    --depth_;
  }

  // --- statements ---

  void argument(bool menu) {
    const uint32_t r = rnd_.below(20);
    const bool nested = depth_ < 4;
    if (nested && ((menu && r < 8) || r >= 18)) {
      item_list();
    } else if (r >= 12 && r < 15) {
      // A text argument: the bytes as they are, up to the closing 06h.
      put(0x06);
      const uint32_t n = rnd_.below(10);
      for (uint32_t i = 0; i < n; ++i) {
        const uint8_t b =
            rnd_.chance(70) ? static_cast<uint8_t>(rnd_.between(0x20, 0x7E)) : random_byte(place());
        put(b == 0x06 ? 0x2E : b);
      }
      put(0x06);
    } else if (r >= 15 && nested) {
      block();
    } else {
      expression(place(), false);
    }
  }

  uint32_t argument_count() {
    const uint32_t r = rnd_.below(100);
    if (r < 20) return 0;
    if (r < 90) return rnd_.between(1, 4);
    if (r < 99) return rnd_.between(5, 15);
    return 16;  // more than the list holds: the engine reads the rest over
  }

  uint8_t variable_byte() {
    const uint32_t r = rnd_.below(10);
    if (r < 6) return static_cast<uint8_t>(0x40 + rnd_.below(27));
    if (r < 9) return static_cast<uint8_t>(0x5B + rnd_.below(100));  // system words
    return random_byte(place());
  }

  void code(const StatementInfo& s) {
    if (!s.extended) {
      put(s.code);
    } else if (s.code < format::first_extended_code + format::short_extended_count &&
               rnd_.chance(70)) {
      put(static_cast<uint8_t>(format::first_short_extended + s.code -
                               format::first_extended_code));
    } else {
      put(0x04);
      put(s.code);
    }
  }

  Follow statement() {
    const auto plain = format::statements;
    const auto extended = format::ext_statements;
    const uint32_t pick = rnd_.below(static_cast<uint32_t>(plain.size() + extended.size()));
    const StatementInfo& s = pick < plain.size() ? plain[pick] : extended[pick - plain.size()];
    code(s);
    const Place p = place();
    switch (s.operands) {
      case Operands::none:
        return {};
      case Operands::args: {
        const uint32_t n = argument_count();
        for (uint32_t i = 0; i < n; ++i) {
          if (i > 0) put(0x02);
          argument(s.mnemonic == "MENU_LOOP");
        }
        return {n > 0, n == 0};
      }
      case Operands::flag_values:
        constant(p);
        value_list(p);
        return {true, false};
      case Operands::expr_values:
        expression(p, true);
        value_list(p);
        return {true, false};
      case Operands::var_expr:
        put(variable_byte());
        expression(p, true);
        return {};
      case Operands::var_expr_values:
        put(variable_byte());
        expression(p, true);
        value_list(p);
        return {true, false};
      case Operands::if_chain: {
        expression(p, true);
        block();
        const uint32_t else_ifs = rnd_.below(3);
        for (uint32_t i = 0; i < else_ifs; ++i) {
          put(0x02);
          put(0x0F);
          expression(p, true);
          block();
        }
        if (rnd_.chance(40)) {
          put(0x02);
          block();
        }
        return {true, false};
      }
      case Operands::while_loop: {
        // The byte passed over: any but 01h, which a BREAK's search for the body would find.
        uint8_t skip = rnd_.chance(60) ? uint8_t{0x02} : random_byte(p);
        if (skip == 0x01) skip = 0x41;
        put(skip);
        expression(p, true);
        block();
        return {};
      }
    }
    return {};
  }

  Random rnd_;
  Bytes out_;
  int depth_ = 0;
};

// --- checking and shrinking ---

// Sixteen bytes a row; rows of zeros (most of an empty dictionary) are left out.
std::string hex_dump(const Bytes& bytes) {
  std::ostringstream s;
  s << std::hex << std::uppercase;
  bool skipped = false;
  for (size_t row = 0; row < bytes.size(); row += 16) {
    const size_t end = std::min(bytes.size(), row + 16);
    if (std::all_of(bytes.begin() + static_cast<long>(row), bytes.begin() + static_cast<long>(end),
                    [](uint8_t b) { return b == 0; }) &&
        end < bytes.size()) {
      skipped = true;
      continue;
    }
    if (skipped) s << "  (zeros)\n";
    skipped = false;
    s.width(4);
    s.fill('0');
    s << row << ':';
    for (size_t i = row; i < end; ++i) {
      s << ' ';
      s.width(2);
      s.fill('0');
      s << int{bytes[i]};
    }
    s << '\n';
  }
  return s.str();
}

std::string errors_of(const AssemblyResult& a) {
  std::string out;
  for (const SourceError& e : a.errors) out += format_error("disassembly", e) + "\n";
  return out;
}

// What is wrong with asm(disasm(bytes)), or nullopt when it gives the bytes back.
std::optional<std::string> round_trip_fault(const Bytes& bytes) {
  const DisassemblyResult d = disassemble(bytes);
  const AssemblyResult a = assemble(d.source);
  if (!a.ok()) return "the disassembly does not assemble:\n" + errors_of(a);
  if (a.bytes == bytes) return std::nullopt;
  size_t at = 0;
  while (at < a.bytes.size() && at < bytes.size() && a.bytes[at] == bytes[at]) ++at;
  return "the disassembly assembles to other bytes, first difference at offset " +
         std::to_string(at) + ":\n" + hex_dump(a.bytes);
}

// What is wrong with asm(disasm(asm(s))) for s = disasm(bytes), or nullopt when it gives
// asm(s) back.
std::optional<std::string> source_fault(const Bytes& bytes) {
  const AssemblyResult first = assemble(disassemble(bytes).source);
  if (!first.ok()) return "the disassembly does not assemble:\n" + errors_of(first);
  const DisassemblyResult again = disassemble(first.bytes);
  const AssemblyResult second = assemble(again.source);
  if (!second.ok()) return "the second disassembly does not assemble:\n" + errors_of(second);
  if (second.bytes != first.bytes) {
    return "the second disassembly assembles to other bytes:\n" + again.source;
  }
  return std::nullopt;
}

using Fault = std::function<std::optional<std::string>(const Bytes&)>;

uint16_t code_offset_of(const Bytes& b) {
  return static_cast<uint16_t>(b[0] | b[1] << 8);
}
bool has_header(const Bytes& b) {
  return b.size() >= header_size && code_offset_of(b) >= header_size &&
         code_offset_of(b) <= b.size();
}

// The smallest input found that still fails: dictionary entries cleared, then pieces cut
// from behind the header (code_offset kept pointing at the same code), then pieces cut from
// anywhere.
Bytes shrink(Bytes bytes, const Fault& fault) {
  int budget = 20000;
  auto still_fails = [&](const Bytes& b) { return --budget > 0 && fault(b).has_value(); };
  if (has_header(bytes)) {
    for (size_t i = 2; i < header_size; i += 2) {
      if (bytes[i] == 0 && bytes[i + 1] == 0) continue;
      Bytes b = bytes;
      b[i] = b[i + 1] = 0;
      if (still_fails(b)) bytes = b;
    }
    for (size_t chunk = (bytes.size() - header_size) / 2; chunk >= 1;) {
      bool cut = false;
      for (size_t at = header_size; at + chunk <= bytes.size();) {
        const uint16_t offset = code_offset_of(bytes);
        if (at < offset && at + chunk > offset) {
          at += chunk;
          continue;
        }
        Bytes b = bytes;
        b.erase(b.begin() + static_cast<long>(at), b.begin() + static_cast<long>(at + chunk));
        if (at < offset) {
          const uint16_t moved = static_cast<uint16_t>(offset - chunk);
          b[0] = static_cast<uint8_t>(moved);
          b[1] = static_cast<uint8_t>(moved >> 8);
        }
        if (still_fails(b)) {
          bytes = b;
          cut = true;
        } else {
          at += chunk;
        }
      }
      if (!cut) chunk /= 2;
    }
  }
  for (size_t chunk = bytes.size() / 2; chunk >= 1;) {
    bool cut = false;
    for (size_t at = 0; at + chunk <= bytes.size();) {
      Bytes b = bytes;
      b.erase(b.begin() + static_cast<long>(at), b.begin() + static_cast<long>(at + chunk));
      if (still_fails(b)) {
        bytes = b;
        cut = true;
      } else {
        at += chunk;
      }
    }
    if (!cut) chunk /= 2;
  }
  return bytes;
}

// Runs `fault` on every case; the first failure is shrunk and shown in full, the others
// counted.
void check_cases(uint32_t first_seed, uint32_t count, const std::function<Bytes(uint32_t)>& make,
                 const Fault& fault) {
  uint32_t failures = 0;
  for (uint32_t seed = first_seed; seed < first_seed + count; ++seed) {
    const Bytes bytes = make(seed);
    const std::optional<std::string> problem = fault(bytes);
    if (!problem) continue;
    if (++failures > 1) continue;
    const Bytes small = shrink(bytes, fault);
    ADD_FAILURE() << "seed " << seed << " (" << bytes.size() << " bytes), shrunk to "
                  << small.size() << " bytes:\n"
                  << hex_dump(small) << "\ndisassembly:\n"
                  << disassemble(small).source << "\n"
                  << fault(small).value_or("(the shrunk input passes)");
  }
  EXPECT_EQ(failures, 0u) << "of " << count << " cases from seed " << first_seed;
}

Bytes generated(uint32_t seed) {
  return ScriptGenerator(seed).script();
}

// A generated script with a few bytes changed: mostly still a script, with the odd byte in
// the wrong place.
Bytes mutated(uint32_t seed) {
  Bytes b = generated(seed);
  Random rnd(seed ^ 0x9E3779B9u);
  const uint32_t n = rnd.between(1, 4);
  for (uint32_t i = 0; i < n; ++i) {
    const size_t at = header_size + rnd.below(static_cast<uint32_t>(b.size() - header_size));
    b[at] = rnd.chance(50) ? rnd.byte() : static_cast<uint8_t>(rnd.below(8));
  }
  return b;
}

// Bytes that are no script at all, with and without a header that can be shown.
Bytes arbitrary(uint32_t seed) {
  Random rnd(seed);
  Bytes b(rnd.below(100) < 20 ? rnd.below(300) : header_size + rnd.below(400));
  for (uint8_t& x : b) x = rnd.chance(20) ? static_cast<uint8_t>(rnd.below(8)) : rnd.byte();
  if (b.size() >= header_size && rnd.chance(70)) {
    const uint16_t offset = static_cast<uint16_t>(
        header_size + rnd.below(static_cast<uint32_t>(b.size() - header_size + 1)));
    b[0] = static_cast<uint8_t>(offset);
    b[1] = static_cast<uint8_t>(offset >> 8);
  }
  return b;
}

TEST(RoundTrip, GeneratedScriptsComeBackByteForByte) {
  check_cases(1, 3000, generated, round_trip_fault);
}

TEST(RoundTrip, MutatedScriptsComeBackByteForByte) {
  check_cases(100001, 1500, mutated, round_trip_fault);
}

TEST(RoundTrip, ArbitraryBytesComeBackByteForByte) {
  check_cases(200001, 1500, arbitrary, round_trip_fault);
}

// A script that refers to its items by offset, with a few bytes changed: references that now
// reach the middle of an item, items that end elsewhere, labels that no longer fit.
Bytes mutated_references(uint32_t seed) {
  static const Bytes script = assemble(R"(cels:
.anim {
  cel copy src=1 x2=9 y2=99 to_x=10
  cel colour index=4 value=0x0FFF
  program {
    CEL 0
    DELAY 9
    RESTART
  }
}
greeting:
        "Hi" "あ"
        STOP
doors:
        .hitrect 1, 0, 0, 10, 20
        .hitend
sub:
        .sjisz "SUB.SCR"
.code
        DEFPROC 5, proc
        SET_HOTKEY 1, proc
        DEFPROC 50, swap
        TEXT_AT greeting
        HIT_TEST doors, 1, 2
        CALL_SCRIPT sub
        LET T = doors
        LET anim_base = cels
        LOAD_DATA "X.DAT", buffer
        IF A {
inner:
          "in"
        }
        DEFPROC 6, inner
        TEXT_AT 258
        END
proc:
        {
          TEXT_AT greeting
        }
buffer:
        .fill 4, 0
.org 0x200
swap:
        {
          LET reload_countdown = 1
        }
)")
                                  .bytes;
  Bytes b = script;
  Random rnd(seed);
  const uint32_t n = rnd.between(1, 4);
  for (uint32_t i = 0; i < n; ++i) {
    const size_t at = header_size + rnd.below(static_cast<uint32_t>(b.size() - header_size));
    b[at] = rnd.chance(50) ? rnd.byte() : static_cast<uint8_t>(b[at] + rnd.between(1, 40));
  }
  return b;
}

TEST(RoundTrip, ScriptsThatReferToTheirItemsComeBackWhenMutated) {
  ASSERT_FALSE(mutated_references(0).empty());
  check_cases(400001, 1500, mutated_references, round_trip_fault);
}

TEST(RoundTrip, FilesWithoutAShowableHeader) {
  Bytes zeros_258(header_size, 0);  // code_offset 0
  Bytes past_end(header_size, 0);
  past_end[0] = 0x03;  // 259: one past the end
  past_end[1] = 0x01;
  Bytes too_large(60000, 0x41);  // a header, but more than a script can hold
  too_large[0] = 0x02;
  too_large[1] = 0x01;
  const Bytes cases[] = {
      {}, {0x00}, {0x02, 0x01, 0x00}, Bytes(257, 0x41), zeros_258, past_end, too_large,
  };
  for (const Bytes& b : cases) {
    EXPECT_EQ(round_trip_fault(b), std::nullopt) << hex_dump(b);
  }
}

TEST(RoundTrip, SourcesOfTheDisassemblerReassembleToTheSameBytes) {
  check_cases(300001, 1000, generated, source_fault);
}

// Sources as people write them: what they assemble to must survive a disassembly.
TEST(RoundTrip, WrittenSourcesSurviveADisassembly) {
  const std::string_view sources[] = {
      R"(; Counts to ten and says so.
.code
        LET A = 0
        WHILE A < 10 {
          LET A = A + 1
        }
        IF A == 10 {
          "十まで数えた\n"
        } ELSE {
          "Something is wrong"
        }
        END
)",
      R"(.dict 0 = "字"
.dict 5 = 0x8ABF
greeting:
        .sjisz "ハロー"
        .word 1, 0xFFFF
        .byte 7, greeting & 255
.code
        TEXT_AT greeting
        "字漢\\\"" "ｱｲ" "" "x"
        LET text_delay = 4
        WORD_STORE @[8] = 10, 20
        BYTE_STORE U[0] = 0x41, 0x42
        SET_FLAGS 5, 15, 7
        SET_FLAGS_AT A + 1, 0, 0
        LET var(0x7F) = flag(3) | flag_at(B) & random(6)
        LET B = word(A, 2) + byte(0xE256, sys(pointer_x)) - const(07 41) * (C / 3 % 2)
        IF A == 1 {
          CLEAR_WINDOW
        } ELSE IF A != 2 {
          WAIT 20
        } ELSE {
          STOP
        }
        WHILE<long, skip=0x41> A > 3 {
          BREAK
          CONTINUE
        }
        WHILE<long> A < 3 {
        }
        DEFPROC 5, {
          PRINT_NUMBER A
        }
        MENU_LOOP items { "はい" | [A > 0] "いいえ" | }
        MENU_ITEMS<long> 1
        LOAD_DATA "anim.dat", 0x8000
        COPY_RECT 0, 0, 79, 399, 1, 0, 0, 0
        LET A = postfix(41 20 03)
        {
          "内側"
        }
        END
)",
      R"(.dict frequent
.code
        "漢字の漢字の漢字"
        .rawtext on
        "漢字"
        .rawtext off
        END
        .byte 1, 2, 3
)",
      R"(.format data
.base 0x100
here:
        .word here, there
        .fill 3, 0xAA
there:
        .byte 0
)",
  };
  for (std::string_view source : sources) {
    const AssemblyResult a = assemble(source);
    ASSERT_TRUE(a.ok()) << errors_of(a) << source;
    EXPECT_EQ(round_trip_fault(a.bytes), std::nullopt) << source;
  }
}

}  // namespace
}  // namespace velmo::tools
