/*
 * Fills the table of OpenGL function pointers through the caller's lookup, stopping at the first
 * name that is not found, so the entries after it keep what they held.
 */
#include "platform/detail/gl_api.hpp"

namespace quorvale {

bool GlApi::Load(void* (*getProc)(const char*), std::string& error) {
#define QUORVALE_GL_LOAD(type, name)                              \
    name = reinterpret_cast<decltype(name)>(getProc("gl" #name)); \
    if (name == nullptr) {                                        \
        error = "OpenGL function gl" #name " is missing";         \
        return false;                                             \
    }
    QUORVALE_GL_FUNCTIONS(QUORVALE_GL_LOAD)
#undef QUORVALE_GL_LOAD
    return true;
}

}  // namespace quorvale
