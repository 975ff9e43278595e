#pragma once
// Between the passes: a label for each place that a constant gives the offset of, shown in the
// constant's place where the label's form gives its bytes; a note where the number stays.

#include <cstddef>

#include "tools/disasm/disasm_context.h"
#include "tools/disasm/disasm_survey.h"

namespace velmo::tools::disasm {

// Fills ctx.links' names, labels and notes from the constants the survey found; a place reached
// only by a number that must stay one joins s.fixed.
void give_labels(Context& ctx, Survey& s);

}  // namespace velmo::tools::disasm
