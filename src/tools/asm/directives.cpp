// The directives: dictionary entries, raw data, layout and the file format.
#include "tools/asm/source_parser.h"

namespace velmo::tools::assembly {

// `.dict` lines take effect before any text is encoded, wherever they stand.
void SourceParser::sweep_dictionary() {
  for (size_t i = 0; i < tokens_.size(); ++i) {
    if (tokens_[i].kind != TokenKind::directive || tokens_[i].text != "dict") continue;
    pos_ = i + 1;
    try {
      parse_dict_directive();
      expect_end_of_statement();
    } catch (const ParseFailure& f) {
      error(f.pos, f.message);
    }
  }
}

void SourceParser::parse_dict_directive() {
  if (is_ident(peek(), "frequent")) {
    next();
    wants_frequent_ = true;
    return;
  }
  const auto index = static_cast<size_t>(known_value(0, dictionary_entries - 1, "the entry"));
  expect_punct("=");
  const Token& t = peek();
  uint16_t code = 0;
  if (t.kind == TokenKind::string) {
    next();
    TextError e;
    if (t.pieces.size() != 1 || !piece_code(t.pieces[0], code, e) ||
        t.pieces[0].kind == TextPiece::Kind::raw_byte || code < 0x100) {
      fail(t, e.message.empty() ? "a dictionary entry is one two-byte character" : e.message);
    }
  } else {
    code = static_cast<uint16_t>(known_value(0, 0xFFFF, "a Shift-JIS code"));
  }
  if (dict_set_[index] && text_.dictionary[index] != code) {
    fail(t, "dictionary entry " + std::to_string(index) + " is set twice");
  }
  dict_set_[index] = true;
  text_.dictionary[index] = code;
}

void SourceParser::parse_directive(const Token& d) {
  const std::string& name = d.text;
  const size_t limit = data_format_ ? data_limit : script_limit;
  if (name == "code") {
    if (data_format_) fail(d, ".code has no place in a data file");
    if (depth_ > 0) fail(d, ".code cannot stand inside a block");
    if (code_offset_) fail(d, "a script has only one .code");
    code_offset_ = out_.size();
  } else if (name == "dict") {
    skip_to_end_of_statement();  // read by sweep_dictionary
  } else if (name == "rawtext") {
    const Token& t = peek();
    const std::string v = expect_identifier("'on' or 'off'");
    if (v != "on" && v != "off") fail(t, "'on' or 'off' expected");
    rawtext_ = v == "on";
  } else if (name == "byte" || name == "word") {
    const FixupKind kind = name == "byte" ? FixupKind::byte : FixupKind::word;
    for (;;) {
      emit_deferred(kind, name == "byte" ? "a byte" : "a word");
      if (!at_punct(",")) break;
      next();
    }
  } else if (name == "sjis" || name == "sjisz") {
    const Token& t = peek();
    if (t.kind != TokenKind::string) fail_unexpected(t, "a string");
    next();
    std::vector<uint8_t> bytes;
    TextError e;
    if (!encode_plain(t.pieces, false, bytes, e)) throw ParseFailure{e.pos, e.message};
    if (name == "sjisz") bytes.push_back(0x00);
    emit_bytes(bytes, t);
  } else if (name == "fill") {
    const auto count = static_cast<size_t>(known_value(0, 0xFFFF, "the count"));
    expect_punct(",");
    const auto value = static_cast<uint8_t>(known_value(0, 255, "a byte"));
    if (out_.size() + count > limit) {
      fail(d, "the script grows beyond " + std::to_string(limit) + " bytes here");
    }
    for (size_t i = 0; i < count; ++i) emit(value, d);
  } else if (name == "org") {
    const Token& t = peek();
    const int64_t target = known_value(base_, base_ + static_cast<int64_t>(limit), "the offset");
    const auto at = static_cast<size_t>(target - base_);
    if (at < out_.size()) {
      fail(t, "offset " + std::to_string(target) + " lies behind the current offset " +
                  std::to_string(here()));
    }
    while (out_.size() < at) emit(0x00, d);
  } else if (name == "hitrect") {
    for (int i = 0; i < 5; ++i) {
      if (i > 0) expect_punct(",");
      emit_deferred(FixupKind::word, "a word");
    }
  } else if (name == "hitend") {
    emit(0xFF, d);
    emit(0xFF, d);
  } else if (name == "equ") {
    // A name for a number, used like a label; its value is known where it is defined. Used
    // before its line it is written in the 16-bit form a label takes.
    const Token& n = peek();
    expect_identifier("a name");
    expect_punct("=");
    define_label(n, static_cast<uint32_t>(known_value(0, 0xFFFF, "the value")));
    equ_names_.insert(n.text);
  } else if (name == "anim") {
    parse_anim();
  } else if (name == "format") {
    if (pos_ - 1 != first_item_) fail(d, ".format stands only as the first item");
    skip_to_end_of_statement();  // read when the pass began
  } else if (name == "base") {
    if (!data_format_) fail(d, ".base belongs to .format data");
    if (!out_.empty() || !labels_.empty()) fail(d, ".base stands before every other item");
    base_ = static_cast<uint32_t>(known_value(0, 0xFFFF, "the base"));
  } else {
    fail(d, "unknown directive '." + name + "'");
  }
}

}  // namespace velmo::tools::assembly
