#include "format/system_names.h"

#include <array>

#include "format/data_space.h"

namespace velmo::format {

namespace {

namespace l = places;

constexpr int word_of(uint16_t offset) {
  return (offset - sb::system_words) / 2;
}

constexpr SystemName word(std::string_view name, uint16_t offset) {
  return {name, offset, word_of(offset)};
}
constexpr SystemName place(std::string_view name, uint16_t offset) {
  return {name, offset, -1};
}

constexpr std::array names{
    word("user_area_ptr", sb::user_area_ptr),
    word("image_load_offset", sb::image_load_offset),
    word("anim_base", sb::anim_base),
    word("music_data_offset", sb::music_data_offset),
    word("song_table_offset", sb::song_table_offset),
    word("active_page", sb::active_page),
    word("bank_select", sb::bank_select),
    word("text_delay", sb::text_delay),
    word("mode_flags", sb::mode_flags),
    word("pointer_x", sb::pointer_x),
    word("pointer_y", sb::pointer_y),
    word("reload_countdown", sb::reload_countdown),
    word("text_left", sb::text_left),
    word("text_top", sb::text_top),
    word("text_right", sb::text_right),
    word("text_bottom", sb::text_bottom),
    word("text_x", sb::text_x),
    word("text_y", sb::text_y),
    word("text_colour", sb::text_colour),
    word("glyph_style", sb::glyph_style),
    word("line_height", sb::line_height),
    word("menu_table", sb::menu_table),
    word("menu_skip", sb::menu_skip),
    word("menu_slots", sb::menu_slots),
    word("menu_count", sb::menu_count),
    word("menu_running", sb::menu_running),
    word("origin_offset", sb::origin_offset),
    word("palette", sb::palette),
    word("anim_colour_table", sb::anim_colour_table),
    word("page_table", sb::page_table),
    word("slot_archive", sb::slot_archive),
    word("image_x", sb::image_x),
    word("image_y", sb::image_y),
    word("image_width", sb::image_width),
    word("image_height", sb::image_height),
    word("loaded_size", sb::loaded_size),
    word("script_base", sb::script_base),
    place("script_name", sb::script_name),
    place("flags", sb::flags),
    place("vars", sb::vars),
    place("system_words", sb::system_words),
    place("event_mask", sb::event_mask),
    place("number_format", sb::number_format),
    place("char_advance", sb::char_advance),
    place("user_area", sb::user_area),
    place("option_d_flag", l::option_d_flag),
    place("option_he_flag", l::option_he_flag),
    place("archive_switch", l::archive_switch),
    place("file_name_buffer", l::file_name_buffer),
    place("save_slot_name", l::save_slot_name),
    place("menu_slot_table", l::menu_slot_table),
    place("proc_table", l::proc_table),
    place("key_state", l::key_state),
    place("anim_period", l::anim_period),
    place("tick_a", l::tick_a),
    place("tick_b", l::tick_b),
};

}  // namespace

std::span<const SystemName> system_names() {
  return names;
}

const SystemName* find_system_name(std::string_view name) {
  for (const SystemName& n : names) {
    if (n.name == name) return &n;
  }
  return nullptr;
}

const SystemName* system_word_name(int k) {
  for (const SystemName& n : names) {
    if (n.word == k) return &n;
  }
  return nullptr;
}

}  // namespace velmo::format
