#pragma once

namespace velmo::app {

// The whole command line: parses, runs the chosen command, returns the process exit status.
int main_entry(int argc, char** argv);

}  // namespace velmo::app
