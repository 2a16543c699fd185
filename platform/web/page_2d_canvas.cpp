#include "platform/web/page_2d_canvas.hpp"

#include <emscripten/emscripten.h>

namespace quorvale {
namespace {

// What ProbePageWebGl answers, as 0, 1 or 2: the renderer string asked of WEBGL_debug_renderer_info
// where the browser gives it (the masked one says only "WebKit WebGL"), else of RENDERER.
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

// The frame's bytes are RGBA in memory (words with R in the low byte on little-endian WebAssembly,
// alpha 255): ImageData over the heap, copied by putImageData only. Shown one to one it goes
// straight into the canvas; otherwise into a canvas of the frame's size, drawn scaled from there by
// the browser: by nearest pixels at whole scales (every frame pixel an exact block) and at 2 x and
// more (blocks a pixel wider or narrower, the text still sharp), smoothed between and below 1 x.
// Measured on a 2560 x 1808 canvas (load 55 on the shared machine): 49 game frames a second so,
// 35 with the sharp-bilinear look of the GL pass (nearest to the whole scale below in a canvas of
// its own, then smoothed the rest of the way), 40 smoothed all the way; GL gave 42.
EM_JS(int, PagePutFrame, (const void* pixels, int width, int height, int x, int y, int shownWidth, int shownHeight,
                          int whole), {
    const canvas = Module['canvas'];
    let page = Module['page2d'];
    if (!page) {
        const context = canvas.getContext('2d', { alpha: false });
        if (!context) return 0;
        page = Module['page2d'] = { context: context, frame: null };
    }
    const context = page.context;
    const image = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, pixels, width * height * 4), width, height);
    if (x === 0 && y === 0 && shownWidth === width && shownHeight === height && canvas.width === width &&
        canvas.height === height) {
        context.putImageData(image, 0, 0);
        return 1;
    }
    if (!page.frame || page.frame.width !== width || page.frame.height !== height) {
        page.frame = document.createElement('canvas');
        page.frame.width = width;
        page.frame.height = height;
        page.frame.context = page.frame.getContext('2d', { alpha: false });
    }
    page.frame.context.putImageData(image, 0, 0);
    context.fillStyle = '#000';
    if (x > 0) {
        context.fillRect(0, 0, x, canvas.height);
        context.fillRect(x + shownWidth, 0, canvas.width - x - shownWidth, canvas.height);
    }
    if (y > 0) {
        context.fillRect(0, 0, canvas.width, y);
        context.fillRect(0, y + shownHeight, canvas.width, canvas.height - y - shownHeight);
    }
    const scale = shownWidth / width;
    context.imageSmoothingEnabled = !whole && scale < 2;
    context.imageSmoothingQuality = scale < 1 ? 'medium' : 'low';
    context.drawImage(page.frame, 0, 0, width, height, x, y, shownWidth, shownHeight);
    return 1;
});

}  // namespace

PageWebGl ProbePageWebGl() {
    static const int kind = PageWebGlKind();
    return kind == 0 ? PageWebGl::Missing : kind == 1 ? PageWebGl::Software : PageWebGl::Hardware;
}

bool ShowFrameOn2dCanvas(const std::uint32_t* frame, const Letterbox& box) {
    return PagePutFrame(frame, box.frameWidth, box.frameHeight, box.x, box.y, box.width, box.height,
                        box.whole ? 1 : 0) != 0;
}

}  // namespace quorvale
