#include "tools/disasm/disasm_survey.h"

#include <deque>
#include <utility>

#include "format/script_header.h"
#include "format/stream_bytes.h"
#include "tools/disasm/disasm_block.h"
#include "tools/disasm/disasm_data.h"

namespace velmo::tools::disasm {

namespace {

struct Target {
  size_t at;
  Role role;
};

class Surveyor {
 public:
  explicit Surveyor(Context& ctx) : ctx_(ctx) {}

  Survey run(size_t code_offset) {
    walk(code_offset, Role::none);
    while (!work_.empty()) {
      const Target t = work_.front();
      work_.pop_front();
      if (item_holding(s_, t.at) == nullptr) explore(t);
    }
    place_data();
    for (const size_t reload : ctx_.links.reloads) {
      if (const Item* i = item_holding(s_, reload)) s_.fixed.insert(i->begin);
    }
    ctx_.out = {};
    return std::move(s_);
  }

 private:
  bool in_script(size_t p) const {
    return p >= format::script_header_size && p < ctx_.bytes.size();
  }

  bool overlaps(size_t begin, size_t end) const {
    const auto next = s_.items.lower_bound(begin);
    if (next != s_.items.end() && next->first < end) return true;
    return item_holding(s_, begin) != nullptr;
  }

  // Walks the code of an item into links of its own, kept only when the item is; then queues
  // what its constants refer to.
  void walk(size_t at, Role role) {
    Links outer = std::exchange(ctx_.links, Links{});
    size_t end = 0;
    if (role == Role::block) {
      const size_t close = block_end(ctx_.bytes, at, ctx_.bytes.size());
      lone_block(ctx_, at, close);
      end = close + 1;
    } else {
      end = outermost_block(ctx_, at);
    }
    Links found = std::exchange(ctx_.links, std::move(outer));
    if (overlaps(at, end)) return;
    s_.items[at] = {at, end, role};
    for (const FoundConstant& k : found.constants) {
      if (k.role != Role::none && in_script(k.value)) work_.push_back({k.value, k.role});
      // A number up to 4095 in the four-byte form is a label's, though what it names is unknown.
      if (k.role == Role::none && k.label_form && !k.canonical && in_script(k.value)) {
        data_starts_.insert(k.value);
      }
    }
    Links& links = ctx_.links;
    links.constants.insert(links.constants.end(), found.constants.begin(), found.constants.end());
    links.line_starts.merge(found.line_starts);
    links.reloads.insert(links.reloads.end(), found.reloads.begin(), found.reloads.end());
  }

  void explore(const Target& t) {
    const std::span<const uint8_t> bytes = ctx_.bytes;
    switch (t.role) {
      case Role::block:
        if (bytes[t.at] == format::block_start && block_end(bytes, t.at, bytes.size()) != no_end) {
          walk(t.at, Role::block);
          return;
        }
        break;
      case Role::text:
        walk(t.at, Role::text);
        return;
      case Role::table:
        if (const size_t end = hit_table_end(bytes, t.at, bytes.size()); end != no_end) {
          add(t.at, end, Role::table);
          return;
        }
        break;
      case Role::name:
        if (const size_t end = name_end(bytes, t.at); end != no_end) {
          add(t.at, end, Role::name);
          return;
        }
        break;
      default:
        break;
    }
    data_starts_.insert(t.at);
    if (t.role == Role::anim) anim_.insert(t.at);
  }

  void add(size_t begin, size_t end, Role role) {
    if (!overlaps(begin, end)) s_.items[begin] = {begin, end, role};
  }

  // What is known only by its start runs up to the next item or the next such start; a table
  // of hit rectangles found there is shown as one.
  void place_data() {
    for (auto p = data_starts_.begin(); p != data_starts_.end(); ++p) {
      const size_t begin = *p;
      if (item_holding(s_, begin) != nullptr) continue;
      size_t end = ctx_.bytes.size();
      if (const auto next = s_.items.lower_bound(begin); next != s_.items.end()) end = next->first;
      if (const auto later = std::next(p); later != data_starts_.end() && *later < end) {
        end = *later;
      }
      if (anim_.count(begin) == 0) {
        if (const size_t table = hit_table_end(ctx_.bytes, begin, end); table != no_end) {
          s_.items[begin] = {begin, table, Role::table};
          continue;
        }
      }
      s_.items[begin] = {begin, end, anim_.count(begin) ? Role::anim : Role::data};
    }
  }

  Context& ctx_;
  Survey s_;
  std::deque<Target> work_;
  std::set<size_t> data_starts_;
  std::set<size_t> anim_;
};

}  // namespace

const Item* item_holding(const Survey& s, size_t p) {
  auto i = s.items.upper_bound(p);
  if (i == s.items.begin()) return nullptr;
  --i;
  return p < i->second.end ? &i->second : nullptr;
}

Survey survey(Context& ctx, size_t code_offset) {
  return Surveyor(ctx).run(code_offset);
}

}  // namespace velmo::tools::disasm
