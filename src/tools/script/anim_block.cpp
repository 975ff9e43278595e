// `.anim { ... }`: an animation data block of cel descriptors and cel programs.
#include <array>

#include "tools/script/source_parser.h"

namespace velmo::tools::assembly {

namespace {

constexpr size_t descriptor_size = 33;
using Descriptor = std::array<uint8_t, descriptor_size>;

// Where a field of a descriptor goes: a bit of byte 0 (a page), the low nibble of byte 0, or a
// byte or word at an offset.
enum class FieldForm : uint8_t { page_bit, nibble, byte, word, words16 };

struct FieldSpec {
  std::string_view name;
  FieldForm form;
  uint8_t at;  // the bit for page_bit, else the offset
};

struct KindSpec {
  std::string_view name;
  uint8_t kind;
  std::array<FieldSpec, 11> fields;
  size_t count;
};

constexpr FieldSpec page(std::string_view n, uint8_t bit) {
  return {n, FieldForm::page_bit, bit};
}
constexpr FieldSpec byte_at(std::string_view n, uint8_t at) {
  return {n, FieldForm::byte, at};
}
constexpr FieldSpec word_at(std::string_view n, uint8_t at) {
  return {n, FieldForm::word, at};
}

constexpr KindSpec rect_kind(std::string_view name, uint8_t kind) {
  return {name,
          kind,
          {page("dst", 0), page("src", 1), byte_at("x1", 1), word_at("y1", 2), byte_at("x2", 4),
           word_at("y2", 5), byte_at("to_x", 7), word_at("to_y", 8)},
          8};
}

constexpr std::array<KindSpec, 7> kinds{{
    rect_kind("copy", 1),
    rect_kind("keyed", 2),
    rect_kind("swap", 3),
    rect_kind("erase", 6),
    {"composite",
     5,
     {page("bg", 0), page("sprite", 1), page("dst", 2), byte_at("x1", 1), word_at("y1", 2),
      byte_at("x2", 4), word_at("y2", 5), byte_at("bg_x", 7), word_at("bg_y", 8),
      byte_at("to_x", 10), word_at("to_y", 11)},
     11},
    {"colour", 4, {FieldSpec{"index", FieldForm::nibble, 0}, word_at("value", 1)}, 2},
    {"palette", 8, {FieldSpec{"colours", FieldForm::words16, 1}}, 1},
}};

struct ProgramCommand {
  std::string_view name;
  uint8_t code;
  bool operand;
};

constexpr std::array<ProgramCommand, 8> commands{{
    {"YIELD", 0x01, false},
    {"DELAY", 0x02, true},
    {"RESTART", 0x03, false},
    {"END", 0x04, false},
    {"LOOP_A", 0x05, true},
    {"NEXT_A", 0x06, false},
    {"LOOP_B", 0x07, true},
    {"NEXT_B", 0x08, false},
}};

constexpr uint8_t cel_base = 0x14;

}  // namespace

void SourceParser::parse_anim() {
  const Token& anim = tokens_[pos_ - 1];
  const uint32_t start = here();
  expect_punct("{");
  std::vector<Descriptor> descriptors;
  struct Program {
    std::vector<uint8_t> bytes;
    const Token* name;
  };
  std::vector<Program> programs;
  auto skip_line = [&] {
    while (peek().kind != TokenKind::newline && peek().kind != TokenKind::end_of_file) next();
  };

  auto parse_cel = [&] {
    const Token& kt = peek();
    const std::string kind_name = expect_identifier("a cel kind");
    const KindSpec* kind_info = nullptr;
    for (const KindSpec& k : kinds) {
      if (k.name == kind_name) kind_info = &k;
    }
    if (kind_info == nullptr) fail(kt, "unknown cel kind '" + kind_name + "'");
    Descriptor d{};
    d[0] = static_cast<uint8_t>(kind_info->kind << 4);
    while (!at_end_of_statement()) {
      const Token& ft = peek();
      const std::string field = expect_identifier("a field");
      const FieldSpec* f = nullptr;
      for (size_t i = 0; i < kind_info->count; ++i) {
        if (kind_info->fields[i].name == field) f = &kind_info->fields[i];
      }
      if (f == nullptr) {
        std::string message = "a ";
        message += kind_name;
        message += " cel has no field '";
        message += field;
        message += "'";
        fail(ft, message);
      }
      expect_punct("=");
      switch (f->form) {
        case FieldForm::page_bit:
          d[0] = static_cast<uint8_t>(d[0] | known_value(0, 1, "a page") << f->at);
          break;
        case FieldForm::nibble:
          d[0] = static_cast<uint8_t>(d[0] | known_value(0, 15, "a palette index"));
          break;
        case FieldForm::byte:
          d[f->at] = static_cast<uint8_t>(known_value(0, 255, "a column"));
          break;
        case FieldForm::word: {
          const int64_t v = known_value(0, 0xFFFF, "a word");
          d[f->at] = static_cast<uint8_t>(v);
          d[f->at + 1u] = static_cast<uint8_t>(v >> 8);
          break;
        }
        case FieldForm::words16:
          for (size_t i = 0; i < 16; ++i) {
            if (i > 0) {
              if (!at_punct(",")) break;
              next();
            }
            const int64_t v = known_value(0, 0xFFFF, "a colour");
            d[1 + 2 * i] = static_cast<uint8_t>(v);
            d[2 + 2 * i] = static_cast<uint8_t>(v >> 8);
          }
          break;
      }
    }
    descriptors.push_back(d);
  };

  auto parse_command = [&](std::vector<uint8_t>& bytes) {
    const Token& ct = peek();
    const std::string name = expect_identifier("a program command");
    if (name == "CEL") {
      bytes.push_back(static_cast<uint8_t>(cel_base + known_value(0, 255, "a descriptor")));
      return;
    }
    for (const ProgramCommand& c : commands) {
      if (c.name != name) continue;
      if (c.code == 0x04 && at_punct("<")) {
        next();
        const Token& mt = peek();
        if (expect_identifier("'ff'") != "ff") fail(mt, "END takes only <ff>");
        expect_punct(">");
        bytes.push_back(0xFF);
        return;
      }
      bytes.push_back(c.code);
      if (c.operand) bytes.push_back(static_cast<uint8_t>(known_value(0, 255, "the operand")));
      return;
    }
    fail(ct, "unknown program command '" + name + "'");
  };

  auto parse_program = [&] {
    Program p{{}, nullptr};
    if (peek().kind == TokenKind::identifier) p.name = &next();
    const Token& opener = peek();
    expect_punct("{");
    for (;;) {
      if (peek().kind == TokenKind::newline) {
        next();
        continue;
      }
      if (peek().kind == TokenKind::end_of_file) fail(opener, "this program has no closing '}'");
      if (at_punct("}")) {
        next();
        break;
      }
      try {
        parse_command(p.bytes);
        expect_end_of_statement();
      } catch (const ParseFailure& f) {
        error(f.pos, f.message);
        skip_line();
      }
    }
    programs.push_back(std::move(p));
  };

  for (;;) {
    if (peek().kind == TokenKind::newline) {
      next();
      continue;
    }
    if (peek().kind == TokenKind::end_of_file) fail(anim, "this .anim block has no closing '}'");
    if (at_punct("}")) {
      next();
      break;
    }
    try {
      const Token& t = peek();
      if (is_ident(t, "cel")) {
        next();
        parse_cel();
      } else if (is_ident(t, "program")) {
        next();
        parse_program();
      } else {
        fail_unexpected(t, "'cel' or 'program'");
      }
      expect_end_of_statement();
    } catch (const ParseFailure& f) {
      error(f.pos, f.message);
      skip_line();
    }
  }

  if (programs.size() > 255) fail(anim, "an animation block holds at most 255 programs");
  std::vector<uint8_t> block{static_cast<uint8_t>(programs.size())};
  size_t offset = 1 + 2 * programs.size() + descriptor_size * descriptors.size();
  for (const Program& p : programs) {
    if (offset > 0xFFFF) fail(anim, "the animation block is too large");
    block.push_back(static_cast<uint8_t>(offset));
    block.push_back(static_cast<uint8_t>(offset >> 8));
    if (p.name != nullptr) define_label(*p.name, static_cast<uint32_t>(start + offset));
    offset += p.bytes.size();
  }
  for (const Descriptor& d : descriptors) block.insert(block.end(), d.begin(), d.end());
  for (const Program& p : programs) block.insert(block.end(), p.bytes.begin(), p.bytes.end());
  emit_bytes(block, anim);
}

}  // namespace velmo::tools::assembly
