// Shader programs for the kit's GL passes (the renderer and the window's scaling pass): compile a
// vertex and a fragment shader, bind the attributes to their locations, link.
#pragma once

// Private to platform/ (see letterbox.hpp for the rule).
#ifndef QUORVALE_PLATFORM_INTERNALS
#error "platform/detail/ is private to the kit: include platform/kit.hpp"
#endif

#include <initializer_list>
#include <string>

#include "platform/detail/gl_api.hpp"

namespace quorvale {

// A linked program with attributes[i] at location i, or 0 with `error` set to one line that begins
// with `what` (say "the window's shader") and ends with the driver's log.
GLuint BuildGlProgram(const GlApi& gl, const std::string& vertexSource, const std::string& fragmentSource,
                      std::initializer_list<const char*> attributes, const std::string& what, std::string& error);

}  // namespace quorvale
