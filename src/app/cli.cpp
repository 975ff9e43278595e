#include "app/cli.h"

namespace velmo::app {

int main_entry(int, char**) { return 0; }

}  // namespace velmo::app
