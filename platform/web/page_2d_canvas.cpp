#include "platform/web/page_2d_canvas.hpp"

#include <emscripten/emscripten.h>

namespace quorvale {
namespace {

// What ProbePageWebGl answers, as 0, 1 or 2: the renderer string asked of WEBGL_debug_renderer_info
// where the browser gives it (the masked one says only "WebKit WebGL"), else of RENDERER.
// clang-format off
EM_JS(int, PageWebGlKind, (), {
    const probe = document.createElement('canvas');
    const gl = probe.getContext('webgl2');
    if (!gl) return 0;
    const unmasked = gl.getExtension('WEBGL_debug_renderer_info');
    const name = String(gl.getParameter(unmasked ? unmasked.UNMASKED_RENDERER_WEBGL : gl.RENDERER) || "");
    // The probe's context is given back at once: browsers hold only a few at a time.
    const lose = gl.getExtension('WEBGL_lose_context');
    if (lose) lose.loseContext();
    return /SwiftShader|llvmpipe|softpipe/i.test(name) ? 1 : 2;
});
// clang-format on

// Rows [top, top + rows) of the canvas, `width` pixel words each: RGBA in memory (R in the low byte
// on little-endian WebAssembly, alpha 255), so ImageData over the heap, copied by putImageData
// only; the rows above and below them black.
// clang-format off
EM_JS(int, PagePutRows, (const void* pixels, int width, int rows, int top), {
    const canvas = Module['canvas'];
    const context = Module['page2d'] || (Module['page2d'] = canvas.getContext('2d', { alpha: false }));
    if (!context) return 0;
    context.putImageData(new ImageData(new Uint8ClampedArray(HEAPU8.buffer, pixels, width * rows * 4), width, rows), 0, top);
    context.fillStyle = '#000';
    if (top > 0) context.fillRect(0, 0, canvas.width, top);
    if (top + rows < canvas.height) context.fillRect(0, top + rows, canvas.width, canvas.height - top - rows);
    return 1;
});
// clang-format on

}  // namespace

PageWebGl ProbePageWebGl() {
    static const int kind = PageWebGlKind();
    return kind == 0 ? PageWebGl::Missing : kind == 1 ? PageWebGl::Software : PageWebGl::Hardware;
}

bool ShowRowsOn2dCanvas(const std::uint32_t* rows, int32_t width, int32_t count, int32_t top) {
    return PagePutRows(rows, width, count, top) != 0;
}

}  // namespace quorvale
