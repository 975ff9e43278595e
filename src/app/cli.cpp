#include "app/cli.h"

// The only unit that includes CLI11: the options of every command are declared here and fill
// the plain option structs of run_command.h and script_commands.h.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <array>
#include <functional>
#include <iostream>
#include <optional>
#include <span>
#include <string_view>
#include <type_traits>

#include "app/archive_command.h"
#include "app/font_command.h"
#include "app/image_command.h"
#include "app/music_command.h"
#include "app/number_option.h"
#include "app/option_words.h"
#include "app/run_command.h"
#include "app/save_command.h"
#include "app/script_commands.h"
#include "app/text_command.h"
#include "common/message_text.h"
#include "host/sound/fluid_synthesizer.h"

namespace velmo::app {

namespace {

template <typename T>
struct NumberType {
  using type = T;
};
template <typename T>
struct NumberType<std::optional<T>> {
  using type = T;
};

// The check of a number option: nothing when the value is good, else what the option takes.
std::function<std::string(const std::string&)> number_check(NumberRule rule) {
  return [rule](const std::string& text) -> std::string {
    if (read_number(text, rule)) return {};
    return "takes " + describe(rule) + ", not \"" + printable(text) + "\"";
  };
}

// A number option read by read_number: the rule's range (clipped to what `target` holds) is
// checked, and a bad value is refused with what the option takes.
template <typename Target>
CLI::Option* add_number(CLI::App& cmd, const std::string& name, Target& target, NumberRule rule,
                        const std::string& help) {
  using Number = typename NumberType<Target>::type;
  static_assert(std::is_unsigned_v<Number>);
  rule.max = std::min<uint64_t>(rule.max, std::numeric_limits<Number>::max());
  return cmd
      .add_option_function<std::string>(
          name,
          [&target, rule](const std::string& text) {
            target = static_cast<Number>(*read_number(text, rule));
          },
          help)
      ->check(number_check(rule))
      ->type_name(rule.hex ? "HEX" : "N");
}

// --scale N (a whole factor) or --scale fit (the picture fills the window).
void add_scale(CLI::App& cmd, const char* name, RunOptions& o) {
  const NumberRule rule{.min = 1, .max = 16};
  cmd.add_option_function<std::string>(
         name,
         [&o, rule](const std::string& text) {
           o.scale_fit = text == "fit";
           o.scale.reset();
           if (!o.scale_fit) o.scale = static_cast<uint32_t>(*read_number(text, rule));
         },
         "Window: 640 x 480 times N, 1 to 16 (default: the largest that fits); fit: the "
         "picture fills the window, whole factors first, then one smooth step")
      ->check([rule](const std::string& text) -> std::string {
        if (text == "fit" || read_number(text, rule)) return {};
        return "takes " + describe(rule) + " or fit, not \"" + printable(text) + "\"";
      })
      ->type_name("N|fit");
}

// The contract's form of the positional words, which CLI11 cannot spell by itself.
class RunFormatter : public CLI::Formatter {
 public:
  std::string make_usage(const CLI::App*, std::string) const override {
    return "Usage: velmo run [OPTIONS] [SCRIPT [WORD2 [WORD3]]]\n\n";
  }
};

// One option of `velmo run`: its name as typed, and how it is declared.
struct RunOption {
  const char* name;
  void (*declare)(CLI::App& run, const char* name, RunOptions& o);
};

// In the order that help lists them.
constexpr auto run_options = std::to_array<RunOption>({
    {"--tail",
     [](CLI::App& run, const char* name, RunOptions& o) {
       run.add_option(name, o.tail,
                      "The raw DOS command tail, taken verbatim (e.g. \" START  E\")");
     }},
    {"--game-dir",
     [](CLI::App& run, const char* name, RunOptions& o) {
       run.add_option(name, o.game_dir, "Game directory (default: the current directory)");
     }},
    {"--save-dir",
     [](CLI::App& run, const char* name, RunOptions& o) {
       run.add_option(name, o.save_dir,
                      "Where flag0 to flag9 live (default: the game directory)");
     }},
    {"--font16",
     [](CLI::App& run, const char* name, RunOptions& o) {
       run.add_option(name, o.font16, "16-dot JIS X 0208 font (BDF or PCF)");
     }},
    {"--font8",
     [](CLI::App& run, const char* name, RunOptions& o) {
       run.add_option(name, o.font8, "8x16 JIS X 0201 font (BDF or PCF)");
     }},
    {"--glyphs",
     [](CLI::App& run, const char* name, RunOptions& o) {
       CLI::Option* glyphs = run.add_option(
           name, o.glyphs,
           "A glyph file (velmo font bake) that serves both fonts instead of --font16 "
           "and --font8");
       // The fonts are declared before, when they are declared at all.
       for (const char* font : {"--font16", "--font8"}) {
         if (CLI::Option* other = run.get_option_no_throw(font)) glyphs->excludes(other);
       }
     }},
    {"--tick-hz",
     [](CLI::App& run, const char* name, RunOptions& o) {
       add_number(run, name, o.tick_hz, {.min = 1, .max = 1000},
                  "Window: ticks per second of the timer, 1 to 1000 (default 60); headless time "
                  "is virtual and takes no notice of it")
           ->type_name("HZ");
     }},
    {"--no-mouse",
     [](CLI::App& run, const char* name, RunOptions& o) {
       run.add_flag(name, o.no_mouse, "Run without a mouse driver");
     }},
    {"--ems-pages",
     [](CLI::App& run, const char* name, RunOptions& o) {
       add_number(run, name, o.ems_pages, {.min = 0, .max = max_ems_pages},
                  "Free expanded-memory pages, 0 to " + std::to_string(max_ems_pages) +
                      " (default 16)");
     }},
    {"--archive-key",
     [](CLI::App& run, const char* name, RunOptions& o) {
       add_number(run, name, o.archive_key, {.min = 0, .max = 0xFF, .hex = true},
                  "The archive directory key, a byte in hex (default 00)");
     }},
    {"--scale", [](CLI::App& run, const char* name, RunOptions& o) { add_scale(run, name, o); }},
    {"--fullscreen",
     [](CLI::App& run, const char* name, RunOptions& o) {
       run.add_flag(name, o.fullscreen,
                    "Window: start full screen (Alt+Enter or F11 toggles; Tab held: fast-forward; "
                    "F12: screenshot; F5: snapshot; F9: load the newest; Ctrl+Q: quit; F1: the "
                    "other keys)");
     }},
    {"--reveal-ms",
     [](CLI::App& run, const char* name, RunOptions& o) {
       add_number(run, name, o.reveal_ms, {.min = 0, .max = 60'000},
                  "Window: how long a full-screen circle reveal takes, 0 to 60000 ms; 0 at once "
                  "(default 1500)");
     }},
    {"--auto-ms-per-char",
     [](CLI::App& run, const char* name, RunOptions& o) {
       add_number(run, name, o.auto_ms_per_char, {.min = 0, .max = 10'000},
                  "Window: auto-advance (A) waits 1000 ms and this much for each character of "
                  "the text, 0 to 10000 (default 50)");
     }},
    {"--record",
     [](CLI::App& run, const char* name, RunOptions& o) {
       run.add_option(name, o.record,
                      "Window: write the player's input as an events file that --headless "
                      "--events replays");
     }},
    {"--headless",
     [](CLI::App& run, const char* name, RunOptions& o) {
       run.add_flag(name, o.headless, "No window, no audio, virtual time");
     }},
    {"--events",
     [](CLI::App& run, const char* name, RunOptions& o) {
       run.add_option(name, o.events, "Headless: scheduled input and dumps")
           ->check(CLI::ExistingFile);
     }},
    {"--snapshot",
     [](CLI::App& run, const char* name, RunOptions& o) {
       run.add_option(name, o.snapshot,
                      "Start from a snapshot file (F5 in the window, or an events file's "
                      "snapshot)");
     }},
    {"--max-ticks",
     [](CLI::App& run, const char* name, RunOptions& o) {
       add_number(run, name, o.max_ticks, {}, "Headless: stop after N ticks (exit 3)");
     }},
    {"--max-steps",
     [](CLI::App& run, const char* name, RunOptions& o) {
       add_number(run, name, o.max_turns, {},
                  "Headless: stop after N interpreter turns (exit 3)");
     }},
    {"--max-work",
     [](CLI::App& run, const char* name, RunOptions& o) {
       add_number(run, name, o.max_work, {},
                  "Headless: stop after N units of drawing work (exit 3), as the fuzzer does");
     }},
    {"--turns-per-tick",
     [](CLI::App& run, const char* name, RunOptions& o) {
       add_number(run, name, o.turns_per_tick, {},
                  "A tick after N interpreter turns without one, headless and in the window, so "
                  "busy loops go on; 0 never "
                  "(default " +
                      std::to_string(host::default_turns_per_tick) + ")");
     }},
    {"--dump-state",
     [](CLI::App& run, const char* name, RunOptions& o) {
       run.add_option(name, o.dump_state,
                      "At the end, write the 3,072-byte state block");
     }},
    {"--dump-segment",
     [](CLI::App& run, const char* name, RunOptions& o) {
       run.add_option(name, o.dump_segment,
                      "At the end, write the 64 KiB engine data segment");
     }},
    {"--dump-planes",
     [](CLI::App& run, const char* name, RunOptions& o) {
       run.add_option(name, o.dump_planes,
                      "At the end, write pages 0-3, planes 0-3 (512,000 bytes)");
     }},
    {"--dump-screen",
     [](CLI::App& run, const char* name, RunOptions& o) {
       run.add_option(name, o.dump_screen,
                      "At the end, write the 640x480 screen as PNG");
     }},
    {"--music-log",
     [](CLI::App& run, const char* name, RunOptions& o) {
       run.add_option(name, o.music_log, "Write one line per music driver call");
     }},
    {"--audio-dump",
     [](CLI::App& run, const char* name, RunOptions& o) {
       run.add_option(name, o.audio_dump,
                      "Headless: write the music as a WAV file, in step with the virtual clock "
                      "(--tick-hz ticks a second)");
     }},
    {"--soundfont",
     [](CLI::App& run, const char* name, RunOptions& o) {
       run.add_option(name, o.soundfont,
                      std::string("The General MIDI SoundFont the music plays with (default ") +
                          host::sound::default_soundfont + ")");
     }},
    {"--volume",
     [](CLI::App& run, const char* name, RunOptions& o) {
       add_number(run, name, o.volume, {.min = 0, .max = 100},
                  "The music's volume, 0 to 100 (default 100)");
     }},
    {"--mute",
     [](CLI::App& run, const char* name, RunOptions& o) {
       run.add_flag(name, o.mute, "Start with the music muted (M toggles it in the window)");
     }},
    {"--trace",
     [](CLI::App& run, const char* name, RunOptions& o) {
       run.add_option(name, o.trace,
                      "Write each statement as it runs: script, offset, mnemonic, arguments");
     }},
    {"--text-log",
     [](CLI::App& run, const char* name, RunOptions& o) {
       run.add_option(name, o.text_log,
                      "Write every text shown, UTF-8, with script, offset and position");
     }},
});

constexpr auto run_option_names = [] {
  std::array<std::string_view, run_options.size()> names;
  for (size_t i = 0; i < names.size(); ++i) names[i] = run_options[i].name;
  return names;
}();

// `velmo run` with the options that `wanted` picks by name.
CLI::App* add_run_command(CLI::App& app, RunOptions& o,
                          const std::function<bool(std::string_view)>& wanted) {
  CLI::App* run =
      app.add_subcommand("run", "Play a game (the bundled demo game when no SCRIPT is given).");
  run->add_option("SCRIPT", o.words,
                  "The script to start, then up to two option words of the command tail.\n"
                  "A SCRIPT with a '/' sets the game directory to its directory.")
      ->expected(0, 3);
  for (const RunOption& option : run_options) {
    if (wanted(option.name)) option.declare(*run, option.name, o);
  }
  run->formatter(std::make_shared<RunFormatter>());
  run->footer(
      "With no SCRIPT, velmo run plays the bundled demo game, Starlight.\n"
      "Exit status: 0 the script ended or the player quit; 1 a file could not be read;\n"
      "2 usage error; 3 a headless limit was reached; 4 a script fault; 5 no expanded memory.");
  return run;
}

CLI::App* add_asm_command(CLI::App& app, AsmOptions& o) {
  CLI::App* cmd = app.add_subcommand("asm", "Assemble script source into a compiled script.");
  cmd->add_option("SOURCE", o.source, "Source file (velmo script language, UTF-8)")->required();
  cmd->add_option("-o,--output", o.output, "The compiled script to write")->required();
  cmd->add_option("-I,--include-dir", o.include_dirs,
                  "A directory where .include looks after the including file's own (repeatable)")
      ->type_name("DIR")
      ->allow_extra_args(false);
  cmd->footer(
      "The language is described in docs/script-language.md. After the -I directories,\n"
      ".include looks in the installed library (PREFIX/share/velmo/include).");
  return cmd;
}

CLI::App* add_disasm_command(CLI::App& app, DisasmOptions& o) {
  CLI::App* cmd = app.add_subcommand("disasm", "Show a compiled script as source.");
  cmd->add_option("SCRIPT", o.script, "The compiled script (any file is shown)")->required();
  cmd->add_option("-o,--output", o.output, "Where to write the source (default: standard output)");
  cmd->footer("What velmo disasm writes, velmo asm turns back into the same bytes.");
  return cmd;
}

struct ImageCommands {
  CLI::App* info = nullptr;
  CLI::App* decode = nullptr;
  CLI::App* encode = nullptr;
};

ImageCommands add_image_command(CLI::App& app, ImageOptions& o) {
  CLI::App* cmd = app.add_subcommand("image", "Show, decode and encode packed pictures.");
  cmd->require_subcommand(1);
  ImageCommands c;
  c.info = cmd->add_subcommand("info", "Show a picture's header, stream length and limits.");
  c.info->add_option("FILE", o.input, "The picture file")->required();
  c.decode = cmd->add_subcommand("decode", "Write a picture as a 16-colour palette PNG.");
  c.decode->add_option("FILE", o.input, "The picture file")->required();
  c.decode->add_option("-o,--output", o.output, "The PNG to write")->required();
  c.decode->add_flag("--crop", o.crop,
                     "Only the picture's own rectangle (default: the 640 x 400 page, the picture "
                     "at its place)");
  c.encode = cmd->add_subcommand("encode", "Make a picture file from a PNG of at most 16 colours.");
  c.encode->add_option("PNG", o.input, "The PNG (palette or RGB), at most 640 x 400")->required();
  c.encode->add_option("-o,--output", o.output, "The picture file to write")->required();
  add_number(*c.encode, "--x", o.x, {.min = 0, .max = 639}, "Left edge on the page (default 0)");
  add_number(*c.encode, "--y", o.y, {.min = 0, .max = 399}, "Top row on the page (default 0)");
  return c;
}

struct SaveCommands {
  CLI::App* show = nullptr;
  CLI::App* diff = nullptr;
};

SaveCommands add_save_command(CLI::App& app, SaveOptions& o) {
  CLI::App* cmd = app.add_subcommand("save", "Show and compare save files and state dumps.");
  cmd->require_subcommand(1);
  const std::string block_note =
      "A file is read as a state block: one shorter than 3,072 bytes is refused, and of a\n"
      "longer one only the first 3,072 bytes are the block; the rest is ignored.";
  SaveCommands c;
  c.show = cmd->add_subcommand("show", "Show every field of a state block by name.");
  c.show->add_option("FILE", o.input, "A save file (flag0 to flag9) or a --dump-state file")
      ->required();
  c.show->add_flag("--json", o.json, "JSON for scripts: one key per field, the same keys always");
  c.show->footer(block_note + "\nExit status: 0 shown; 1 the file could not be read or is short.");
  c.diff = cmd->add_subcommand("diff", "Show the fields, flags and variables that differ.");
  c.diff->add_option("A", o.input, "The first state block")->required();
  c.diff->add_option("B", o.second, "The second state block")->required();
  c.diff->footer(block_note +
                 "\nExit status, as diff: 0 the blocks are the same, 1 they differ, 2 a file\n"
                 "could not be read or is short (or a usage error).");
  return c;
}

struct ArchiveCommands {
  CLI::App* list = nullptr;
  CLI::App* pack = nullptr;
  CLI::App* unpack = nullptr;
};

ArchiveCommands add_archive_command(CLI::App& app, ArchiveOptions& o) {
  CLI::App* cmd = app.add_subcommand("archive", "List, pack and unpack archive files.");
  cmd->require_subcommand(1);
  add_number(*cmd, "--key", o.key, {.min = 0, .max = 0xFF, .hex = true},
             "The directory key, a byte in hex (default 00), as velmo run --archive-key");
  ArchiveCommands c;
  c.list = cmd->add_subcommand("list", "Show an archive's members.");
  c.list->add_option("FILE", o.archive, "The archive file")->required();
  c.pack = cmd->add_subcommand("pack", "Make an archive of files, named by their file names.");
  c.pack->add_option("OUT", o.archive, "The archive file to write")->required();
  c.pack->add_option("FILES", o.files, "The members, in this order (at most 140)")->required();
  c.unpack = cmd->add_subcommand("unpack", "Write every member of an archive into a directory.");
  c.unpack->add_option("FILE", o.archive, "The archive file")->required();
  c.unpack->add_option("-d,--directory", o.directory, "Where the members go")->required();
  for (CLI::App* sub : {c.list, c.pack, c.unpack}) {
    add_number(*sub, "--key", o.key, {.min = 0, .max = 0xFF, .hex = true},
               "The directory key, a byte in hex (default 00)");
  }
  return c;
}

struct FontCommands {
  CLI::App* bake = nullptr;
  CLI::App* info = nullptr;
};

FontCommands add_font_command(CLI::App& app, FontOptions& o) {
  CLI::App* cmd = app.add_subcommand("font", "Bake bitmap fonts into a glyph file, and show one.");
  cmd->require_subcommand(1);
  FontCommands c;
  c.bake = cmd->add_subcommand(
      "bake", "Write the 16x16 and the 8x16 font of the font service into one glyph file.");
  c.bake->add_option("--font16", o.font16,
                     "16-dot JIS X 0208 font, BDF or PCF (default: as velmo run finds it)");
  c.bake->add_option("--font8", o.font8,
                     "8x16 JIS X 0201 font, BDF or PCF (default: as velmo run finds it)");
  c.bake->add_option("-o,--output", o.file, "The glyph file to write")->required();
  c.bake->footer("velmo run --glyphs FILE serves the font service from the file.");
  c.info = cmd->add_subcommand("info", "Show a glyph file's fonts, charsets and code ranges.");
  c.info->add_option("FILE", o.file, "The glyph file")->required();
  return c;
}

struct TextCommands {
  CLI::App* extract = nullptr;
  CLI::App* insert = nullptr;
  CLI::App* check = nullptr;
};

TextCommands add_text_command(CLI::App& app, TextOptions& o) {
  CLI::App* cmd =
      app.add_subcommand("text", "Take a game's texts out to a PO file, put translations back.");
  cmd->require_subcommand(1);
  TextCommands c;
  const std::string inputs_help =
      "Compiled scripts or archives (of an archive, the members named *.SCR)";
  c.extract = cmd->add_subcommand("extract", "Write every text of the scripts to a PO file.");
  c.extract->add_option("INPUTS", o.inputs, inputs_help)->required();
  c.extract->add_option("-o,--output", o.output, "The PO file to write")->required();
  c.insert = cmd->add_subcommand(
      "insert", "Write the scripts or archives again with the PO file's translations.");
  c.insert->add_option("PO", o.po, "The translated PO file")->required();
  c.insert->add_option("INPUTS", o.inputs, inputs_help)->required();
  c.insert
      ->add_option("-o,--output", o.output,
                   "The file to write; with several inputs, the folder they go into")
      ->required();
  for (CLI::App* sub : {c.extract, c.insert}) {
    add_number(*sub, "--key", o.key, {.min = 0, .max = 0xFF, .hex = true},
               "The archives' directory key, a byte in hex (default 00)");
  }
  c.check = cmd->add_subcommand("check", "Show what a translation must fix, with its PO lines.");
  c.check->add_option("PO", o.po, "The PO file")->required();
  c.check->add_option("--font16", o.font16,
                      "16-dot JIS X 0208 font, BDF or PCF (default: as velmo run finds it)");
  c.check->add_option("--font8", o.font8,
                      "8x16 JIS X 0201 font, BDF or PCF (default: as velmo run finds it)");
  c.check->footer(
      "Exit status: 0 nothing to fix; 1 something to fix, or a file could not be read.");
  cmd->footer("Translating a game is described in docs/translating.md.");
  return c;
}

struct MusicCommands {
  CLI::App* pack = nullptr;
  CLI::App* info = nullptr;
  CLI::App* render = nullptr;
};

MusicCommands add_music_command(CLI::App& app, MusicOptions& o) {
  CLI::App* cmd =
      app.add_subcommand("music", "Pack MIDI files into a song bank, show one, play a song of it.");
  cmd->require_subcommand(1);
  MusicCommands c;
  c.pack = cmd->add_subcommand("pack", "Make a song bank of Standard MIDI Files (format 0 or 1).");
  c.pack->add_option("SONGS", o.songs, "The MIDI files, song 0 first (at most 255)")->required();
  c.pack->add_option("-o,--output", o.bank, "The song bank to write")->required();
  c.pack->footer(
      "A marker \"loop\" or controller 111 marks the loop point. The bank must fit the 8 KiB "
      "music bank; a script loads it with LOAD_DATA (docs/formats.md).");
  c.info = cmd->add_subcommand("info", "Show a song bank's songs: length, events, channels, loop.");
  c.info->add_option("FILE", o.bank, "The song bank")->required();
  c.render = cmd->add_subcommand("render", "Play one song of a song bank into a WAV file.");
  c.render->add_option("FILE", o.bank, "The song bank")->required();
  c.render->add_option("SONG", o.song, "The song's number, from 0")->required();
  c.render->add_option("-o,--output", o.wav, "The WAV file to write (44100 Hz, 16-bit stereo)")
      ->required();
  c.render->add_option("--seconds", o.seconds,
                       "How long, up to 3600 (default: the song once, and 2 s for its last "
                       "notes; a loop plays round until then)");
  c.render->add_option(
      "--soundfont", o.soundfont,
      std::string("The General MIDI SoundFont (default ") + host::sound::default_soundfont + ")");
  return c;
}

// The command argv[1] names, when it names one. Only that command is declared then: declaring
// every command's options (their names, help and checks, each a few allocations) was a large
// part of the work of a headless start. Without one, all are, so that help lists them and a
// mistake is reported as before.
std::string_view named_command(int argc, char** argv) {
  static constexpr std::array<std::string_view, 9> commands = {
      "run", "asm", "disasm", "image", "save", "archive", "font", "text", "music"};
  if (argc < 2) return {};
  const std::string_view first = argv[1];
  for (const std::string_view c : commands) {
    if (c == first) return c;
  }
  return {};
}

bool parsed(const CLI::App* cmd) {
  return cmd != nullptr && cmd->parsed();
}

}  // namespace

int main_entry(int argc, char** argv) {
  CLI::App app{"velmo: runs and inspects 16-colour DOS/V adventure games.", "velmo"};
  app.set_version_flag("--version", VELMO_VERSION);
  app.require_subcommand(0, 1);
  app.footer("Run `velmo COMMAND --help` for the options of a command.");

  const std::string_view named = named_command(argc, argv);
  const auto declared = [named](std::string_view command) {
    return named.empty() || named == command;
  };
  RunOptions run;
  if (declared("run")) {
    // Of `run`'s options, those its words name, when every option word is one of them.
    std::optional<std::vector<std::string_view>> named_run_options;
    if (named == "run") {
      named_run_options = named_options(
          std::span<const char* const>(argv + 2, static_cast<size_t>(argc - 2)), run_option_names);
    }
    add_run_command(app, run, [&named_run_options](std::string_view name) {
      return !named_run_options ||
             std::ranges::find(*named_run_options, name) != named_run_options->end();
    });
  }
  AsmOptions asm_options;
  CLI::App* asm_cmd = declared("asm") ? add_asm_command(app, asm_options) : nullptr;
  DisasmOptions disasm_options;
  CLI::App* disasm_cmd = declared("disasm") ? add_disasm_command(app, disasm_options) : nullptr;
  ImageOptions image_options;
  const ImageCommands image =
      declared("image") ? add_image_command(app, image_options) : ImageCommands{};
  SaveOptions save_options;
  const SaveCommands save = declared("save") ? add_save_command(app, save_options) : SaveCommands{};
  ArchiveOptions archive_options;
  const ArchiveCommands archive =
      declared("archive") ? add_archive_command(app, archive_options) : ArchiveCommands{};
  FontOptions font_options;
  const FontCommands font = declared("font") ? add_font_command(app, font_options) : FontCommands{};
  TextOptions text_options;
  const TextCommands text = declared("text") ? add_text_command(app, text_options) : TextCommands{};
  MusicOptions music_options;
  const MusicCommands music =
      declared("music") ? add_music_command(app, music_options) : MusicCommands{};

  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForAllHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForVersion& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    // CLI11's own messages quote what was typed: shown escaped, like every message.
    std::cerr << "velmo: " << printable(e.what(), std::string::npos)
              << "\nRun with --help for more information.\n";
    return 2;
  }
  if (parsed(asm_cmd)) return run_asm(asm_options, std::cerr);
  if (parsed(disasm_cmd)) return run_disasm(disasm_options, std::cout, std::cerr);
  if (parsed(image.info)) return run_image_info(image_options, std::cout, std::cerr);
  if (parsed(image.decode)) return run_image_decode(image_options, std::cerr);
  if (parsed(image.encode)) return run_image_encode(image_options, std::cerr);
  if (parsed(save.show)) return run_save_show(save_options, std::cout, std::cerr);
  if (parsed(save.diff)) return run_save_diff(save_options, std::cout, std::cerr);
  if (parsed(archive.list)) return run_archive_list(archive_options, std::cout, std::cerr);
  if (parsed(archive.pack)) return run_archive_pack(archive_options, std::cerr);
  if (parsed(archive.unpack)) return run_archive_unpack(archive_options, std::cerr);
  if (parsed(font.bake)) return run_font_bake(font_options, std::cerr);
  if (parsed(font.info)) return run_font_info(font_options, std::cout, std::cerr);
  if (parsed(text.extract)) return run_text_extract(text_options, std::cerr);
  if (parsed(text.insert)) return run_text_insert(text_options, std::cerr);
  if (parsed(text.check)) return run_text_check(text_options, std::cout, std::cerr);
  if (parsed(music.pack)) return run_music_pack(music_options, std::cout, std::cerr);
  if (parsed(music.info)) return run_music_info(music_options, std::cout, std::cerr);
  if (parsed(music.render)) return run_music_render(music_options, std::cout, std::cerr);
  return run_game(run, std::cout, std::cerr);
}

}  // namespace velmo::app
