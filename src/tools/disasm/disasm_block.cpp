#include "tools/disasm/disasm_block.h"

#include <utility>

#include "format/stream_bytes.h"
#include "tools/disasm/disasm_statement.h"

namespace velmo::tools::disasm {

namespace {

// The assembler takes blocks nested this deep and no deeper; at the outermost level, where it
// takes any byte, a statement whose blocks nest deeper is shown as data.
constexpr int max_depth = 100;

// A statement's lines: its text up to each block, the block's items, and the text after a
// block on the line of the block's closing brace.
void render(Context& ctx, const Scanned& scanned, int depth) {
  for (const std::string& note : scanned.notes) ctx.out.line(depth, "; " + note);
  const std::vector<Segment>& shape = scanned.shape;
  std::string line;
  for (const Segment& s : shape) {
    if (s.kind == Segment::Kind::text) {
      line += s.text;
      continue;
    }
    line += s.kind == Segment::Kind::block ? "{" : "items {";
    ctx.out.line(depth, std::exchange(line, std::string(1, '}')));
    if (s.kind == Segment::Kind::block) {
      block_items(ctx, s.block, depth + 1);
    } else {
      for (const std::string& item : s.items) ctx.out.line(depth + 1, item);
    }
  }
  ctx.out.line(depth, line);
}

// Bytes [begin, end) of a block, balanced in 01h and 00h: `.byte` rows, and the nested pairs
// as braces around their insides, read as statements again.
void data(Context& ctx, size_t begin, size_t end, int depth) {
  size_t run = begin;
  for (size_t p = begin; p < end;) {
    if (ctx.bytes[p] != format::block_start) {
      ++p;
      continue;
    }
    ctx.out.byte_rows(depth, ctx.bytes.subspan(run, p - run));
    const size_t close = block_end(ctx.bytes, p, end);
    ctx.out.line(depth, "{");
    block_items(ctx, {p + 1, close}, depth + 1);
    ctx.out.line(depth, "}");
    p = run = close + 1;
  }
  ctx.out.byte_rows(depth, ctx.bytes.subspan(run, end - run));
}

// Where a line starts at `p`: the first pass notes the place, the writer puts its label and
// notes before it.
void line_start(Context& ctx, size_t p, int depth) {
  ctx.links.line_starts.insert(p);
  if (const auto n = ctx.links.notes.find(p); n != ctx.links.notes.end()) {
    for (const std::string& note : n->second) ctx.out.line(depth, "; " + note);
  }
  if (const auto l = ctx.links.labels.find(p); l != ctx.links.labels.end()) {
    ctx.out.line(depth, l->second + ":");
  }
}

std::string not_shown(const Scanned& s) {
  return "cannot be shown as a statement (" + s.why + "); shown as data";
}

// A 02h directly after an IF: the engine reads it as IF's separator, not as a STOP.
void separator_after_if(Context& ctx, size_t at, int depth) {
  ctx.out.warn(at, "a 0x02 that the engine reads as part of the IF before it; shown as data");
  ctx.out.byte_rows(depth, ctx.bytes.subspan(at, 1));
}

}  // namespace

void block_items(Context& ctx, BlockSpan block, int depth) {
  bool after_if = false;
  for (size_t p = block.begin; p < block.end;) {
    line_start(ctx, p, depth);
    if (ctx.bytes[p] == format::separator) {
      if (after_if) {
        separator_after_if(ctx, p, depth);
      } else {
        ctx.out.line(depth, "STOP");
      }
      after_if = false;
      ++p;
      continue;
    }
    const Scanned s = scan_statement({ctx.bytes, p, block.end, true}, ctx);
    after_if = s.status == Scanned::Status::shown && s.reads_on_separator;
    if (s.status == Scanned::Status::shown) {
      render(ctx, s, depth);
      p = s.end;
      continue;
    }
    ctx.out.warn(p, not_shown(s));
    if (s.status == Scanned::Status::continues && balanced(ctx.bytes, p, s.end)) {
      data(ctx, p, s.end, depth);
      p = s.end;
      continue;
    }
    data(ctx, p, block.end, depth);
    return;
  }
}

size_t outermost_block(Context& ctx, size_t start) {
  const size_t size = ctx.bytes.size();
  bool after_if = false;
  for (size_t p = start;;) {
    if (p >= size) {
      ctx.out.warn(p, "the code ends without END");
      return size;
    }
    line_start(ctx, p, 0);
    if (after_if && ctx.bytes[p] == format::separator) {
      separator_after_if(ctx, p, 0);
      return p + 1;
    }
    if (ctx.bytes[p] == format::block_end || ctx.bytes[p] == format::separator) {
      ctx.out.line(0, ctx.bytes[p] == format::block_end ? "END" : "STOP");
      return p + 1;
    }
    const Scanned s = scan_statement({ctx.bytes, p, size, false}, ctx);
    const bool too_deep = nesting(ctx.bytes, p, s.end) > max_depth;
    after_if = s.status == Scanned::Status::shown && !too_deep && s.reads_on_separator;
    if (s.status == Scanned::Status::shown && !too_deep) {
      render(ctx, s, 0);
      p = s.end;
      continue;
    }
    if (s.status == Scanned::Status::shown) {
      ctx.out.warn(
          p, "blocks nest more than " + std::to_string(max_depth) + " deep here; shown as data");
    } else {
      ctx.out.warn(p, not_shown(s));
    }
    if (s.status != Scanned::Status::unreadable) {
      ctx.out.byte_rows(0, ctx.bytes.subspan(p, s.end - p));
      p = s.end;
      continue;
    }
    ctx.out.byte_rows(0, ctx.bytes.subspan(p));
    return size;
  }
}

void lone_block(Context& ctx, size_t open, size_t close) {
  line_start(ctx, open, 0);
  ctx.out.line(0, "{");
  block_items(ctx, {open + 1, close}, 1);
  ctx.out.line(0, "}");
}

}  // namespace velmo::tools::disasm
