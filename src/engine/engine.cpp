#include "engine/engine.h"

#include <cstring>
#include <iostream>
#include <sstream>
#include <type_traits>

#include "engine/resources/archive.h"
#include "engine/script/expression.h"
#include "engine/services/input.h"
#include "engine/services/ticks.h"
#include "engine/statements/menu.h"

namespace velmo::engine {

namespace {

constexpr int max_warnings = 20;

void put_text(DataSegment& ds, uint16_t offset, const char* text, size_t n) {
  for (size_t i = 0; i < n; ++i)
    ds.set_byte(static_cast<uint16_t>(offset + i), static_cast<uint8_t>(text[i]));
}

}  // namespace

// Members are initialised in the order of their declaration: options comes before both limits, so
// these read the stored options and not the moved-from parameter.
Engine::Engine(platform::Pc& pc_in, EngineOptions options_in)
    : pc(pc_in),
      ds(pc_in.memory.ram_segment(layout::data_segment)),
      options(std::move(options_in)),
      turn_limit(options.max_steps.value_or(UINT64_MAX)),
      work_limit(options.max_work.value_or(UINT64_MAX)) {
  install_input_routines(*this);
  install_tick_routine(*this);
  install_archive_reader(*this);
  load_initial_image();
}

void Engine::load_initial_image() {
  using namespace layout;
  std::memset(pc.memory.ram_segment(data_segment), 0, 0x10000);

  ds.set_word(sb::vars, sb::system_words);
  ds.set_word(sb::user_area_ptr, sb::user_area);
  ds.set_word(sb::anim_base, 0x8000);
  ds.set_word(sb::music_data_offset, 0xA000);
  ds.set_word(sb::song_table_offset, 0xA000);
  ds.set_byte(sb::event_mask, every_input);
  ds.set_word(sb::text_right, 79);
  ds.set_word(sb::text_bottom, 399);
  ds.set_word(sb::text_colour, 0x0007);
  ds.set_byte(sb::line_height, 16);
  ds.set_byte(sb::char_advance, 2);
  ds.set_word(sb::menu_table, menu_slot_table);
  ds.set_dword(sb::unused_ffff, 0xFFFFFFFF);
  for (int i = 0; i < 16; ++i) {
    const uint16_t blue = (i & 1) ? 0x000F : 0;
    const uint16_t red = (i & 2) ? 0x00F0 : 0;
    const uint16_t green = (i & 4) ? 0x0F00 : 0;
    ds.set_word(static_cast<uint16_t>(sb::palette + 2 * i), blue | red | green);
  }
  constexpr uint16_t anim_colours[8] = {0x0888, 0x0A3F, 0x06F5, 0x00FB,
                                        0x0F30, 0x0F0F, 0x0DF0, 0x0FFF};
  for (int i = 0; i < 8; ++i) {
    ds.set_word(static_cast<uint16_t>(sb::anim_colour_table + 2 * i), anim_colours[i]);
  }
  ds.set_byte(sb::slot_archive, 0);
  ds.set_byte(static_cast<uint16_t>(sb::slot_archive + 1), 1);
  put_text(ds, sb::tag, "velmo's", 7);

  put_text(ds, save_slot_name, "flag0\0\r\n$", 9);
  put_text(ds, ems_error_text, "EMS error\r\n$", 12);
  ds.set_byte(empty_program, 0xFF);
  for (int s = 0; s < anim_slot_count; ++s) {
    ds.set_word(static_cast<uint16_t>(anim_slots + s * anim_slot_size + 2), empty_program);
  }
  ds.set_word(random_seed, initial_random_seed);
  ds.set_word(anim_period, 1);
  ds.set_word(fallback_x, 320);
  ds.set_word(fallback_y, 240);
}

// Every member of the engine: those fixed for its life, then the run's fields, then their
// values at start.
struct Engine::Parts {
  using Run = platform::FieldList<&Engine::depth, &Engine::work, &Engine::ended, &Engine::warnings>;

  static_assert(std::is_same_v<decltype(Engine::kept_run_), Run::Values>);
  // A reference, the trace, text log and menu observer pointers take a pointer's room; the
  // input polls' cache is no state of the run (a restart of the memory makes it stale), nor
  // are the operands' places (fixed, as the data segment is).
  static constexpr platform::Layout layout =
      Run::after(platform::Layout{}
                     .then<void*, DataSegment, EngineOptions, uint64_t, void*, uint64_t, void*,
                           void*, QuietInput, OperandPlaces>())
          .then<PlaceStack, Run::Values>();
  static_assert(layout.class_size() == sizeof(Engine),
                "every member of the engine is fixed for its life or belongs in its run's list");
};

void Engine::keep_start_state() {
  kept_run_ = Parts::Run::read(*this);
}

void Engine::restart() {
  Parts::Run::restore(*this, kept_run_);
  place.restart();
}

void Engine::write_state(platform::StateWriter& out) const {
  Parts::Run::write_state(*this, out);
  place.write_state(out);
}

void Engine::read_state(platform::StateReader& in) {
  Parts::Run::read_state(*this, in);
  place.read_state(in);
}

void Engine::message(const std::string& text) const {
  std::ostream& out = options.diagnostics != nullptr ? *options.diagnostics : std::cerr;
  // Fields from outside are cut where they are put in; this only keeps stray bytes from
  // reaching the terminal.
  out << "velmo: " << printable(text, text.size()) << '\n';
}

void Engine::warn(uint16_t position, const std::string& text) {
  if (warnings >= max_warnings) return;
  std::ostringstream s;
  s << "warning: " << script_label() << " at offset " << hex(position) << ": " << text;
  // The 20th warning is still shown and carries the notice; later ones return at the top without
  // building any text.
  if (++warnings == max_warnings) s << " (further warnings are not shown)";
  message(s.str());
}

std::string Engine::script_label() const {
  const std::string name = read_string(*this, layout::sb::script_name);
  return name.empty() ? std::string("script") : "script " + printable(name);
}

void Engine::stop(host::HostRequest r) {
  host_stop(*this, r);
}

void Engine::wait_point() {
  place.waiting = true;
  const host::HostRequest r = pc.wait();
  place.waiting = false;
  if (r != host::HostRequest::none) host_stop(*this, r);
}

void Engine::run_end_hook() {
  if (ended) return;
  // Set before the call, so that a hook which leads back here, or throws, is not run a second
  // time.
  ended = true;
  if (options.at_end) options.at_end();
}

void Engine::work_limit_reached() {
  // max_work holds a value here: without it work_limit is UINT64_MAX, which the sum in spend
  // cannot exceed.
  shutdown(*this, ExitStatus::limit,
           "stopped: the drawing limit of " + std::to_string(*options.max_work) + " was reached");
}

std::string read_string(const Engine& e, uint16_t offset, size_t max) {
  return e.ds.read_string(offset, max);
}

}  // namespace velmo::engine
