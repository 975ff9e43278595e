#pragma once
// One pass of the assembler over the tokens: parses items and writes their bytes as it goes.
// Label values are filled in at the end; the dictionary entries that `.dict` sets are read in a
// first sweep, so text before a `.dict` line already sees them.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "format/script_header.h"
#include "format/statement_table.h"
#include "tools/asm/assembler.h"
#include "tools/asm/lexer.h"
#include "tools/asm/text_encoder.h"

namespace velmo::tools::assembly {

using format::script_header_size;
inline constexpr size_t script_limit = format::script_buffer_limit;
// Data files have no limit of their own; this only keeps a runaway .fill or .org in bounds.
inline constexpr size_t data_limit = size_t{1} << 24;
// The longest source file the assembler reads: room for the data limit written out as .byte
// lines several times over; a larger file is refused unread.
inline constexpr size_t source_file_limit = size_t{1} << 28;

// The assembler reports this many errors and then stops: past them, one fault (an unclosed
// block, say) mostly repeats itself.
inline constexpr size_t max_errors = 20;

// A problem at a token; thrown to give up the rest of the line.
struct ParseFailure {
  SourcePos pos;
  std::string message;
};

// A value of an assembly-time expression; `known` is false while it names a label that is not
// defined yet.
struct ConstValue {
  int64_t value = 0;
  bool known = true;
};

struct PassResult {
  std::vector<uint8_t> bytes;
  std::vector<SourceError> errors;
  std::vector<SourceError> warnings;
  // Where the pass stopped after max_errors, when it did.
  std::optional<SourcePos> stopped_at;
  bool wants_frequent = false;
  TextEncoder text;
  std::vector<TextListing> texts;
};

// Names a label cannot take: variables, system names and the words of expressions.
bool is_reserved_name(std::string_view name);

class SourceParser {
 public:
  SourceParser(const std::vector<Token>& tokens,
               const std::array<uint16_t, dictionary_entries>& preset);
  PassResult run();

 private:
  enum class FixupKind : uint8_t { label_constant, byte, word };
  struct Fixup {
    FixupKind kind;
    size_t at;     // output offset
    size_t token;  // the label, or the first token of the expression
    bool in_block;
  };
  struct Modifiers {
    bool long_form = false;
    std::optional<uint8_t> skip;
    const Token* skip_token = nullptr;
  };

  // Tokens.
  const Token& peek(size_t k = 0) const;
  const Token& next();
  bool is_punct(const Token& t, std::string_view p) const;
  bool is_ident(const Token& t, std::string_view name) const;
  bool at_punct(std::string_view p) const { return is_punct(peek(), p); }
  bool at_end_of_statement() const;
  void expect_punct(std::string_view p);
  void expect_end_of_statement();
  std::string expect_identifier(std::string_view what);
  [[noreturn]] void fail(const Token& t, std::string message) const;
  [[noreturn]] void fail_unexpected(const Token& t, std::string_view wanted) const;
  void error(SourcePos pos, std::string message);
  void warn(SourcePos pos, std::string message);
  void skip_to_end_of_statement();

  // Output.
  uint32_t here() const;
  void emit(uint8_t b, const Token& at);
  void emit_bytes(std::span<const uint8_t> bytes, const Token& at);
  void open_block();
  void close_block();

  // Items and blocks (source_parser.cpp).
  void parse_items(bool in_block, const Token& opener);
  void parse_line();
  void recover();
  void parse_block();
  void define_label(const Token& name, uint32_t value);
  void parse_statement(const Token& mnemonic);
  Modifiers parse_modifiers(const format::StatementInfo& s);
  void emit_statement_code(const format::StatementInfo& s, const Modifiers& m, const Token& at);
  int parse_args();  // the number of arguments, 0 for an empty list
  // A warning when the count is not one the statement's handler reads.
  void check_arg_count(const format::StatementInfo& s, int count, const Token& at);
  void parse_arg();
  void parse_item_list();
  void parse_value_list();
  uint8_t parse_variable();
  void emit_variable();
  void parse_if();
  void parse_text(const Token& literal, TextKind kind = TextKind::run);
  void list_text(const Token& literal, TextKind kind, size_t start);
  void warn_one_byte_look_alikes(const Token& literal);

  // Expressions (expression_compiler.cpp).
  void parse_expression();  // with its terminator
  // An expression whose value is used as a number (LET, IF, WHILE): a bare system name there
  // is warned about, since its contents were likely meant.
  void parse_value_expression();
  void parse_binary(int level);
  void parse_operand();
  void parse_constant_operand();
  void emit_constant(int64_t v, const Token& at);
  void emit_label_constant(size_t token);
  ConstValue eval_const(bool final);
  ConstValue eval_binary(int level, bool final);
  ConstValue eval_operand(bool final);
  int64_t known_value(int64_t low, int64_t high, std::string_view what);
  void emit_deferred(FixupKind kind, std::string_view what);
  void resolve_fixups();

  // Directives (directives.cpp).
  void sweep_dictionary();
  void parse_dict_directive();
  void parse_directive(const Token& d);
  void parse_anim();  // anim_block.cpp

  const std::vector<Token>& tokens_;
  size_t pos_ = 0;
  std::vector<uint8_t> out_;
  std::vector<SourceError> errors_;
  std::vector<SourceError> warnings_;
  bool contents_meant_ = false;  // inside parse_value_expression, outside word() and byte()
  bool ended_ = false;           // an END stood in the outermost level of the code
  std::map<std::string, uint32_t, std::less<>> labels_;
  std::set<std::string, std::less<>> equ_names_;  // the labels that .equ defined so far
  std::vector<Fixup> fixups_;
  TextEncoder text_;
  std::vector<TextListing> texts_;
  std::string_view statement_;  // the mnemonic whose arguments are being read
  std::array<bool, dictionary_entries> dict_set_{};
  int depth_ = 0;
  int nesting_ = 0;  // recursion of blocks and parentheses, bounded
  bool data_format_ = false;
  uint32_t base_ = 0;
  std::optional<size_t> code_offset_;
  bool rawtext_ = false;
  bool wants_frequent_ = false;
  bool size_reported_ = false;
  size_t first_item_ = 0;
  const Token* unknown_label_ = nullptr;  // the first label an assembly-time value lacked
  // A statement whose last part the engine continues when a 02h follows it: where its bytes
  // end and what it is, so that a STOP written directly after it can be refused.
  struct ReadsOn {
    size_t end = SIZE_MAX;
    std::string_view what;
    std::string_view read_as;
  } reads_on_;
};

}  // namespace velmo::tools::assembly
