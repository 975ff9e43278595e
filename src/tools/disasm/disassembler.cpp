#include "tools/disasm/disassembler.h"

#include "format/script_header.h"
#include "tools/disasm/disasm_block.h"
#include "tools/disasm/disasm_context.h"
#include "tools/disasm/disasm_labels.h"
#include "tools/disasm/disasm_layout.h"
#include "tools/disasm/disasm_survey.h"
#include "tools/sjis/sjis.h"

namespace velmo::tools {

namespace {

using disasm::Context;

using format::script_header_size;
// The assembler refuses to write more; such a file cannot come back.
constexpr size_t max_script_size = format::script_buffer_limit;

void as_data(Context& ctx) {
  ctx.out.line(0, ".format data");
  ctx.out.byte_rows(0, ctx.bytes);
}

void dictionary_lines(Context& ctx) {
  for (size_t i = 0; i < ctx.dictionary.codes.size(); ++i) {
    const uint16_t code = ctx.dictionary.codes[i];
    if (code == 0) continue;
    std::string line = ".dict " + std::to_string(i) + " = " + disasm::hex_word(code);
    if (const std::optional<char32_t> ch = ctx.characters.two_byte(code)) {
      line += "  ; ";
      append_utf8(line, *ch);
    }
    ctx.out.line(0, line);
  }
}

}  // namespace

DisassemblyResult disassemble(std::span<const uint8_t> bytes) {
  Context ctx{bytes, {}, {}, {}, {}};
  ctx.out.line(0, "; " + std::to_string(bytes.size()) + " bytes, disassembled by velmo");
  const size_t code_offset = format::read_code_offset(bytes);
  if (bytes.size() > max_script_size) {
    ctx.out.warn(max_script_size,
                 "the file is larger than a script can be; the whole file is shown as data");
    as_data(ctx);
    return {std::move(ctx.out.source), std::move(ctx.out.warnings)};
  }
  if (bytes.size() < script_header_size || code_offset < script_header_size ||
      code_offset > bytes.size()) {
    ctx.out.warn(0, "no script header; the whole file is shown as data");
    as_data(ctx);
    return {std::move(ctx.out.source), std::move(ctx.out.warnings)};
  }
  ctx.dictionary = disasm::read_dictionary(bytes);
  dictionary_lines(ctx);
  const std::string head = std::move(ctx.out.source);
  disasm::Survey survey = disasm::survey(ctx, code_offset);
  disasm::give_labels(ctx, survey);
  ctx.out.source = head;
  disasm::write_items(ctx, survey, code_offset);
  return {std::move(ctx.out.source), std::move(ctx.out.warnings)};
}

}  // namespace velmo::tools
