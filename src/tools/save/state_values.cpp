#include "tools/save/state_values.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "common/message_text.h"
#include "format/data_space.h"

namespace velmo::tools::save {

namespace {

using format::FieldKind;
using format::StateField;

struct BitName {
  uint8_t bit;
  std::string_view name;
};

// mode_flags bits 0x20 and 0x40 are the script's own; 0x80 no one uses.
constexpr std::array mode_flag_names{
    BitName{format::mode_flag::keep_palette, "keep_palette"},
    BitName{format::mode_flag::animations_off, "animations_off"},
    BitName{format::mode_flag::hotkeys_off, "hotkeys_off"},
    BitName{format::mode_flag::raw_text, "raw_text"},
    BitName{format::mode_flag::fill_for_good, "fill_for_good"},
    BitName{0x20, "script_20"},
    BitName{0x40, "script_40"},
    BitName{0x80, "unused_80"},
};
static_assert((format::mode_flag::script_own & 0x9F) == 0);

std::string raw_of(std::span<const uint8_t> bytes) {
  return {bytes.begin(), bytes.end()};
}

std::string indexed(std::string_view name, size_t i) {
  return std::string(name) + "[" + std::to_string(i) + "]";
}

std::string text_value(std::span<const uint8_t> bytes) {
  const std::string text = text_of(bytes);
  std::string value = "\"" + printable(text, bytes.size()) + "\"";
  // Bytes after the end of the text are shown too, so that no difference goes unseen.
  const auto rest = bytes.subspan(std::min(text.size() + 1, bytes.size()));
  const auto last = std::find_if(rest.rbegin(), rest.rend(), [](uint8_t c) { return c != 0; });
  if (last != rest.rend()) {
    value += " then " + hex_bytes(rest.first(static_cast<size_t>(rest.rend() - last)));
  }
  return value;
}

std::string colour_value(uint16_t grb) {
  return hex(grb, 4) + " " + rgb_text(colour_rgb(grb));
}

}  // namespace

uint8_t byte_at(Block b, unsigned offset) {
  return b[offset];
}

uint16_t word_at(Block b, unsigned offset) {
  return static_cast<uint16_t>(b[offset] | b[offset + 1] << 8);
}

std::span<const uint8_t> field_bytes(Block b, const StateField& f) {
  return b.subspan(f.offset, f.size);
}

uint8_t flag(Block b, int i) {
  const uint8_t pair = b[format::state::field("flags").offset + static_cast<unsigned>(i) / 2];
  return (i & 1) != 0 ? static_cast<uint8_t>(pair >> 4) : static_cast<uint8_t>(pair & 0x0F);
}

uint16_t var(Block b, int v) {
  return word_at(b, format::state::field("vars").offset + 2 * static_cast<unsigned>(v));
}

uint32_t colour_rgb(uint16_t grb) {
  const auto shown = [](unsigned c) { return (c * 4 * 255 + 31) / 63; };
  return shown(grb >> 4 & 0xF) << 16 | shown(grb >> 8 & 0xF) << 8 | shown(grb & 0xF);
}

std::string rgb_text(uint32_t rgb) {
  static constexpr std::string_view digits = "0123456789ABCDEF";
  std::string text = "#";
  for (int shift = 20; shift >= 0; shift -= 4) text += digits[rgb >> shift & 0xF];
  return text;
}

std::string text_of(std::span<const uint8_t> bytes) {
  const auto end = std::find(bytes.begin(), bytes.end(), uint8_t{0});
  return {bytes.begin(), end};
}

std::string number_text(const StateField& f, unsigned v) {
  std::string text = std::to_string(v) + " (" + hex(v, f.size * 2) + ")";
  if (f.name == "mode_flags") {
    for (const BitName& bit : mode_flag_names) {
      if ((v & bit.bit) != 0) text += " " + std::string(bit.name);
    }
  }
  return text;
}

std::vector<Item> field_items(Block b, const StateField& f) {
  const std::span<const uint8_t> bytes = field_bytes(b, f);
  std::vector<Item> items;
  switch (f.kind) {
    case FieldKind::text:
      items.push_back({std::string(f.name), text_value(bytes), raw_of(bytes)});
      break;
    case FieldKind::flags:
      for (int i = 0; i < format::state::flag_count; ++i) {
        const uint8_t v = flag(b, i);
        items.push_back({"flag(" + std::to_string(i) + ")", std::to_string(v),
                         std::string(1, static_cast<char>(v))});
      }
      break;
    case FieldKind::vars:
      for (int v = 0; v < format::state::var_count; ++v) {
        const uint16_t value = var(b, v);
        items.push_back({std::string(1, format::state::var_name(v)),
                         std::to_string(value) + " (" + hex(value, 4) + ")",
                         raw_of(bytes.subspan(2 * static_cast<size_t>(v), 2))});
      }
      break;
    case FieldKind::byte:
    case FieldKind::word: {
      const unsigned v = f.size == 1 ? bytes[0] : word_at(b, f.offset);
      items.push_back({std::string(f.name), number_text(f, v), raw_of(bytes)});
      break;
    }
    case FieldKind::bytes:
      for (size_t i = 0; i < bytes.size(); ++i) {
        items.push_back({indexed(f.name, i), hex(bytes[i], 2), raw_of(bytes.subspan(i, 1))});
      }
      break;
    case FieldKind::colours:
      for (size_t i = 0; i < bytes.size() / 2; ++i) {
        const uint16_t grb = word_at(b, f.offset + 2 * static_cast<unsigned>(i));
        items.push_back({indexed(f.name, i), colour_value(grb), raw_of(bytes.subspan(2 * i, 2))});
      }
      break;
    case FieldKind::page_table:
      for (size_t i = 0; i < bytes.size() / format::state::page_table_entry_size; ++i) {
        const unsigned at =
            f.offset + format::state::page_table_entry_size * static_cast<unsigned>(i);
        items.push_back({indexed(f.name, i),
                         "segment " + hex(word_at(b, at), 4) + ", " + hex(word_at(b, at + 2), 4),
                         raw_of(bytes.subspan(at - f.offset, 4))});
      }
      break;
  }
  return items;
}

}  // namespace velmo::tools::save
