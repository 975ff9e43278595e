#include "engine/text/glyphs.h"

namespace velmo::engine {

// Characters take their place in the text flow; their patterns are not drawn yet.
void draw_narrow_glyph(Engine&, uint8_t, uint16_t) {}
void draw_wide_glyph(Engine&, uint16_t, uint8_t, uint16_t) {}

}  // namespace velmo::engine
