// Reading from archives with the E option: the script at start-up and at a reload, LOAD_DATA
// into the three banks, the upper-cased name, the order of the slots, SET_ARCHIVE, the
// directory limits, the key, members that are missing or do not fit, and MUSIC through the
// music driver entry as the music log records it.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/session.h"
#include "engine/layout.h"
#include "engine/resources/archive.h"
#include "format/archive_directory.h"
#include "platform/dos_files.h"
#include "support/assemble.h"
#include "support/bytes.h"
#include "support/engine_harness.h"
#include "support/temp_dir.h"
#include "tools/archive/archive_file.h"

namespace velmo::test {
namespace {

namespace layout = engine::layout;
namespace sb = engine::layout::sb;
namespace ar = format::archive;
using engine::ExitStatus;
using tools::archive::Member;

// Builds small archives in memory, runs a script against them in a full engine session, and checks
// what ended up in the emulated memory, the variables, the diagnostics and the open file count.
// Most tests give ArchiveRun a velm0.dat holding start.scr plus the members to load, and often a
// velm1.dat for the second slot. Files have to be added before run(), and memory outside the
// script's segment can be read only afterwards, through the session. Archives that the pack tool
// would not write are laid out byte by byte by raw_archive. A last test follows MUSIC statements
// into the driver's log.
Bytes script_of(const std::string& code) {
  return assemble_script(".code\n" + code + "\nEND\n");
}

Bytes pattern(size_t n, int seed = 3) {
  Bytes out(n);
  // Seven is odd, so the bytes run through 256 different values before repeating, and a shifted or
  // cut copy shows up. The seed sets the first byte: pattern(40, 1) begins 1, 8, 15.
  for (size_t i = 0; i < n; ++i) out[i] = static_cast<uint8_t>(i * 7 + static_cast<size_t>(seed));
  return out;
}

Bytes pack(const std::vector<Member>& members, uint8_t key = 0) {
  return tools::archive::pack(members, key);
}

// An archive run: the files given, no plain start.scr unless added, archives on.
struct ArchiveRun {
  EngineHarness h;
  ArchiveRun() { h.options.command_tail = " start.scr E"; }
  ScriptRun run() { return h.run_existing(); }
  // ScriptRun carries only the script's own segment, so the data and music banks are read from the
  // machine's memory, which the harness keeps alive after the run.
  Bytes memory(uint16_t segment, uint16_t offset, size_t n) {
    Bytes out(n);
    h.session().pc().memory.read_block(segment, offset, out);
    return out;
  }
};

std::string string_at(const ScriptRun& r, uint16_t offset) {
  std::string s;
  // Reading goes on until a zero byte, so the offset has to point at a terminated string; the
  // 16-bit offset would wrap round the segment instead of stopping at its end.
  for (uint16_t p = offset; r.byte(p) != 0; ++p) s.push_back(static_cast<char>(r.byte(p)));
  return s;
}

// An archive whose length field says `length`, whatever the entries written behind it.
Bytes raw_archive(const std::vector<ar::Entry>& entries, uint32_t length, const Bytes& data) {
  Bytes dir(entries.size() * ar::entry_size);
  for (size_t i = 0; i < entries.size(); ++i) {
    ar::write_entry(entries[i], std::span(dir).subspan(i * ar::entry_size).first<ar::entry_size>());
  }
  ar::scramble(dir, 0);
  // The stated length may be shorter or longer than the entries really written, so the buffer is
  // sized to reach past whichever ends later, the directory or the stated start of the data.
  const size_t base = std::max<size_t>(ar::data_base(length), ar::directory_start + dir.size());
  Bytes out(base + data.size(), 0);
  // The length is stored low byte first: 3360, or 0D20h, becomes 20h, 0Dh, 0, 0.
  for (int i = 0; i < 4; ++i) out[ar::length_field + i] = static_cast<uint8_t>(length >> (8 * i));
  std::copy(dir.begin(), dir.end(), out.begin() + ar::directory_start);
  // The data goes where the length field says it starts, not behind the entries actually written.
  // With a length that is too short it may cover the tail of the directory, which is why it is
  // copied second.
  std::copy(data.begin(), data.end(),
            out.begin() + static_cast<std::ptrdiff_t>(ar::data_base(length)));
  return out;
}

// `entries` named E0.DAT, E1.DAT, ...; member i is the byte i.
Bytes numbered_archive(int entries, uint32_t length) {
  std::vector<ar::Entry> list;
  Bytes data;
  for (int i = 0; i < entries; ++i) {
    // The offset counts from the start of the data area. Entry i has offset i and size 1, so the
    // byte that gets loaded tells which entry was found.
    list.push_back({"E" + std::to_string(i) + ".DAT", static_cast<uint32_t>(i), 1});
    data.push_back(static_cast<uint8_t>(i));
  }
  return raw_archive(list, length, data);
}

TEST(Archive, StartUpAndLoadDataReadMembersIntoEveryBank) {
  ArchiveRun a;
  const Bytes one = pattern(40, 1);
  const Bytes two = pattern(300, 2);
  const Bytes three = pattern(17, 3);
  // bank_select is left at its initial value for the first load, which goes to the script's own
  // segment. The value 1 selects the data bank and 0xFFFF the music bank. ONE.DAT comes from slot
  // 0, the other two from slot 1.
  a.h.add_file("velm0.dat", pack({{"start.scr", script_of(R"(
      LOAD_DATA "one.dat", 0x9000
      LET bank_select = 1
      LOAD_DATA "two.dat", 0x100
      LET bank_select = 0xFFFF
      LOAD_DATA "three.dat", 0x20
      LET A = sys(loaded_size))")},
                                  {"ONE.DAT", one}}));
  a.h.add_file("velm1.dat", pack({{"TWO.DAT", two}, {"three.dat", three}}));
  const ScriptRun r = a.run();
  ASSERT_EQ(r.status, ExitStatus::ok) << r.diagnostics;
  EXPECT_EQ(Bytes(r.segment.begin() + 0x9000, r.segment.begin() + 0x9000 + 40), one);
  EXPECT_EQ(a.memory(layout::data_bank_segment, 0x100, two.size()), two);
  EXPECT_EQ(a.memory(layout::music_bank_segment, 0x20, three.size()), three);
  // loaded_size belongs to the latest LOAD_DATA, so it is the 17 bytes of three.dat.
  EXPECT_EQ(r.var('A'), three.size());
  // The name was upper-cased in its buffer by the lookup.
  EXPECT_EQ(string_at(r, layout::file_name_buffer), "THREE.DAT");
  EXPECT_EQ(string_at(r, sb::script_name), "START.SCR");
  EXPECT_EQ(r.diagnostics, "");
}

TEST(Archive, SlotZeroWinsAndTheFirstOfTwoEntriesIsTaken) {
  ArchiveRun a;
  a.h.add_file("velm0.dat", pack({{"start.scr", script_of(R"(
      LOAD_DATA "both.dat", 0x9000
      LOAD_DATA "twice.dat", 0x9100)")},
                                  {"BOTH.DAT", {0x11}}}));
  // Two entries of one name, which the tool does not write.
  a.h.add_file("velm1.dat",
               raw_archive({{"TWICE.DAT", 0, 1}, {"TWICE.DAT", 1, 1}, {"BOTH.DAT", 2, 1}},
                           3 * ar::entry_size, {0x21, 0x22, 0x99}));
  const ScriptRun r = a.run();
  ASSERT_EQ(r.status, ExitStatus::ok) << r.diagnostics;
  // BOTH.DAT is in both archives; 0x99 here would mean that slot 1 had been searched first.
  EXPECT_EQ(r.byte(0x9000), 0x11);
  // The two TWICE.DAT entries point at 0x21 and 0x22, so 0x21 shows that the search stops at the
  // first match.
  EXPECT_EQ(r.byte(0x9100), 0x21);
}

TEST(Archive, AMissingOrOversizedMemberLoadsNothingAndSaysSo) {
  ArchiveRun a;
  // From 0xFFF0 to the end of the segment there are 0x10000 - 0xFFF0 = 16 bytes, so the member of
  // 17 is refused and the one of 16 just fits. The size is saved after every load because the next
  // load replaces it.
  a.h.add_file("velm0.dat", pack({{"start.scr", script_of(R"(
      LET N = 0x9000
      BYTE_STORE N[0] = 0x5A
      LOAD_DATA "gone.dat", 0x9000
      LET A = sys(loaded_size)
      LOAD_DATA "big.dat", 0xFFF0
      LET B = sys(loaded_size)
      LOAD_DATA "fits.dat", 0xFFF0
      LET C = sys(loaded_size)
      LOAD_DATA "empty.dat", 0x9000
      LET D = sys(loaded_size))")},
                                  {"BIG.DAT", pattern(17)},
                                  {"FITS.DAT", pattern(16)},
                                  {"EMPTY.DAT", {}}}));
  // A plain file of the name is not looked for.
  a.h.add_file("gone.dat", {1, 2, 3});
  const ScriptRun r = a.run();
  ASSERT_EQ(r.status, ExitStatus::ok) << r.diagnostics;
  // The marker stored before the loads is still there, so neither the missing member nor the empty
  // one wrote to 0x9000.
  EXPECT_EQ(r.byte(0x9000), 0x5A);
  // A missing member and an empty one (D) both give size 0; loaded_size alone does not tell them
  // apart.
  EXPECT_EQ(r.var('A'), 0);
  EXPECT_EQ(r.var('B'), 0);
  EXPECT_EQ(r.var('C'), 16);
  EXPECT_EQ(r.var('D'), 0);
  // The first 16 bytes of BIG.DAT are the same pattern, so its refusal is read from B and the
  // diagnostics, not from these bytes.
  EXPECT_EQ(Bytes(r.segment.begin() + 0xFFF0, r.segment.end()), pattern(16));
  EXPECT_NE(r.diagnostics.find("GONE.DAT is in neither open archive"), std::string::npos)
      << r.diagnostics;
  EXPECT_NE(r.diagnostics.find("BIG.DAT is 17 bytes long, but its destination holds 16"),
            std::string::npos)
      << r.diagnostics;
}

TEST(Archive, AScriptNoArchiveHoldsIsReadAsAPlainFileOrIsFatal) {
  {
    // Unlike LOAD_DATA, reading the script falls back to a plain file when the open archive lacks
    // it, and leaves only a warning.
    ArchiveRun a;
    a.h.add_file("velm0.dat", pack({{"OTHER.DAT", {1}}}));
    a.h.add_file("start.scr", script_of("LET A = 7"));
    const ScriptRun r = a.run();
    EXPECT_EQ(r.status, ExitStatus::ok) << r.diagnostics;
    EXPECT_EQ(r.var('A'), 7);
    EXPECT_NE(r.diagnostics.find("warning: script START.SCR is in neither open archive"),
              std::string::npos)
        << r.diagnostics;
  }
  {
    ArchiveRun a;
    const ScriptRun r = a.run();  // no archives, no plain file
    EXPECT_EQ(r.status, ExitStatus::file_error);
    // Both slots are closed, so the lookup left the name as the command line gave it.
    EXPECT_EQ(r.console, "start.scr\r\n");
  }
  {
    // The deferred reload takes the same way.
    ArchiveRun a;
    // The script overwrites its own name with "x" and a terminator, then asks for a reload.
    // Archive 0 is open this time, so the lookup upper-cases the name before the plain file is
    // tried, and the console shows X.
    a.h.add_file("velm0.dat", pack({{"start.scr", script_of(R"(
        LET N = script_name
        BYTE_STORE N[0] = 0x78, 0  ; "x"
        LET reload_countdown = 1
        LET A = 1)")}}));
    const ScriptRun r = a.run();
    EXPECT_EQ(r.status, ExitStatus::file_error);
    EXPECT_EQ(r.console, "X\r\n");
  }
  {
    // A script member longer than the script buffer is not run from what the buffer held.
    ArchiveRun a;
    Bytes big = script_of("LET A = 1");
    // One byte more than the buffer holds: 57345 against 57344.
    big.resize(layout::script_buffer_size + 1);
    a.h.add_file("velm0.dat", pack({{"start.scr", big}}));
    const ScriptRun r = a.run();
    EXPECT_EQ(r.status, ExitStatus::file_error);
    EXPECT_NE(r.diagnostics.find("the script buffer holds 57344"), std::string::npos)
        << r.diagnostics;
  }
}

TEST(Archive, SetArchiveReopensBothSlotsFromTheirNumbers) {
  ArchiveRun a;
  // Slots 0 and 1 start with archives 0 and 1. After the first statement slot 1 holds archive 3,
  // so x.dat still comes from archive 0 (0x10) but y.dat from archive 3 (0x31). Once slot 0 is
  // closed, x.dat is found in slot 1 (0x30).
  a.h.add_file("velm0.dat", pack({{"start.scr", script_of(R"(
      SET_ARCHIVE 1, 3
      LOAD_DATA "x.dat", 0x9000
      LOAD_DATA "y.dat", 0x9001
      SET_ARCHIVE 2, 0   ; no such slot: nothing changes
      SET_ARCHIVE 0, 5   ; no such archive: slot 0 stays closed
      LOAD_DATA "x.dat", 0x9002
      LOAD_DATA "z.dat", 0x9003)")},
                                  {"X.DAT", {0x10}}}));
  a.h.add_file("velm1.dat", pack({{"Y.DAT", {0x21}}, {"Z.DAT", {0x22}}}));
  a.h.add_file("velm3.dat", pack({{"X.DAT", {0x30}}, {"Y.DAT", {0x31}}, {"Z.DAT", {0x32}}}));
  const ScriptRun r = a.run();
  ASSERT_EQ(r.status, ExitStatus::ok) << r.diagnostics;
  EXPECT_EQ(r.byte(0x9000), 0x10);
  EXPECT_EQ(r.byte(0x9001), 0x31);
  EXPECT_EQ(r.byte(0x9002), 0x30);
  EXPECT_EQ(r.byte(0x9003), 0x32);
  // The number asked for is recorded even though no such archive could be opened.
  EXPECT_EQ(r.byte(sb::slot_archive), 5);
  EXPECT_EQ(r.byte(sb::slot_archive + 1), 3);
  // The byte behind the two slot numbers shows that the statement for slot 2 stored nothing.
  EXPECT_EQ(r.byte(sb::slot_archive + 2), 0);
  EXPECT_EQ(engine::archive_handle(a.h.session().engine(), 0), -1);
  // Reopening closed what the slots held: only slot 1's file is open at the end.
  EXPECT_EQ(a.h.session().pc().dos.open_files(), 1);
}

TEST(Archive, AFullLoadReopensTheArchivesTheSaveFileNames) {
  // The save is made with archive 3 in slot 0; the load happens with archive 0 there, and the
  // restarted script reads from archive 3 again.
  const Bytes start = script_of(R"(
      IF flag(1) == 0 {
        SET_FLAGS 1, 1
        SET_ARCHIVE 0, 3
        SAVE_LOAD 1, 0
        SET_ARCHIVE 0, 0
        SAVE_LOAD 0, 0
      } ELSE {
        LOAD_DATA "x.dat", 0x9000
      })");
  // Both archives carry the same script, so the restart finds it whichever one is in slot 0, and
  // only X.DAT tells them apart. Flag 1 is set before the save, so the restored state leads into
  // the ELSE branch instead of saving again.
  ArchiveRun a;
  a.h.add_file("velm0.dat", pack({{"start.scr", start}, {"X.DAT", {0x10}}}));
  a.h.add_file("velm3.dat", pack({{"start.scr", start}, {"X.DAT", {0x30}}}));
  const ScriptRun r = a.run();
  ASSERT_EQ(r.status, ExitStatus::ok) << r.diagnostics;
  EXPECT_EQ(r.byte(0x9000), 0x30);
  EXPECT_EQ(r.byte(sb::slot_archive), 3);
}

TEST(Archive, BothSlotsMayHoldOneArchive) {
  ArchiveRun a;
  a.h.add_file("velm0.dat", pack({{"start.scr", script_of(R"(
      SET_ARCHIVE 1, 0
      LOAD_DATA "x.dat", 0x9000
      LOAD_DATA "y.dat", 0x9001)")},
                                  {"X.DAT", {0x10}}}));
  a.h.add_file("velm1.dat", pack({{"Y.DAT", {0x21}}}));
  const ScriptRun r = a.run();
  ASSERT_EQ(r.status, ExitStatus::ok) << r.diagnostics;
  EXPECT_EQ(r.byte(0x9000), 0x10);
  EXPECT_EQ(r.byte(0x9001), 0x00);  // archive 1 is in neither slot now
  // Each slot opens the file for itself, so one archive in both slots counts as two open files.
  EXPECT_EQ(a.h.session().pc().dos.open_files(), 2);
}

TEST(Archive, WithArchivesOffOnlyTheNumbersAreRecorded) {
  // The plain harness is used without the E option, and x.dat exists both in an archive and as a
  // file, so the byte loaded shows which was read.
  EngineHarness h;
  h.add_file("velm0.dat", pack({{"X.DAT", {0x10}}}));
  h.add_file("x.dat", {0x77});
  const ScriptRun r = h.run(script_of("SET_ARCHIVE 1, 4\nLOAD_DATA \"x.dat\", 0x9000"));
  ASSERT_EQ(r.status, ExitStatus::ok) << r.diagnostics;
  EXPECT_EQ(r.byte(0x9000), 0x77);
  EXPECT_EQ(r.byte(sb::slot_archive + 1), 4);
  EXPECT_EQ(engine::archive_handle(h.session().engine(), 0), -1);
  EXPECT_EQ(engine::archive_handle(h.session().engine(), 1), -1);
}

TEST(Archive, ADirectoryIsReadUpToItsLastWholeEntryWithin140) {
  struct Case {
    const char* what;
    int entries;
    uint32_t length;
    int last_found;  // the last entry a lookup finds
  };
  // The last entry found is min(length / 24, 140) - 1, with the division rounded down. A length of
  // 3 * 24 + 5 = 77 holds three whole entries, so the last is 2; a length of 23 holds none, giving
  // -1.
  const std::vector<Case> cases = {
      {"140 entries", 140, 140 * 24, 139},
      {"141 entries", 141, 141 * 24, 139},
      {"200 entries", 200, 200 * 24, 139},
      {"a length that cuts the fourth entry", 4, 3 * 24 + 5, 2},
      {"a length of 23", 1, 23, -1},
      {"an empty directory", 0, 0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ArchiveRun a;
    a.h.add_file("velm1.dat", numbered_archive(c.entries, c.length));
    std::string code;
    // With nothing to be found, last_found is -1 and both loads ask for E0.DAT, each expected to
    // give size 0.
    const int probe = std::max(c.last_found, 0);
    code += "LOAD_DATA \"e" + std::to_string(probe) + ".dat\", 0x9000\nLET A = sys(loaded_size)\n";
    code += "LOAD_DATA \"e" + std::to_string(c.last_found + 1) +
            ".dat\", 0x9001\nLET B = sys(loaded_size)\n";
    // The script sits in archive 0, so start-up does not depend on the directory under test in
    // slot 1.
    a.h.add_file("velm0.dat", pack({{"start.scr", script_of(code)}}));
    const ScriptRun r = a.run();
    ASSERT_EQ(r.status, ExitStatus::ok) << r.diagnostics;
    EXPECT_EQ(r.var('A'), c.last_found >= 0 ? 1 : 0);
    if (c.last_found >= 0) {
      EXPECT_EQ(r.byte(0x9000), c.last_found);
    }
    EXPECT_EQ(r.var('B'), 0);
    // The data base follows the length field as it stands, neither rounded to whole entries nor
    // limited to 140 of them: 77 gives 581, and 141 entries give 504 + 3384 = 3888.
    EXPECT_EQ(engine::archive_data_base(a.h.session().engine(), 1), 504 + c.length);
  }
}

TEST(Archive, AMemberPastOffset65535IsReachedThroughTheCarry) {
  ArchiveRun a;
  // Three entries put the data base at 504 + 72 = 576. With the members laid out in the order
  // given, the 65535 bytes of FILL.DAT push FAR.DAT beyond what a 16-bit file offset can reach.
  a.h.add_file("velm0.dat", pack({{"start.scr", script_of("LOAD_DATA \"far.dat\", 0x9000")},
                                  {"FILL.DAT", pattern(65535)},
                                  {"FAR.DAT", pattern(5, 9)}}));
  const ScriptRun r = a.run();
  ASSERT_EQ(r.status, ExitStatus::ok) << r.diagnostics;
  EXPECT_EQ(Bytes(r.segment.begin() + 0x9000, r.segment.begin() + 0x9005), pattern(5, 9));
}

TEST(Archive, TheKeyDescramblesOnlyTheFirstDirectoryByte) {
  for (const uint8_t key : {uint8_t{0x00}, uint8_t{0x5A}}) {
    for (const uint8_t used : {uint8_t{0x00}, uint8_t{0x5A}}) {
      SCOPED_TRACE(std::to_string(key) + " " + std::to_string(used));
      ArchiveRun a;
      a.h.options.directory_key = used;
      a.h.add_file("velm0.dat", pack({{"A.DAT", {0x41}}, {"B.DAT", {0x42}}}, key));
      // The script is a plain file, so a key that does not match can hide only A.DAT and never
      // stops the run itself.
      a.h.add_file("start.scr",
                   script_of("LOAD_DATA \"a.dat\", 0x9000\nLOAD_DATA \"b.dat\", 0x9001"));
      const ScriptRun r = a.run();
      ASSERT_EQ(r.status, ExitStatus::ok) << r.diagnostics;
      // With the wrong key the first letter of the first entry's name comes out wrong, A.DAT is
      // not found and the destination stays 0. B.DAT is the second entry and is found either way.
      EXPECT_EQ(r.byte(0x9000), key == used ? 0x41 : 0x00);
      EXPECT_EQ(r.byte(0x9001), 0x42);
    }
  }
}

TEST(Archive, AResetSessionStartsWithBothSlotsClosed) {
  auto files = std::make_shared<platform::MemoryDirectory>();
  files->game["velm0.dat"] = pack({{"start.scr", script_of("LET A = 1")}});
  // An archive without members still opens, so slot 1 gets a valid handle below.
  files->game["velm1.dat"] = pack({});
  std::ostringstream out;
  app::SessionOptions o = quiet_options(out);
  o.pc.dos.directory = files;
  o.command_tail = " start.scr E";
  o.reusable = true;
  app::Session session(std::move(o));
  engine::Engine& e = session.engine();
  EXPECT_EQ(engine::archive_handle(e, 0), -1);
  EXPECT_EQ(engine::archive_handle(e, 1), -1);
  // The second pass shows that a reset session opens its archives again and can run from the
  // start.
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    ASSERT_EQ(session.run(), ExitStatus::ok) << out.str();
    // Nothing closes the archives at the end, as before; the reset does.
    EXPECT_GE(engine::archive_handle(e, 0), 0);
    EXPECT_GE(engine::archive_handle(e, 1), 0);
    // 504 plus one directory entry of 24 bytes, for the single member start.scr.
    EXPECT_EQ(engine::archive_data_base(e, 0), 504u + 24u);
    session.reset();
    EXPECT_EQ(engine::archive_handle(e, 0), -1);
    EXPECT_EQ(engine::archive_handle(e, 1), -1);
    EXPECT_EQ(session.pc().dos.open_files(), 0);
  }
}

// --- MUSIC ----------------------------------------------------------------------------------

TEST(Music, EverySubCommandReachesTheDriverAsTheLogShows) {
  TempDir dir;
  EngineHarness h;
  h.options.music_log = dir / "music.log";
  // A song table at 0x100 of the music bank: songs 0, 1, 2 at +0x10, +0x20, +0x30.
  h.add_file("songs.dat", {0, 0x10, 0, 0x20, 0, 0x30, 0});
  // The table has one leading byte, then a word for each song, low byte first. MUSIC 3, 0
  // therefore plays at 0x100 + 0x10 = 272 and MUSIC 3, 2 at 0x100 + 0x30 = 304. The last MUSIC 0
  // repeats the first with another music_data_offset, to show that the offset is read at the time
  // of the call.
  const ScriptRun r = h.run(script_of(R"(
      LET bank_select = 2
      LOAD_DATA "songs.dat", 0x100
      LET song_table_offset = 0x100
      MUSIC 0, 0
      MUSIC 7, 0
      MUSIC 0xFFFF, 0
      MUSIC 1, 9
      MUSIC 2, 9
      MUSIC 3, 0
      MUSIC 3, 2
      MUSIC 4, 12
      MUSIC 5, 300
      LET music_data_offset = 0x40
      MUSIC 0, 0)"));
  ASSERT_EQ(r.status, ExitStatus::ok) << r.diagnostics;
  std::ifstream in(dir / "music.log");
  std::stringstream log;
  log << in.rdbuf();
  // Sub-commands 7 and 0xFFFF log the same call as 0. Sub-commands 1 and 4 both reach function 3,
  // but 1 passes a fixed 1 and drops its argument 9, while 4 passes its argument on.
  EXPECT_EQ(log.str(),
            "fn=0 seg=music off=40960\n"
            "fn=0 seg=music off=40960\n"
            "fn=0 seg=music off=40960\n"
            "fn=3 bx=1\n"
            "fn=2\n"
            "fn=4 seg=music off=272\n"
            "fn=4 seg=music off=304\n"
            "fn=3 bx=12\n"
            "fn=6 bx=300\n"
            "fn=0 seg=music off=64\n");
}

}  // namespace
}  // namespace velmo::test
