#include "app/session.h"

#include <algorithm>
#include <cerrno>
#include <iostream>
#include <stdexcept>
#include <type_traits>
#include <variant>

#include "app/snapshot_run.h"
#include "app/state_packing.h"
#include "common/host_files.h"

#include "engine/graphics/pages.h"
#include "engine/startup/startup.h"

namespace velmo::app {

namespace {

std::ostream& or_default(std::ostream* s, std::ostream& fallback) {
  return s != nullptr ? *s : fallback;
}

// The DOS layer's messages go where the engine's go.
platform::PcConfig pc_config(const SessionOptions& o) {
  platform::PcConfig c = o.pc;
  if (c.dos.diagnostics == nullptr) c.dos.diagnostics = o.diagnostics;
  return c;
}

// A run from a snapshot goes on with the events from its tick.
host::EventSchedule own_schedule(const SessionOptions& o) {
  return o.start_snapshot ? events_after_snapshot(*o.start_snapshot, o.events) : o.events;
}

engine::EngineOptions engine_options(const SessionOptions& o) {
  engine::EngineOptions e;
  e.max_steps = o.max_turns;
  e.max_work = o.max_work;
  e.directory_key = o.directory_key;
  e.diagnostics = o.diagnostics;
  return e;
}

}  // namespace

Session::Session(SessionOptions options)
    : options_(std::move(options)),
      own_host_(std::make_unique<host::HeadlessHost>(own_schedule(options_), options_.max_ticks,
                                                     or_default(options_.console, std::cout))),
      host_(*own_host_),
      pc_(pc_config(options_), host_),
      engine_(pc_, engine_options(options_)),
      trace_(engine_, engine_.trace, "trace", write_failed_),
      text_log_(engine_, options_.player != nullptr ? feed_.file : engine_.text_log, "text log",
                write_failed_) {
  start();
}

Session::Session(SessionOptions options, host::Host& host)
    : options_(std::move(options)),
      host_(host),
      pc_(pc_config(options_), host_),
      engine_(pc_, engine_options(options_)),
      trace_(engine_, engine_.trace, "trace", write_failed_),
      text_log_(engine_, options_.player != nullptr ? feed_.file : engine_.text_log, "text log",
                write_failed_) {
  start();
}

// A host that lives on must not keep a pointer to a destroyed session.
Session::~Session() {
  host_.attach_dumps(nullptr);
}

host::HeadlessHost& Session::host() {
  if (!own_host_) throw std::logic_error("the session runs on a host it was given");
  return *own_host_;
}

// The session's parts: the machine and the engine on it, kept and restarted together.
struct Session::Parts {
  using List = platform::PartList<platform::Part<&Session::pc_, "pc">,
                                  platform::Part<&Session::engine_, "engine">>;
};

std::vector<platform::NamedState> Session::part_states() const {
  std::vector<platform::NamedState> states = pc_.part_states();
  platform::StateWriter engine;
  engine_.write_state(engine);
  states.push_back({"engine", engine.take()});
  return states;
}

void Session::read_part_states(const std::vector<platform::NamedState>& states) {
  pc_.read_part_states(states);
  platform::read_named_bytes(engine_, "engine", states);
}

void Session::start() {
  host_.attach_dumps(this);
  engine_.options.at_end = [this] { at_end(); };
  if (own_host_) {
    own_host_->set_turns_per_tick(options_.turns_per_tick);
    own_host_->attach_log(&history_);
  }
  pc_.dos.set_command_tail(options_.command_tail);
  pc_.music.set_bank(engine::layout::music_bank_segment, engine::layout::music_bank_size);
  pc_.music.set_tick_rate(options_.music_tick_hz);
  pc_.music.set_diagnostics([this](const std::string& text) { engine_.message(text); });
  open_music_log();
  pc_.music.set_midi_out(options_.music_out);
  attach_player();
  trace_.open(options_.trace);
  text_log_.open(options_.text_log);
  if (options_.reusable) Parts::List::keep_start_state(*this);
}

void Session::open_music_log() {
  if (!options_.music_log) return;
  music_log_ = std::make_unique<std::ofstream>(*options_.music_log);
  if (!*music_log_) {
    music_log_failed();
  } else {
    pc_.music.set_observer([this](const platform::MusicCall& c) { log_music_call(c); });
  }
}

void Session::reset() {
  if (!options_.reusable) throw std::logic_error("the session keeps no start state");
  Parts::List::restart(*this);
  if (own_host_) own_host_->restart();
  history_.clear();
  end_segment_.clear();
  end_planes_.clear();
  write_failed_ = false;
  // A new session would start a new log.
  music_log_.reset();
  pc_.music.set_observer(nullptr);
  open_music_log();
  attach_player();
  trace_.open(options_.trace);
  text_log_.open(options_.text_log);
}

// With a player, the engine reports to the feed, which passes the text on to the text log file
// too; without one, the file's writer is the engine's observer itself.
void Session::attach_player() {
  if (options_.player == nullptr) return;
  feed_.player = options_.player;
  engine_.text_log = &feed_;
  engine_.menus = &feed_;
}

engine::ExitStatus Session::run() {
  engine::ExitStatus status = engine::ExitStatus::ok;
  try {
    if (options_.start_snapshot) {
      status = resume();
    } else {
      engine::startup(engine_);
    }
  } catch (const engine::ProgramExit& exit) {
    status = exit.status;
  }
  close_music_log();
  trace_.close();
  text_log_.close();
  // A dump that could not be written must not let the run pass as a success.
  if (write_failed_ && status == engine::ExitStatus::ok) status = engine::ExitStatus::file_error;
  return status;
}

engine::ExitStatus Session::resume() {
  const Snapshot& from = *options_.start_snapshot;
  if (const std::string problem = other_game(from, game()); !problem.empty()) {
    engine_.message("the snapshot cannot be loaded: " + problem);
    return engine::ExitStatus::usage;
  }
  try {
    read_part_states(from.parts);
  } catch (const platform::StateDamaged& e) {
    engine_.message(std::string("the snapshot does not fit this machine (") + e.what() +
                    "): the game's files or the options are not those it was taken with");
    return engine::ExitStatus::usage;
  }
  host::EventSchedule inputs;
  try {
    inputs = snapshot_inputs(from);
  } catch (const SnapshotRefused& e) {
    engine_.message(std::string("the snapshot cannot be loaded: ") + e.what());
    return engine::ExitStatus::usage;
  }
  host_.resume_clock(from.tick, from.turns);
  // The input that led there comes first in this run's history (and so in its recording).
  for (const host::ScheduledEvent& e : inputs) {
    std::visit(
        [&](const auto& what) {
          if constexpr (std::is_constructible_v<host::LiveInput, decltype(what)>)
            history_.delivered(e.tick, what);
        },
        e.action);
  }
  engine::resume(engine_);
}

std::vector<uint8_t> Session::segment() const {
  const uint8_t* d = engine_.ds.data();
  return {d, d + 0x10000};
}

std::vector<uint8_t> Session::end_state_block() const {
  // There is no snapshot before the end is reached, after a reset, or without keep_end_snapshot.
  if (end_segment_.empty()) return {};
  const auto begin = end_segment_.begin() + engine::layout::state_block;
  return {begin, begin + engine::layout::state_block_size};
}

std::vector<uint8_t> Session::planes() {
  using engine::layout::plane_bytes;
  std::vector<uint8_t> out(16u * plane_bytes);
  for (int page = 0; page < 4; ++page) {
    for (int plane = 0; plane < 4; ++plane) {
      // Planes lie page by page: plane 1 of page 2 is number 4 * 2 + 1 = 9 of the 16.
      uint8_t* const at = out.data() + (4 * page + plane) * plane_bytes;
      engine::read_own_plane(engine_, page, plane,
                             std::span<uint8_t, plane_bytes>(at, plane_bytes));
    }
  }
  return out;
}

void Session::write_file(const std::filesystem::path& file, std::span<const uint8_t> bytes) {
  const std::string problem = host::write_dump_file(file, bytes);
  if (!problem.empty()) {
    engine_.message("cannot write " + printable(file.string()) + ": " + problem);
    write_failed_ = true;
  }
}

void Session::music_log_failed() {
  engine_.message("cannot write the music log " + printable(options_.music_log->string()) + ": " +
                  error_text(errno));
  write_failed_ = true;
  // The observer stays (this may run inside it) and finds no log.
  music_log_.reset();
}

void Session::close_music_log() {
  if (!music_log_) return;
  // A full disk often shows only when the last of the log is flushed out.
  music_log_->close();
  if (music_log_->fail()) return music_log_failed();
  music_log_.reset();
}

void Session::dump_state(const std::filesystem::path& file) {
  write_file(file, std::span<const uint8_t>(engine_.ds.data() + engine::layout::state_block,
                                            engine::layout::state_block_size));
}

void Session::screenshot(const std::filesystem::path& file) {
  // run() catches only ProgramExit, so a failed screenshot is turned into a message and a flag
  // here.
  try {
    host::write_screenshot(pc_, file);
  } catch (const std::exception& e) {
    engine_.message(e.what());
    write_failed_ = true;
  }
}

void Session::start_from(std::shared_ptr<const Snapshot> snapshot) {
  options_.start_snapshot = std::move(snapshot);
}

namespace {
// Two minutes of points, one a second.
constexpr std::size_t rewind_points_kept = 120;
}  // namespace

bool Session::rewind_point(uint64_t tick) {
  if (!engine_.place.at_wait()) return false;
  // Those at or after this tick belong to a run that was rewound past them.
  while (!rewind_points_.empty() && rewind_points_.back().tick >= tick) rewind_points_.pop_back();
  RewindPointKept point{tick, host_.gate.turns, history_.size(), part_states()};
  for (platform::NamedState& part : point.packed) part.bytes = pack_bytes(part.bytes);
  rewind_points_.push_back(std::move(point));
  if (rewind_points_.size() > rewind_points_kept) rewind_points_.pop_front();
  return true;
}

std::shared_ptr<const Snapshot> Session::rewind_before(uint64_t tick) {
  const auto point = std::find_if(rewind_points_.rbegin(), rewind_points_.rend(),
                                  [&](const RewindPointKept& p) { return p.tick < tick; });
  if (point == rewind_points_.rend()) return nullptr;
  auto s = std::make_shared<Snapshot>();
  s->velmo_version = options_.velmo_version;
  s->game = game();
  s->tick = point->tick;
  s->turns = point->turns;
  s->inputs = history_.text().substr(0, point->inputs);
  s->parts = point->packed;
  for (platform::NamedState& part : s->parts) part.bytes = unpack_bytes(part.bytes);
  return s;
}

std::shared_ptr<const Snapshot> Session::step_back(uint64_t now, uint64_t half_second) {
  std::shared_ptr<const Snapshot> target = rewind_before(now > half_second ? now - half_second : 0);
  return target ? target : rewind_before(now + 1);
}

Snapshot Session::take_snapshot(uint64_t tick) {
  Snapshot s;
  s.velmo_version = options_.velmo_version;
  s.game = game();
  s.tick = tick;
  s.turns = host_.gate.turns;
  s.picture = small_picture(pc_);
  s.inputs = history_.text();
  s.parts = part_states();
  return s;
}

const SnapshotGame& Session::game() {
  if (!game_) game_ = game_of(pc_.dos.directory(), options_.command_tail);
  return *game_;
}

bool Session::snapshot(const std::filesystem::path& file, uint64_t tick) {
  // Only a wait has its place in the machine; a tick at a busy loop's poll has not.
  if (!engine_.place.at_wait()) return false;
  write_file(file, encode_snapshot(take_snapshot(tick)));
  return true;
}

void Session::at_end() {
  if (options_.keep_end_snapshot) {
    end_segment_ = segment();
    end_planes_ = planes();
  }
  if (options_.dump_state) dump_state(*options_.dump_state);
  if (options_.dump_segment) write_file(*options_.dump_segment, segment());
  if (options_.dump_planes) write_file(*options_.dump_planes, planes());
  if (options_.dump_screen) screenshot(*options_.dump_screen);
}

void Session::log_music_call(const platform::MusicCall& c) {
  if (!music_log_) return;
  std::ostream& out = *music_log_;
  out << "fn=" << int{c.function};
  if (c.function == 0 || c.function == 4) {
    const uint16_t seg = c.function == 0 ? c.es : c.ds;
    if (seg == engine::layout::music_bank_segment) {
      out << " seg=music";
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "%04X", seg);
      out << " seg=" << hex;
    }
    out << " off=" << c.bx;
  } else if (c.function == 3 || c.function == 6) {
    out << " bx=" << c.bx;
  }
  out << '\n';
  if (!out) music_log_failed();
}

}  // namespace velmo::app
