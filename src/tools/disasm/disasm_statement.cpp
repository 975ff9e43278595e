#include "tools/disasm/disasm_statement.h"

#include <optional>

#include "format/data_space.h"
#include "format/statement_table.h"
#include "format/stream_bytes.h"
#include "format/system_names.h"
#include "tools/disasm/disasm_expression.h"
#include "tools/disasm/disasm_items.h"

namespace velmo::tools::disasm {

namespace {

using format::default_while_skip;
using format::Operands;
using format::StatementInfo;

// The assembler takes at most this many arguments in a list.
constexpr int max_arguments = 15;

bool starts_expression(int b) {
  return b >= 0 && format::starts_expression(static_cast<uint8_t>(b));
}

std::string variable_text(uint8_t v) {
  if (v == format::variable_at) return "@";
  if (format::is_variable_byte(v)) {
    return std::string(1, static_cast<char>('A' + (v - format::first_letter_variable)));
  }
  if (v >= format::first_system_word_variable) {
    if (const format::SystemName* n =
            format::system_word_name(v - format::first_system_word_variable)) {
      return std::string(n->name);
    }
  }
  return "var(" + hex_byte(v) + ")";
}

// What an argument given as one constant addresses, by statement and argument.
struct ArgumentRole {
  std::string_view mnemonic;
  int index;
  Role role;
};
constexpr ArgumentRole argument_roles[] = {
    {"DEFPROC", 1, Role::block},   {"SET_HOTKEY", 1, Role::block}, {"TEXT_AT", 0, Role::text},
    {"HIT_TEST", 0, Role::table},  {"CALL_SCRIPT", 0, Role::name}, {"CHAIN", 0, Role::name},
    {"LOAD_IMAGE", 0, Role::name}, {"LOAD_DATA", 0, Role::name},   {"LOAD_DATA", 1, Role::data},
};

Role argument_role(std::string_view mnemonic, int index) {
  for (const ArgumentRole& r : argument_roles) {
    if (r.mnemonic == mnemonic && r.index == index) return r.role;
  }
  return Role::none;
}

std::string_view word_name(uint8_t v) {
  if (v < format::first_system_word_variable) return {};
  const format::SystemName* n = format::system_word_name(v - format::first_system_word_variable);
  return n == nullptr ? std::string_view{} : n->name;
}

class Scanner {
 public:
  Scanner(Cursor c, Context& ctx) : c_(c), ctx_(ctx) {}

  Scanned run() {
    const size_t start = c_.pos;
    const size_t first_constant = ctx_.links.constants.size();
    ctx_.links.places.clear();
    const bool read = statement();
    for (size_t i = first_constant; i < ctx_.links.constants.size(); ++i) {
      ctx_.links.constants[i].statement = start;
    }
    Scanned s;
    s.end = c_.pos;
    s.why = why_;
    if (!read) {
      s.status = Scanned::Status::unreadable;
      if (s.why.empty()) s.why = "no statement the engine reads";
    } else if (hidden_) {
      s.status = Scanned::Status::continues;
    } else {
      s.status = Scanned::Status::shown;
      s.shape = std::move(shape_);
      s.reads_on_separator = reads_on_separator_;
      s.notes = std::move(ctx_.links.places);
    }
    if (s.end < start) s.end = start;
    return s;
  }

 private:
  bool fail(std::string why) {
    if (why_.empty()) why_ = std::move(why);
    return false;
  }
  // Read as the engine reads it, but the source has no form for it.
  void hide(std::string why) {
    if (!hidden_) why_ = std::move(why);
    hidden_ = true;
  }
  void text(std::string_view s) {
    if (shape_.empty() || shape_.back().kind != Segment::Kind::text) shape_.push_back({});
    shape_.back().text += s;
  }
  bool block(bool as_items) {
    BlockSpan b;
    if (!c_.take_block(b)) return fail("a block should start here, or it has no end");
    Segment s;
    s.kind = Segment::Kind::block;
    s.block = b;
    if (as_items) {
      if (std::optional<std::vector<std::string>> items = item_list(ctx_, b)) {
        s.kind = Segment::Kind::items;
        s.items = std::move(*items);
      }
    }
    shape_.push_back(std::move(s));
    return true;
  }
  bool expression(Role role = Role::none) {
    const size_t begin = c_.pos;
    const size_t first_constant = ctx_.links.constants.size();
    const std::optional<std::string> e = read_expression(c_, &ctx_.links);
    if (!e) return fail("an expression the engine cannot read");
    text(*e);
    // The role holds for an argument that is one constant and nothing else.
    std::vector<FoundConstant>& found = ctx_.links.constants;
    if (found.size() == first_constant + 1 && found.back().at == begin &&
        begin + found.back().length + 1 == c_.pos) {
      found.back().role = role;
    }
    return true;
  }
  // Values separated by 02h: the engine reads one more after each separator.
  bool values() {
    if (!expression()) return false;
    while (c_.peek() == format::separator) {
      c_.take();
      text(", ");
      if (!expression()) return false;
    }
    return true;
  }
  bool variable() {
    const int v = c_.take();
    if (v < 0) return fail("no variable byte");
    variable_ = static_cast<uint8_t>(v);
    text(variable_text(variable_));
    return true;
  }

