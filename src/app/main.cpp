/*
 * Hands the arguments to main_entry unchanged and returns its exit status.
 */
#include "app/cli.h"

int main(int argc, char** argv) {
  return velmo::app::main_entry(argc, argv);
}
