#include "app/trace_writer.h"

#include <cstdio>
#include <ostream>

#include "common/message_text.h"
#include "engine/engine.h"
#include "engine/statements/arguments.h"
#include "format/constant.h"
#include "format/stream_bytes.h"
#include "format/system_names.h"

namespace velmo::app {

namespace {

using engine::Engine;
namespace layout = engine::layout;

// The longest text argument a line shows in full.
constexpr size_t max_shown_text = 200;

std::string offset_text(uint16_t at) {
  char digits[8];
  std::snprintf(digits, sizeof digits, "%04X", at);
  return digits;
}

std::string script_name(const Engine& e) {
  const std::string name = engine::read_string(e, layout::sb::script_name);
  return name.empty() ? std::string("-") : printable(name);
}

// A text argument: the bytes between its two 06h marks, quoted.
std::string text_argument(const Engine& e, uint16_t at) {
  std::string bytes;
  for (uint16_t p = static_cast<uint16_t>(at + 1);
       e.ds.byte(p) != format::text_run && bytes.size() <= max_shown_text;
       p = static_cast<uint16_t>(p + 1)) {
    bytes.push_back(static_cast<char>(e.ds.byte(p)));
  }
  std::string quoted = "\"";
  for (const char c : printable(bytes, max_shown_text)) {
    if (c == '"') quoted += '\\';
    quoted += c;
  }
  return quoted + '"';
}

std::string variable_name(uint8_t b) {
  if (b == format::variable_at) return "@";
  if (b >= format::first_letter_variable && b <= format::last_variable) {
    return std::string(1, static_cast<char>('A' + (b - format::first_letter_variable)));
  }
  const int k = b - format::first_system_word_variable;
  const format::SystemName* name = format::system_word_name(k);
  return name != nullptr ? std::string(name->name) : "system word " + std::to_string(k);
}

// What a statement without an argument list names before its expressions: the variable of an
// assignment, the first flag of SET_FLAGS. Expressions are not evaluated twice for the trace.
std::string fixed_operand(const Engine& e, uint16_t operands, format::Operands kind) {
  switch (kind) {
    case format::Operands::var_expr:
    case format::Operands::var_expr_values:
      return variable_name(e.ds.byte(operands));
    case format::Operands::flag_values: {
      uint8_t bytes[4];
      for (uint16_t i = 0; i < 4; ++i) bytes[i] = e.ds.byte(static_cast<uint16_t>(operands + i));
      const size_t length = format::constant_length(bytes[0]);
      return length == 0 ? std::string("?") : std::to_string(format::constant_value(bytes, length));
    }
    default:
      return "";
  }
}

const char* mark_of(std::string_view mnemonic) {
  if (mnemonic == "CALLPROC" || mnemonic == "CALL_SCRIPT") return ">  ";
  if (mnemonic == "CHAIN") return ">> ";
  return "   ";
}

}  // namespace

TraceWriter::TraceWriter(std::ostream& out, std::function<void()> failed)
    : out_(out), failed_(std::move(failed)) {}

void TraceWriter::statement(const Engine& e, uint16_t at, const format::StatementInfo& s) {
  write_line();
  last_mnemonic_ = s.mnemonic;
  line_ =
      mark_of(s.mnemonic) + script_name(e) + ' ' + offset_text(at) + ' ' + std::string(s.mnemonic);
  if (s.operands == format::Operands::args) return;  // the line waits for read_args
  const uint16_t operands =
      static_cast<uint16_t>(at + (e.ds.byte(at) == format::extended_prefix ? 2 : 1));
  const std::string fixed = fixed_operand(e, operands, s.operands);
  if (!fixed.empty()) line_ += ' ' + fixed;
  write_line();
}

void TraceWriter::arguments(const Engine& e) {
  // A statement that reads a second list (none does now) gets a line of its own for it.
  if (line_.empty()) line_ = "   ...";
  const int count = engine::arg_count(e);
  for (int i = 0; i < count; ++i) {
    line_ += i == 0 ? " " : ", ";
    const uint16_t value = engine::arg_value(e, i);
    switch (engine::arg_kind(e, i)) {
      case engine::ArgKind::text:
        line_ += text_argument(e, value);
        break;
      case engine::ArgKind::block:
        line_ += "{block " + offset_text(value) + '}';
        break;
      case engine::ArgKind::number:
      case engine::ArgKind::none:
        line_ += std::to_string(value);
    }
  }
  write_line();
}

void TraceWriter::script_loaded(const Engine& e) {
  write_line();
  const uint8_t depth = e.ds.byte(layout::call_depth);
  const char* why = depth > call_depth_         ? "call"
                    : depth < call_depth_       ? "return"
                    : last_mnemonic_ == "CHAIN" ? "chain"
                                                : "load";
  call_depth_ = depth;
  line_ = "== load " + script_name(e) + " (" + why + ')';
  write_line();
}

void TraceWriter::finish() {
  write_line();
}

void TraceWriter::write_line() {
  if (line_.empty()) return;
  if (!broken_) {
    out_ << line_ << '\n';
    if (!out_) {
      broken_ = true;
      failed_();
    }
  }
  line_.clear();
}

}  // namespace velmo::app
