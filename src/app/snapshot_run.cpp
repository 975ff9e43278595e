#include "app/snapshot_run.h"

#include <algorithm>
#include <memory>
#include <sstream>
#include <stdexcept>

#include "common/message_text.h"

namespace velmo::app {

SnapshotGame game_of(platform::DosDirectory& files, std::string_view command_tail) {
  // As the start takes its words: after the first blank, up to the next blank or CR, 28 at most.
  std::string_view word =
      command_tail.substr(std::min(command_tail.find(' '), command_tail.size()));
  if (!word.empty()) word.remove_prefix(1);
  word = word.substr(0, std::min({word.find(' '), word.find('\r'), std::size_t{28}}));
  SnapshotGame game{std::string(word)};
  const platform::DosOpenResult opened = files.open(word, 0);
  if (opened.file == nullptr) return game;
  std::vector<uint8_t> bytes(static_cast<std::size_t>(std::max<int64_t>(opened.file->size(), 0)));
  bytes.resize(opened.file->read(bytes));
  game.script_size = bytes.size();
  game.script_crc = crc32(bytes);
  return game;
}

std::string other_game(const Snapshot& snapshot, const SnapshotGame& game) {
  if (snapshot.game.same_game(game)) return {};
  return "it is a snapshot of another game (its first script " + printable(snapshot.game.script) +
         " has other bytes than this game's " + printable(game.script) + ")";
}

std::string load_problem(const std::filesystem::path& file, const SnapshotGame& game) {
  try {
    const std::string problem = other_game(read_snapshot_file(file), game);
    return problem.empty() ? problem : printable(file.string()) + ": " + problem;
  } catch (const SnapshotRefused& e) {
    return e.what();
  }
}

SnapshotPicture small_picture(host::Machine& machine) {
  // 1.2 MB of pixels: too much for the stack.
  auto frame = std::make_unique<host::Frame>();
  machine.render(*frame);
  constexpr int step = host::Frame::width / SnapshotPicture::width;
  static_assert(host::Frame::height / SnapshotPicture::height == step);
  SnapshotPicture p;
  p.rgb.reserve(std::size_t{SnapshotPicture::width} * SnapshotPicture::height * 3);
  for (int y = 0; y < SnapshotPicture::height; ++y) {
    for (int x = 0; x < SnapshotPicture::width; ++x) {
      for (const int shift : {16, 8, 0}) {
        int sum = 0;
        for (int dy = 0; dy < step; ++dy) {
          for (int dx = 0; dx < step; ++dx) {
            const std::size_t at =
                static_cast<std::size_t>(y * step + dy) * host::Frame::width + x * step + dx;
            const uint32_t pixel = frame->pixels[at];
            sum += static_cast<int>((pixel >> shift) & 0xFF);
          }
        }
        p.rgb.push_back(static_cast<uint8_t>(sum / (step * step)));
      }
    }
  }
  return p;
}

host::EventSchedule snapshot_inputs(const Snapshot& snapshot) {
  std::istringstream text(snapshot.inputs);
  host::EventSchedule schedule;
  try {
    schedule = host::parse_events(text, "its input");
  } catch (const std::runtime_error& e) {
    throw SnapshotRefused(std::string("it is damaged: ") + e.what());
  }
  // Its input all came before its tick; anything else was not written by a snapshot.
  const auto foreign = [&](const host::ScheduledEvent& e) {
    return !host::is_input(e.action) || e.tick >= snapshot.tick;
  };
  if (std::any_of(schedule.begin(), schedule.end(), foreign)) {
    throw SnapshotRefused("its input goes past its tick");
  }
  return schedule;
}

host::EventSchedule events_after_snapshot(const Snapshot& snapshot,
                                          const host::EventSchedule& events) {
  host::EventSchedule after;
  for (const host::ScheduledEvent& e : events) {
    if (e.tick > snapshot.tick || (e.tick == snapshot.tick && !host::starts_its_tick(e.action)))
      after.push_back(e);
  }
  return after;
}

}  // namespace velmo::app
