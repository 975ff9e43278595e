#pragma once
// One run of the engine on a small PC attached to a host: the pieces put together from the
// options, the dumps written when the run ends, and the exit status. The command line builds
// the host and hands it over; the tests, the fuzzer and the benchmark let the session make a
// headless host of its own.

#include <cstdint>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "app/observer_file.h"
#include "app/player_feed.h"
#include "app/snapshot_file.h"
#include "app/text_log_writer.h"
#include "app/trace_writer.h"
#include "engine/engine.h"
#include "host/dump_writer.h"
#include "host/headless/event_schedule.h"
#include "host/headless/headless_host.h"
#include "host/host.h"
#include "host/input_history.h"
#include "platform/pc.h"

namespace velmo::app {

struct SessionOptions {
  platform::PcConfig pc;
  std::string command_tail;  // starts with the space behind the program name
  // For the session's own headless host; a host handed to the session has its own settings.
  host::EventSchedule events;
  std::optional<uint64_t> max_ticks;
  std::optional<uint64_t> max_turns;
  std::optional<uint64_t> max_work;  // see EngineOptions
  uint8_t directory_key = 0x00;      // the archive directory key, see EngineOptions
  // A tick after this many turns without one (0: never), so that busy loops go on.
  uint64_t turns_per_tick = host::default_turns_per_tick;
  // The ticks a second that the music driver's songs keep time by (--tick-hz).
  uint32_t music_tick_hz = 60;

  std::optional<std::filesystem::path> dump_state;
  std::optional<std::filesystem::path> dump_segment;
  std::optional<std::filesystem::path> dump_planes;
  std::optional<std::filesystem::path> dump_screen;
  std::optional<std::filesystem::path> music_log;
  // Where the music driver's messages go (the sound of the host); none: nowhere.
  std::function<void(const platform::MidiMessage&)> music_out;
  std::optional<std::filesystem::path> trace;     // the statement trace
  std::optional<std::filesystem::path> text_log;  // every text shown
  // Keep a copy of the data segment and the planes as they were at the end (for tests).
  bool keep_end_snapshot = false;
  // Keep the start state, so that reset() can bring the session back to it (the fuzzer, the
  // tests): 1 MiB more for the session, a few microseconds for each reset.
  bool reusable = false;

  // A player's own features (text log, skip, auto), told what the game shows; none headless.
  host::player::GameEvents* player = nullptr;
  // Written into the snapshots the run takes.
  std::string velmo_version;
  // The snapshot the run starts from: the run reads its part states and goes on from the place
  // they hold, with the host's clock at its tick and its input first in the input history. The
  // session's own headless host plays the events from its tick on (events_after_snapshot); a
  // host given to the session is the caller's to schedule so.
  std::shared_ptr<const Snapshot> start_snapshot;

  std::ostream* console = nullptr;      // DOS console output; default std::cout
  std::ostream* diagnostics = nullptr;  // messages; default std::cerr
};

class Session final : public host::DumpWriter {
 public:
  // Runs on `host`, which the caller built and keeps alive while the session lives.
  Session(SessionOptions options, host::Host& host);
  // Runs on a headless host of its own, made from options.events and options.max_ticks.
  explicit Session(SessionOptions options);
  ~Session() override;
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;
  Session(Session&&) = delete;
  Session& operator=(Session&&) = delete;

  // Start-up to the end of the program.
  engine::ExitStatus run();

  // Back to exactly the state of a new session with the same options (which must have asked
  // for a reusable session): machine, engine, the session's own host, the end snapshot. Files
  // the run changed stay changed. A host given to the session is the caller's to restart.
  void reset();

  // Each part's state under its name: the PC's parts, then the engine. A reset session and a new
  // one give the same.
  std::vector<platform::NamedState> part_states() const;
  // The mirror: each part read from its state (platform::StateDamaged when one does not fit).
  void read_part_states(const std::vector<platform::NamedState>& states);

  platform::Pc& pc() { return pc_; }
  engine::Engine& engine() { return engine_; }
  // The session's own headless host; only for a session that made one.
  host::HeadlessHost& host();

  // As the machine was when the run ended, before shutdown restored it.
  const std::vector<uint8_t>& end_segment() const { return end_segment_; }
  const std::vector<uint8_t>& end_planes() const { return end_planes_; }
  std::vector<uint8_t> end_state_block() const;

  // The four pages, four planes each, as the dump holds them.
  std::vector<uint8_t> planes();
  std::vector<uint8_t> segment() const;

  // The snapshot the next run starts from (after a reset): a load in the window. For a host
  // given to the session, which the caller schedules; the session's own host took its events
  // from options.start_snapshot when it was made.
  void start_from(std::shared_ptr<const Snapshot> snapshot);
  // The newest rewind point before `tick` as a snapshot to start from, or null when none is
  // kept. The points are kept across resets: the run that took them led to the one rewound.
  std::shared_ptr<const Snapshot> rewind_before(uint64_t tick);
  // Where a step back (Backspace) at `now` goes: the point before the last half second, so that a
  // repeat soon after a step goes a second further; at the oldest point kept, that one again.
  std::shared_ptr<const Snapshot> step_back(uint64_t now, uint64_t half_second);
  // Every input the run has had; the caller attaches it to a host it gave the session.
  host::InputHistory& input_history() { return history_; }

  void dump_state(const std::filesystem::path& file) override;
  void screenshot(const std::filesystem::path& file) override;
  bool snapshot(const std::filesystem::path& file, uint64_t tick) override;
  bool rewind_point(uint64_t tick) override;
  // The snapshot of the machine as it stands, at `tick`.
  Snapshot take_snapshot(uint64_t tick);
  // The game this session runs, as its snapshots name it (read once, when first asked).
  const SnapshotGame& game();

 private:
  struct Parts;
  void start();
  // Reads the start snapshot into the machine and runs on from its place.
  engine::ExitStatus resume();
  void attach_player();
  void open_music_log();
  // Says that the music log is lost, ends it and marks the run failed.
  void music_log_failed();
  void close_music_log();
  void at_end();
  void write_file(const std::filesystem::path& file, std::span<const uint8_t> bytes);
  void log_music_call(const platform::MusicCall& call);

  SessionOptions options_;
  host::InputHistory history_;
  std::unique_ptr<host::HeadlessHost> own_host_;
  host::Host& host_;
  platform::Pc pc_;
  engine::Engine engine_;
  std::unique_ptr<std::ofstream> music_log_;
  PlayerFeed feed_;
  ObserverFile<TraceWriter, engine::TraceObserver> trace_;
  ObserverFile<TextLogWriter, engine::TextObserver> text_log_;
  std::vector<uint8_t> end_segment_;
  std::vector<uint8_t> end_planes_;
  bool write_failed_ = false;
  // The rewind points of the last two minutes: the tick, the turns, how much of the input
  // history came before it, each part's state packed (state_packing.h).
  struct RewindPointKept {
    uint64_t tick = 0;
    uint64_t turns = 0;
    std::size_t inputs = 0;
    std::vector<platform::NamedState> packed;
  };
  std::deque<RewindPointKept> rewind_points_;
  std::optional<SnapshotGame> game_;
};

}  // namespace velmo::app
