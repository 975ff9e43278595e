#include "tools/save/state_show.h"

#include <algorithm>
#include <ostream>
#include <string>

#include "common/message_text.h"

namespace velmo::tools::save {

namespace {

using format::FieldKind;
using format::StateField;

constexpr size_t dump_row = 16;
constexpr size_t one_line_bytes = 16;  // byte fields up to this size are shown on their line

std::string place(unsigned block_offset) {
  std::string text = hex(block_offset, 3).substr(2);
  return "+" + text + " " + hex(format::state_block + block_offset, 4).substr(2);
}

std::string padded(std::string_view name) {
  std::string text(name);
  text.resize(std::max<size_t>(text.size() + 1, 19), ' ');
  return text;
}

void show_nonzero(const std::vector<Item>& items, std::string_view what, std::ostream& out) {
  const auto count =
      std::count_if(items.begin(), items.end(), [](const Item& i) { return !i.zero(); });
  out << count << ' ' << what << '\n';
  for (const Item& i : items) {
    if (!i.zero()) out << "            " << i.name << " = " << i.value << '\n';
  }
}

void show_dump(Block b, const StateField& f, std::ostream& out) {
  const std::span<const uint8_t> bytes = field_bytes(b, f);
  out << std::count_if(bytes.begin(), bytes.end(), [](uint8_t c) { return c != 0; })
      << " bytes not 0\n";
  for (size_t row = 0; row < bytes.size(); row += dump_row) {
    const auto part = bytes.subspan(row, std::min(dump_row, bytes.size() - row));
    if (std::all_of(part.begin(), part.end(), [](uint8_t c) { return c == 0; })) continue;
    out << "            " << place(f.offset + static_cast<unsigned>(row)) << " ";
    for (uint8_t c : part) out << ' ' << hex(c, 2).substr(2);
    out << '\n';
  }
}

std::string json_string(std::string_view text) {
  static constexpr std::string_view digits = "0123456789abcdef";
  std::string out = "\"";
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c >= 0x7F || c == '"' || c == '\\') {
      out += "\\u00";
      out += digits[c >> 4];
      out += digits[c & 0xF];
    } else {
      out += ch;
    }
  }
  return out + "\"";
}

template <typename Each>
std::string json_list(size_t n, Each each, char open = '[', char close = ']') {
  std::string out(1, open);
  for (size_t i = 0; i < n; ++i) {
    if (i != 0) out += ", ";
    out += each(i);
  }
  return out + close;
}

std::string json_value(Block b, const StateField& f) {
  const std::span<const uint8_t> bytes = field_bytes(b, f);
  const auto word = [&](size_t i) { return word_at(b, f.offset + 2 * static_cast<unsigned>(i)); };
  switch (f.kind) {
    case FieldKind::text:
      return json_string(text_of(bytes));
    case FieldKind::flags:
      return json_list(format::state::flag_count,
                       [&](size_t i) { return std::to_string(flag(b, static_cast<int>(i))); });
    case FieldKind::vars:
      return json_list(
          format::state::var_count,
          [&](size_t v) {
            return json_string(std::string(1, format::state::var_name(static_cast<int>(v)))) +
                   ": " + std::to_string(word(v));
          },
          '{', '}');
    case FieldKind::byte:
      return std::to_string(bytes[0]);
    case FieldKind::word:
      return std::to_string(word(0));
    case FieldKind::bytes:
      return json_list(bytes.size(), [&](size_t i) { return std::to_string(bytes[i]); });
    case FieldKind::colours:
      return json_list(bytes.size() / 2, [&](size_t i) {
        return "{\"word\": " + std::to_string(word(i)) + ", \"rgb\": \"" +
               rgb_text(colour_rgb(word(i))) + "\"}";
      });
    case FieldKind::page_table:
      return json_list(bytes.size() / format::state::page_table_entry_size, [&](size_t i) {
        return "{\"segment\": " + std::to_string(word(2 * i)) +
               ", \"word\": " + std::to_string(word(2 * i + 1)) + "}";
      });
  }
  return "null";
}

}  // namespace

void show_text(Block b, std::ostream& out) {
  for (const StateField& f : format::state::fields) {
    const std::vector<Item> items = field_items(b, f);
    const bool list = f.kind == FieldKind::colours || f.kind == FieldKind::page_table;
    out << place(f.offset) << "  " << (list ? std::string(f.name) : padded(f.name));
    switch (f.kind) {
      case FieldKind::flags:
        show_nonzero(items, "set", out);
        break;
      case FieldKind::vars:
        show_nonzero(items, "not 0", out);
        break;
      case FieldKind::colours:
      case FieldKind::page_table:
        out << '\n';
        for (const Item& i : items) out << "            " << i.name << " = " << i.value << '\n';
        break;
      case FieldKind::bytes:
        if (f.size > one_line_bytes) {
          show_dump(b, f, out);
        } else {
          out << hex_bytes(field_bytes(b, f)) << '\n';
        }
        break;
      case FieldKind::text:
      case FieldKind::byte:
      case FieldKind::word:
        out << items.front().value << '\n';
        break;
    }
  }
}

void show_json(Block b, std::ostream& out) {
  out << "{\n";
  for (size_t i = 0; i < format::state::fields.size(); ++i) {
    const StateField& f = format::state::fields[i];
    out << "  " << json_string(f.name) << ": " << json_value(b, f)
        << (i + 1 < format::state::fields.size() ? ",\n" : "\n");
  }
  out << "}\n";
}

}  // namespace velmo::tools::save
