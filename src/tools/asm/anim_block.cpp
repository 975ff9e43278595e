// `.anim { ... }`: an animation data block of cel descriptors and cel programs.
#include <array>

#include "format/cel_program.h"
#include "tools/asm/source_parser.h"

namespace velmo::tools::assembly {

using format::CelKindLayout;
using format::DescriptorField;
using format::FieldForm;

using Descriptor = std::array<uint8_t, format::cel_descriptor_size>;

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
    const CelKindLayout* kind_info = nullptr;
    for (const CelKindLayout& k : format::cel_kinds) {
      if (k.name == kind_name) kind_info = &k;
    }
    if (kind_info == nullptr) fail(kt, "unknown cel kind '" + kind_name + "'");
    Descriptor d{};
    d[0] = static_cast<uint8_t>(static_cast<unsigned>(kind_info->kind) << format::cel_kind_shift);
    while (!at_end_of_statement()) {
      const Token& ft = peek();
      const std::string field = expect_identifier("a field");
      const DescriptorField* f = nullptr;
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
            d[f->at + 2 * i] = static_cast<uint8_t>(v);
            d[f->at + 2 * i + 1] = static_cast<uint8_t>(v >> 8);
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
      bytes.push_back(
          format::cel_draw_byte(static_cast<uint8_t>(known_value(0, 255, "a descriptor"))));
      return;
    }
    for (const format::CelCommandInfo& c : format::cel_commands) {
      if (c.name != name) continue;
      if (c.command == format::CelCommand::end && at_punct("<")) {
        next();
        const Token& mt = peek();
        if (expect_identifier("'ff'") != "ff") fail(mt, "END takes only <ff>");
        expect_punct(">");
        bytes.push_back(format::cel_end_alt);
        return;
      }
      bytes.push_back(static_cast<uint8_t>(c.command));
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
  size_t offset = format::cel_descriptor_offset(programs.size(), descriptors.size());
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
