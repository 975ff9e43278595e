#include "app/snapshot_file.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "common/host_files.h"
#include "common/message_text.h"

namespace velmo::app {

namespace {

constexpr std::string_view signature = "VELMOSNP";

constexpr std::size_t picture_bytes =
    std::size_t{SnapshotPicture::width} * SnapshotPicture::height * 3;
// The signature, the version and the checksum.
constexpr std::size_t head_bytes = signature.size() + 2 + 4;

}  // namespace

// So that a damaged file is told from a run that went elsewhere.
uint32_t crc32(std::span<const uint8_t> bytes) {
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t n = 0; n < 256; ++n) {
      uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  uint32_t c = 0xFFFFFFFFu;
  for (const uint8_t b : bytes) c = table[(c ^ b) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

std::vector<uint8_t> encode_snapshot(const Snapshot& s) {
  if (s.picture.rgb.size() != picture_bytes) throw std::logic_error("a snapshot's picture size");
  platform::StateWriter body;
  body.put_text(s.velmo_version);
  body.put_text(s.game.script);
  body.put(s.game.script_size);
  body.put(s.game.script_crc);
  body.put(s.tick);
  body.put(s.turns);
  body.put(static_cast<uint16_t>(SnapshotPicture::width));
  body.put(static_cast<uint16_t>(SnapshotPicture::height));
  body.put_bytes(s.picture.rgb);
  body.put_text(s.inputs);
  body.put(static_cast<uint32_t>(s.parts.size()));
  for (const platform::NamedState& part : s.parts) {
    body.put_text(part.part);
    body.put_sized(part.bytes);
  }
  platform::StateWriter file;
  file.put_bytes({reinterpret_cast<const uint8_t*>(signature.data()), signature.size()});
  file.put(snapshot_format_version);
  file.put(crc32(body.bytes()));
  file.put_bytes(body.bytes());
  return file.take();
}

Snapshot decode_snapshot(std::span<const uint8_t> bytes) {
  if (bytes.size() < head_bytes || !std::equal(signature.begin(), signature.end(), bytes.begin())) {
    throw SnapshotRefused("it is no velmo snapshot");
  }
  platform::StateReader head(bytes.subspan(signature.size(), head_bytes - signature.size()));
  const auto version = head.get<uint16_t>();
  if (version != snapshot_format_version) {
    throw SnapshotRefused("it is a snapshot of format version " + std::to_string(version) +
                          "; this velmo reads version " + std::to_string(snapshot_format_version) +
                          " only");
  }
  const auto checksum = head.get<uint32_t>();
  const std::span<const uint8_t> rest = bytes.subspan(head_bytes);
  if (crc32(rest) != checksum) throw SnapshotRefused("it is damaged (its checksum is wrong)");
  Snapshot s;
  try {
    platform::StateReader in(rest);
    s.velmo_version = in.get_text();
    s.game.script = in.get_text();
    s.game.script_size = in.get<uint64_t>();
    s.game.script_crc = in.get<uint32_t>();
    s.tick = in.get<uint64_t>();
    s.turns = in.get<uint64_t>();
    const auto width = in.get<uint16_t>();
    const auto height = in.get<uint16_t>();
    if (width != SnapshotPicture::width || height != SnapshotPicture::height) {
      throw platform::StateDamaged("its picture is not 160 x 120");
    }
    s.picture.rgb.resize(picture_bytes);
    in.get_bytes(s.picture.rgb);
    s.inputs = in.get_text();
    // A part takes at least the lengths of its name and its bytes.
    s.parts.resize(in.get_count(8));
    for (platform::NamedState& part : s.parts) {
      part.part = in.get_text();
      part.bytes = in.get_sized();
    }
    in.finish();
  } catch (const platform::StateDamaged& e) {
    throw SnapshotRefused(std::string("it is damaged: ") + e.what());
  }
  return s;
}

Snapshot read_snapshot_file(const std::filesystem::path& path) {
  const FileBytes file = read_regular_file(path, max_snapshot_file);
  const std::string name = printable(path.string());
  if (!file.ok()) throw SnapshotRefused(name + ": it " + file.problem);
  try {
    return decode_snapshot(file.bytes);
  } catch (const SnapshotRefused& e) {
    throw SnapshotRefused(name + ": " + e.what());
  }
}

}  // namespace velmo::app
