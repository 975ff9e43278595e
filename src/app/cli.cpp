#include "app/cli.h"

#include <CLI/CLI.hpp>
#include <iostream>

#include "app/run_command.h"
#include "app/script_commands.h"

namespace velmo::app {

int main_entry(int argc, char** argv) {
  CLI::App app{"velmo: runs and inspects 16-colour DOS/V adventure games.", "velmo"};
  app.set_version_flag("--version", VELMO_VERSION);
  app.require_subcommand(0, 1);
  app.footer(
      "With no command, or with `run` and no script, velmo plays the bundled demo game.\n"
      "Run `velmo COMMAND --help` for the options of a command.");

  RunOptions run;
  CLI::App* run_cmd = add_run_command(app, run);
  AsmOptions asm_options;
  CLI::App* asm_cmd = add_asm_command(app, asm_options);
  DisasmOptions disasm_options;
  CLI::App* disasm_cmd = add_disasm_command(app, disasm_options);

  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForAllHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForVersion& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    app.exit(e);
    return 2;
  }
  if (asm_cmd->parsed()) return run_asm(asm_options, std::cerr);
  if (disasm_cmd->parsed()) return run_disasm(disasm_options, std::cout, std::cerr);
  (void)run_cmd;
  return run_game(run, std::cout, std::cerr);
}

}  // namespace velmo::app
