/*
 * Builds a linked GL program from a vertex and a fragment source. Both shaders are compiled and
 * attached, the attribute names are bound to locations, and only then is the program linked. A
 * failed compile or link returns 0 with the driver's log in the error, after deleting the objects
 * made so far.
 */
#include "platform/detail/gl_program.hpp"

namespace quorvale {
namespace {

// A shader's or a program's log from the driver, as one line: line breaks become spaces.
template <typename GetLog>
std::string DriverLog(GetLog getLog, GLuint id) {
    char log[1024] = {};
    // The length leaves out the last byte of a zeroed buffer, so the text always ends in a zero.
    getLog(id, sizeof log - 1, nullptr, log);
    std::string line(log);
    for (char& c : line) {
        if (c == '\n' || c == '\r') c = ' ';
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    return line;
}

GLuint Compile(const GlApi& gl, GLenum type, const std::string& source, const std::string& what, std::string& error) {
    const GLuint shader = gl.CreateShader(type);
    const char* text = source.c_str();
    gl.ShaderSource(shader, 1, &text, nullptr);
    gl.CompileShader(shader);
    GLint ok = 0;
    gl.GetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok != 0) return shader;
    error = what + " does not compile: " + DriverLog(gl.GetShaderInfoLog, shader);
    gl.DeleteShader(shader);
    return 0;
}

}  // namespace

GLuint BuildGlProgram(const GlApi& gl, const std::string& vertexSource, const std::string& fragmentSource,
                      std::initializer_list<const char*> attributes, const std::string& what, std::string& error) {
    const GLuint vs = Compile(gl, GL_VERTEX_SHADER, vertexSource, what, error);
    if (vs == 0) return 0;
    const GLuint fs = Compile(gl, GL_FRAGMENT_SHADER, fragmentSource, what, error);
    if (fs == 0) {
        gl.DeleteShader(vs);
        return 0;
    }
    const GLuint program = gl.CreateProgram();
    gl.AttachShader(program, vs);
    gl.AttachShader(program, fs);
    GLuint location = 0;
    // Locations follow list order: the first name gets 0, the second 1. A binding takes effect at
    // the next link, so this must come before it.
    for (const char* attribute : attributes) gl.BindAttribLocation(program, location++, attribute);
    gl.LinkProgram(program);
    // While attached, a shader is only marked for deletion; GL frees it along with the program.
    gl.DeleteShader(vs);
    gl.DeleteShader(fs);
    GLint linked = 0;
    gl.GetProgramiv(program, GL_LINK_STATUS, &linked);
    if (linked != 0) return program;
    error = what + " program does not link: " + DriverLog(gl.GetProgramInfoLog, program);
    gl.DeleteProgram(program);
    return 0;
}

}  // namespace quorvale
