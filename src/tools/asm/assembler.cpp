#include "tools/asm/assembler.h"

#include <algorithm>

#include "tools/asm/lexer.h"
#include "tools/asm/source_parser.h"

namespace velmo::tools {

namespace {

using assembly::dictionary_entries;
using Dictionary = std::array<uint16_t, dictionary_entries>;

// `.dict frequent`: the free entries after the first pass go to the two-byte characters that
// were written most often in their two-byte form (ties: the one used first).
Dictionary frequent_dictionary(const assembly::TextEncoder& text) {
  Dictionary d = text.dictionary;
  std::vector<std::pair<uint16_t, assembly::CharUsage>> used(text.usage.begin(), text.usage.end());
  std::stable_sort(used.begin(), used.end(), [](const auto& a, const auto& b) {
    if (a.second.count != b.second.count) return a.second.count > b.second.count;
    return a.second.first < b.second.first;
  });
  size_t next = 0;
  for (uint16_t& entry : d) {
    if (entry != 0) continue;
    if (next == used.size()) break;
    entry = used[next++].first;
  }
  return d;
}

}  // namespace

AssemblyResult assemble(std::string_view source) {
  const std::vector<assembly::Token> tokens = assembly::lex(source);
  assembly::PassResult pass = assembly::SourceParser(tokens, Dictionary{}).run();
  if (pass.errors.empty() && pass.wants_frequent) {
    pass = assembly::SourceParser(tokens, frequent_dictionary(pass.text)).run();
  }
  AssemblyResult r;
  r.warnings = std::move(pass.warnings);
  std::stable_sort(r.warnings.begin(), r.warnings.end(), [](const auto& a, const auto& b) {
    return a.line != b.line ? a.line < b.line : a.column < b.column;
  });
  if (pass.errors.empty()) {
    r.bytes = std::move(pass.bytes);
    r.texts = std::move(pass.texts);
    return r;
  }
  r.errors = std::move(pass.errors);
  std::stable_sort(r.errors.begin(), r.errors.end(), [](const auto& a, const auto& b) {
    return a.line != b.line ? a.line < b.line : a.column < b.column;
  });
  if (pass.stopped_at) {
    r.errors.push_back(
        {pass.stopped_at->line, pass.stopped_at->column,
         "more errors follow; the assembler stops after " + std::to_string(assembly::max_errors)});
  }
  return r;
}

namespace {

std::string format_message(std::string_view file, const SourceError& e, std::string_view kind) {
  return std::string(file) + ":" + std::to_string(e.line) + ":" + std::to_string(e.column) + ": " +
         std::string(kind) + ": " + e.message;
}

}  // namespace

std::string format_error(std::string_view file, const SourceError& e) {
  return format_message(file, e, "error");
}

std::string format_warning(std::string_view file, const SourceError& w) {
  return format_message(file, w, "warning");
}

}  // namespace velmo::tools