  bool statement() {
    const int b = c_.peek();
    if (b == format::block_start) return block(false);
    if (starts_text(b)) {
      const std::optional<TextItem> t = read_text_item(c_, ctx_.dictionary, ctx_.characters);
      if (!t) return fail("text that runs past its block or holds a block byte");
      text(t->text);
      return true;
    }
    start_ = c_.pos;
    const StatementInfo* info = nullptr;
    bool long_form = false;
    if (b == format::extended_prefix) {
      c_.take();
      const int s = c_.take();
      if (s >= 0) info = format::extended_statement(static_cast<uint8_t>(s));
      if (info == nullptr) return fail("0x04 is followed by no extended statement");
      long_form = format::has_short_form(*info);
    } else if (b >= 0) {
      info = format::statement_for_byte(static_cast<uint8_t>(b));
      if (info == nullptr)
        return fail("byte " + hex_byte(static_cast<uint8_t>(b)) + " starts no statement");
      c_.take();
    } else {
      return fail("the block ends inside a statement");
    }
    return operands(*info, long_form);
  }

  bool operands(const StatementInfo& info, bool long_form) {
    const std::string mnemonic(info.mnemonic);
    switch (info.operands) {
      case Operands::none:
        text(long_form ? mnemonic + "<long>" : mnemonic);
        return true;
      case Operands::args:
        text(long_form ? mnemonic + "<long>" : mnemonic);
        return arguments(info.mnemonic, info.extended && info.code == format::menu_loop_code);
      case Operands::flag_values: {
        text(mnemonic + " ");
        const std::optional<Constant> k = read_constant(c_);
        if (!k) return fail("SET_FLAGS without a constant index");
        if (!k->canonical) hide("a flag index in a form the assembler does not write");
        text(k->text + ", ");
        return values();
      }
      case Operands::expr_values:
        text(mnemonic + " ");
        if (!expression()) return false;
        text(", ");
        return values();
      case Operands::var_expr: {
        text(mnemonic + " ");
        if (!variable()) return false;
        text(" = ");
        const std::string_view name = word_name(variable_);
        // Execution goes on at the same offset of the script read again.
        if (name == "reload_countdown") ctx_.links.reloads.push_back(start_);
        Role role = Role::none;
        if (name == "anim_base") role = Role::anim;
        // A picture is read into the data space there, over the script when it lies in it.
        if (name == "image_load_offset") role = Role::data;
        return expression(role);
      }
      case Operands::var_expr_values: {
        text(mnemonic + " ");
        if (!variable()) return false;
        text("[");
        const size_t index = c_.pos;
        if (!expression()) return false;
        text("] = ");
        if (variable_ == format::variable_at) at_place(index, info.mnemonic == "WORD_STORE");
        return values();
      }
      case Operands::if_chain:
        reads_on_separator_ = true;
        return if_chain();
      case Operands::while_loop:
        return while_loop(mnemonic, long_form);
    }
    return false;
  }

  // @ holds the offset of the system words: `@[k]` with a number k names a place.
  void at_place(size_t index, bool words) {
    Cursor k{c_.bytes, index, c_.pos, c_.in_block};
    const std::optional<Constant> n = read_constant(k);
    if (!n || !n->canonical || k.peek() != format::expression_end) return;
    const unsigned at = format::sb::system_words + (words ? 2U : 1U) * unsigned{n->value};
    if (at > 0xFFFF) return;
    if (const format::SystemName* name = place_at(static_cast<uint16_t>(at))) {
      ctx_.links.places.push_back("@[" + n->text + "] is " + std::string(name->name));
    }
  }

  bool arguments(std::string_view mnemonic, bool menu) {
    for (int count = 0;; ++count) {
      const int b = c_.peek();
      const char* separator = count == 0 ? " " : ", ";
      if (b == format::text_run) {
        c_.take();
        const size_t begin = c_.pos;
        for (int x = c_.take(); x != format::text_run; x = c_.take()) {
          if (x < 0) return fail("a text argument that runs past its block or holds a block byte");
        }
        text(separator);
        text(text_argument_literal(c_.bytes.subspan(begin, c_.pos - 1 - begin), ctx_.characters));
      } else if (b == format::block_start) {
        text(separator);
        if (!block(menu)) return false;
      } else if (starts_expression(b)) {
        text(separator);
        if (!expression(argument_role(mnemonic, count))) return false;
      } else {
        if (count > 0) hide("an argument list that ends with a separator");
        return true;
      }
      if (count == max_arguments) hide("more than 15 arguments");
      if (c_.peek() != format::separator) return true;
      c_.take();
    }
  }

  bool if_chain() {
    text("IF ");
    for (;;) {
      if (!expression()) return false;
      text(" ");
      if (!block(false)) return false;
      if (c_.peek() != format::separator) return true;
      c_.take();
      if (c_.peek() != format::else_if_mark) break;
      c_.take();
      text(" ELSE IF ");
    }
    text(" ELSE ");
    return block(false);
  }

  bool while_loop(const std::string& mnemonic, bool long_form) {
    const int skip = c_.take();
    if (skip < 0) return fail("WHILE ends early");
    if (skip == format::block_start) hide("a WHILE skip byte of 0x01");
    std::string head = mnemonic;
    if (long_form || skip != default_while_skip) {
      head += '<';
      if (long_form) head += "long";
      if (skip != default_while_skip) {
        if (long_form) head += ", ";
        head += "skip=" + hex_byte(static_cast<uint8_t>(skip));
      }
      head += '>';
    }
    text(head + " ");
    if (!expression()) return false;
    text(" ");
    return block(false);
  }

  Cursor c_;
  Context& ctx_;
  std::vector<Segment> shape_;
  std::string why_;
  bool hidden_ = false;
  bool reads_on_separator_ = false;
  size_t start_ = 0;
  uint8_t variable_ = 0;
};

}  // namespace

Scanned scan_statement(Cursor c, Context& ctx) {
  return Scanner(c, ctx).run();
}

}  // namespace velmo::tools::disasm
