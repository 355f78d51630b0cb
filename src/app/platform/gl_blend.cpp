/*
 * Sets premultiplied-alpha blending from inside an ImGui draw list.
 */
#include "app/platform/gl_blend.h"

#include <GL/gl.h>

namespace kw {

void premultiplied_blend_callback(const ImDrawList*, const ImDrawCmd*) {
  glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
}

}  // namespace kw
