// The kit's operations (kit.hpp, run_options.hpp, recorder.hpp) over one global kit state: the
// draw state, the input state and its source, the clock and pacer, and the surface.
//
// Input timing: the events of frame F (F = FramesPresented()) are applied, in order, at the first
// input query of frame F (KeyPressed, KeyHeld, MouseClicked, MouseHeld, MouseXPos, MouseYPos) or,
// if the frame asks nothing, at its Flip. Scripted events apply when their frame comes; live
// window events collected during frame F apply in frame F + 1. CloseRequested applies no scripted
// event, so a "close" of frame F lets frame F finish and ends the loop before frame F + 1; a live
// close collected during frame F likewise ends the loop before frame F + 1 (it counts as frame F's).
// A scripted run still takes Esc and the close button from its window. With
// recordInput every applied event is kept with the frame that applied it, so replaying
// RecordedInput() reproduces the run's input exactly.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <new>
#include <tuple>

#include "output/whole_file.hpp"
#include "platform/detail/clock.hpp"
#include "platform/detail/display_pacing.hpp"
#include "platform/detail/draw_state.hpp"
#include "platform/detail/font.hpp"
#include "platform/detail/image_store.hpp"
#include "platform/detail/input.hpp"
#include "platform/detail/letterbox.hpp"
#include "platform/detail/pacing.hpp"
#include "platform/detail/recording_surface.hpp"
#include "platform/detail/resources.hpp"
#include "platform/detail/surface_sdl.hpp"
#include "platform/kit.hpp"
#include "platform/picture.hpp"
#include "platform/recorder.hpp"
#include "platform/run_options.hpp"
#include "platform/stop_signals.hpp"

namespace quorvale {
namespace {

struct KitState {
    RunOptions options;
    std::string title = "Quorvale";
    std::string icon;  // a picture resource, or empty
    DrawState draw;
    InputState input;
    Clock clock;
    FramePacer pacer;
    DisplayPacer display;  // with vsync: how many refreshes each frame is shown for
    int32_t hertz = 0;
    int32_t width = 0, height = 0;
    int32_t frames = 0;
    int32_t presents = 0;  // pictures handed to the display
    bool hidden = false;   // minimised or hidden: nothing is drawn, a live window waits for events
    bool focused = true;
    double presentMs = 0.0;            // the last Flip's present, without its pacing wait
    int32_t syncedFrame = -1;          // the frame whose input has been applied
    std::size_t scriptCursor = 0;      // next script event to apply
    std::vector<ScriptEvent> pending;  // live events not yet applied
    std::vector<ScriptEvent> recorded;
    std::vector<ScriptEvent> setAside;  // a scripted run's window key and focus events, until taken
    bool fastForward = false;           // frames neither presented nor paced
    Picture closedFrame;                // the last presented frame of a window that has been closed
    bool stopTaken = false;             // a stop signal's close has been handed on
    Picture closedWindow;               // and the whole window around it (keepWindow)
    std::string renderer;               // what draws the open (or the last) window's frames
    std::string error;
    std::unique_ptr<Surface> surface;  // last: released first

    ~KitState() { surface.reset(); }
};

KitState& Kit() {
    static KitState kit;
    return kit;
}

void ResetForOpening(KitState& k, int32_t width, int32_t height, int32_t hertz) {
    k.draw.Reset();
    k.input.Reset();
    k.width = width;
    k.height = height;
    k.hertz = hertz;
    k.frames = 0;
    k.presents = 0;
    k.hidden = false;
    k.focused = true;
    k.syncedFrame = -1;
    k.scriptCursor = 0;
    k.pending.clear();
    k.recorded.clear();
    k.closedFrame = Picture{};
    k.closedWindow = Picture{};
    k.pacer.Start(hertz, k.clock.Now());
    k.display.Start(k.surface ? k.surface->UseVsync() : 0, hertz, k.clock.Now());
}

// The frame pixel under a pointer position in window points, through the window's letterbox.
ScriptEvent InFrame(const KitState& k, ScriptEvent event) {
    WindowGeometry geometry{k.width, k.height, k.width, k.height};
    if (k.surface) geometry = k.surface->Geometry();
    Letterbox::Fit(k.width, k.height, geometry).ToFrame(event.a, event.b, event.a, event.b);
    return event;
}

// Focus and visibility events that change nothing (a window shown while shown) are dropped, so
// that recordings carry only real changes.
bool ChangesNothing(const KitState& k, const ScriptEvent& event) {
    switch (event.kind) {
        case ScriptEvent::Kind::FocusLost: return !k.focused;
        case ScriptEvent::Kind::FocusGained: return k.focused;
        case ScriptEvent::Kind::Hidden: return k.hidden;
        case ScriptEvent::Kind::Shown: return !k.hidden;
        default: return false;
    }
}

// What the window itself does with an event: resizes, full screen, focus and visibility.
void ApplyToWindow(KitState& k, const ScriptEvent& event) {
    switch (event.kind) {
        case ScriptEvent::Kind::WindowSize:
            if (k.surface) k.surface->SetWindowSize(event.a, event.b);
            return;
        case ScriptEvent::Kind::KeyDown:
            // F11 and Alt+Enter toggle full screen (the keys still reach the game, which ignores them).
            if (k.surface && (event.a == KeyCode(Key::F11) ||
                              (event.a == KeyCode(Key::Enter) && k.input.KeyDown(KeyCode(Key::Alt))))) {
                k.surface->SetFullscreen(!k.surface->Fullscreen());
            }
            return;
        case ScriptEvent::Kind::FocusLost: k.focused = false; return;
        case ScriptEvent::Kind::FocusGained: k.focused = true; return;
        case ScriptEvent::Kind::Hidden: k.hidden = true; return;
        case ScriptEvent::Kind::Shown:
            // Resumes without a jump: the time spent hidden is not made up.
            k.hidden = false;
            k.pacer.Start(k.hertz, k.clock.Now());
            k.display.Start(
                k.display.displayHertz > 0 ? static_cast<int32_t>(k.display.displayHertz) : 0, k.hertz, k.clock.Now());
            return;
        default: return;
    }
}

void ApplyEvent(KitState& k, ScriptEvent event) {
    if (ChangesNothing(k, event)) return;
    event.frame = k.frames;
    ApplyToWindow(k, event);
    k.input.Apply(event.kind == ScriptEvent::Kind::MouseMove ? InFrame(k, event) : event);
    if (k.options.recordInput) k.recorded.push_back(event);
}

// The window's own events that reach a scripted run: those a person quits it with, Esc and the
// close button (whether and when they end the run is the frame's to say).
bool ReachesAScriptedRun(const ScriptEvent& e) {
    const bool escKey =
        (e.kind == ScriptEvent::Kind::KeyDown || e.kind == ScriptEvent::Kind::KeyUp) && e.a == KeyCode(Key::Esc);
    return e.kind == ScriptEvent::Kind::Close || escKey;
}

// The window's key and focus events that a scripted run keeps from the game, for whoever reads
// them (a replay's timeline). Only the newest are kept: a scripted run that is no replay (or the
// page's, whose timeline is the page's own) never takes them.
constexpr std::size_t kMostSetAside = 1024;

void SetAsideWindowEvents(KitState& k, std::size_t from) {
    for (std::size_t i = from; i < k.pending.size(); ++i) {
        switch (k.pending[i].kind) {
            case ScriptEvent::Kind::KeyDown:
            case ScriptEvent::Kind::KeyUp:
            case ScriptEvent::Kind::FocusLost:
            case ScriptEvent::Kind::FocusGained: k.setAside.push_back(k.pending[i]); break;
            default: break;
        }
    }
    if (k.setAside.size() > kMostSetAside) {
        k.setAside.erase(k.setAside.begin(), k.setAside.end() - static_cast<std::ptrdiff_t>(kMostSetAside));
    }
}

void CollectWindowEvents(KitState& k) {
    if (!k.surface) return;
    const std::size_t before = k.pending.size();
    k.surface->PollEvents(k.pending);
    // A stop signal closes the window, once.
    if (StopRequested() && !k.stopTaken) {
        k.stopTaken = true;
        ScriptEvent close;
        close.kind = ScriptEvent::Kind::Close;
        k.pending.push_back(close);
    }
    if (!k.options.script.empty()) {
        SetAsideWindowEvents(k, before);
        // A scripted run takes its input from the script, but a person can always quit its window.
        k.pending.erase(std::remove_if(k.pending.begin() + static_cast<std::ptrdiff_t>(before),
                                       k.pending.end(),
                                       [](const ScriptEvent& e) { return !ReachesAScriptedRun(e); }),
                        k.pending.end());
    }
}

// A close request that came with the last Flip's window events ends the loop before another frame
// starts. It is recorded as the presented frame's, where a replayed close ends the run the same way.
bool TakeLiveCloseRequest(KitState& k) {
    const auto close = std::find_if(
        k.pending.begin(), k.pending.end(), [](const ScriptEvent& e) { return e.kind == ScriptEvent::Kind::Close; });
    if (close == k.pending.end()) return false;
    ScriptEvent event = *close;
    k.pending.erase(close);
    event.frame = std::max(0, k.frames - 1);
    if (k.options.recordInput) k.recorded.push_back(event);
    return true;
}

// Applies the input of the current frame (once per frame).
void SyncInput(KitState& k) {
    if (k.syncedFrame == k.frames) return;
    k.syncedFrame = k.frames;
    const auto& script = k.options.script;
    while (k.scriptCursor < script.size() && script[k.scriptCursor].frame <= k.frames) {
        ApplyEvent(k, script[k.scriptCursor++]);
    }
    for (const ScriptEvent& e : k.pending) ApplyEvent(k, e);
    k.pending.clear();
}

InputState& Input() {
    KitState& k = Kit();
    SyncInput(k);
    return k.input;
}

// A frame worked out unseen (seeking in a replay) draws nothing: it is never shown.
void Submit(DrawnPrimitive& p) {
    KitState& k = Kit();
    if (!k.surface || k.fastForward) return;
    p.red = k.draw.red;
    p.green = k.draw.green;
    p.blue = k.draw.blue;
    p.alpha = k.draw.alpha;
    p.blend = k.draw.blend;
    p.lineWidth = k.draw.lineWidth;
    k.surface->Submit(p);
}

ScreenPoint Place(float anchorX, float anchorY, float x, float y) {
    const Transform& t = Kit().draw.transform;
    return ScreenPoint{anchorX + t.X(x, y), anchorY + t.Y(x, y)};
}

// The four corners of the box (x0, y0)..(x1, y1) relative to the anchor, transformed.
void Box(DrawnPrimitive& p, float ax, float ay, float x0, float y0, float x1, float y1) {
    p.corners[0] = Place(ax, ay, x0, y0);
    p.corners[1] = Place(ax, ay, x1, y0);
    p.corners[2] = Place(ax, ay, x1, y1);
    p.corners[3] = Place(ax, ay, x0, y1);
}

// A new image of the stored cells `id`, with handles as the draw state says.
ImageRef ImageOf(int32_t id, int32_t cellWidth, int32_t cellHeight, int32_t count) {
    auto image = std::make_shared<TImage>();
    image->width = cellWidth;
    image->height = cellHeight;
    image->frameCount = count;
    image->id = id;
    if (Kit().draw.autoCentreHandles) {
        image->handle_x = static_cast<float>(cellWidth) * 0.5f;
        image->handle_y = static_cast<float>(cellHeight) * 0.5f;
    }
    return image;
}

// Cells cut from a resource's bytes, known by the bytes' content and the cutting. Loading the same
// cells again (a restarted game loads its tile sets again) reuses their atlas entry, so the atlas
// does not grow with every load.
using CellsKey = std::tuple<std::uint64_t, std::size_t, int32_t, int32_t, int32_t, int32_t>;

std::uint64_t ContentHash(const ResourceBytes& bytes) {
    std::uint64_t hash = 14695981039346656037ull;  // FNV-1a
    for (std::size_t i = 0; i < bytes.size; ++i) hash = (hash ^ bytes.data[i]) * 1099511628211ull;
    return hash;
}

// Cells cut from picture bytes; cell size 0 stands for the whole picture. Null when the bytes are
// missing, unreadable or hold too few cells.
ImageRef LoadCellsFromBytes(const ResourceBytes& bytes, int32_t cellWidth, int32_t cellHeight, int32_t first,
                            int32_t count) {
    static std::map<CellsKey, int32_t> loaded;
    if (!bytes.found) return nullptr;
    const CellsKey key{ContentHash(bytes), bytes.size, cellWidth, cellHeight, first, count};
    if (const auto it = loaded.find(key); it != loaded.end()) {
        const StoredImage* stored = Images().Find(it->second);
        return ImageOf(it->second, stored->width, stored->height, count);
    }
    const Picture picture = DecodePng(bytes.data, bytes.size);
    if (picture.empty()) return nullptr;
    const int32_t width = cellWidth > 0 ? cellWidth : picture.width;
    const int32_t height = cellHeight > 0 ? cellHeight : picture.height;
    const int32_t id = Images().AddCells(picture, width, height, first, count);
    if (id < 0) return nullptr;
    loaded.emplace(key, id);
    return ImageOf(id, width, height, count);
}

ImageRef LoadCells(const std::string& name, int32_t cellWidth, int32_t cellHeight, int32_t first, int32_t count) {
    std::string plain;
    if (!StripResourcePrefix(name, plain)) return nullptr;
    return LoadCellsFromBytes(FindResource(plain), cellWidth, cellHeight, first, count);
}

Picture LoadResourcePicture(const std::string& name) {
    std::string plain;
    if (!StripResourcePrefix(name, plain)) return Picture{};
    return DecodeResource(plain);
}

}  // namespace

// --- Window -----------------------------------------------------------------------------------

void ApplicationTitle(const std::string& title) { Kit().title = title; }
void ApplicationIcon(const std::string& resourceName) { Kit().icon = resourceName; }

int32_t OpenGraphicsWindow(int32_t width, int32_t height, int32_t depth, int32_t hertz) {
    KitState& k = Kit();
    CloseGraphicsWindow();
    k.error.clear();
    WindowRequest request;
    request.title = k.title;
    if (!k.icon.empty()) request.icon = LoadResourcePicture(k.icon);
    request.frameWidth = width;
    request.frameHeight = height;
    request.windowWidth = k.options.windowWidth;
    request.windowHeight = k.options.windowHeight;
    request.windowFitsDisplay = k.options.windowFitsDisplay;
    request.fullscreen = k.options.fullscreen || depth != 0;
    request.headless = k.options.headless;
    request.keepFrames = k.options.keepFrames;
    request.plainDrawing = k.options.plainDrawing;
    request.keepWindow = k.options.keepWindow;
    request.pixelRatio = k.options.pixelRatio;
    request.refreshHertz = k.options.refreshHertz;
    request.renderer = k.options.renderer;
    request.cpuBands = k.options.cpuBands;
    k.surface = OpenWindowSurface(request, k.error);
    if (!k.surface) {
        ResetForOpening(k, 0, 0, hertz);
        return 0;
    }
    k.renderer = k.surface->RendererName();
    ResetForOpening(k, width, height, hertz);
    return 1;
}

void CloseGraphicsWindow() {
    KitState& k = Kit();
    if (!k.surface) return;
    Picture last;
    std::string ignored;
    if (k.frames > 0 && k.surface->ReadFrame(last, ignored)) k.closedFrame = std::move(last);
    if (k.frames > 0 && k.options.keepWindow && k.surface->ReadWindow(last, ignored)) k.closedWindow = std::move(last);
    k.surface.reset();
    k.width = 0;
    k.height = 0;
}

int32_t WindowWidth() { return Kit().width; }
int32_t WindowHeight() { return Kit().height; }

int32_t CloseRequested() {
    KitState& k = Kit();
    if (TakeLiveCloseRequest(k)) return 1;
    return k.input.TakeCloseRequest();
}

void Cls() {
    KitState& k = Kit();
    if (k.surface) k.surface->BeginFrame(k.draw.clearRed, k.draw.clearGreen, k.draw.clearBlue);
}

namespace {

// Shows the frame for as many display refreshes as it is due (vsync), then sleeps only if the
// display ran ahead of the game's own pace (a swap that did not wait), so the game never runs
// faster than its rate. A simulated display advances the virtual clock by each refresh.
// Shows the frame drawn since Cls, timing the present alone (the profile's figure).
void PresentNewFrame(KitState& k) {
    const auto start = std::chrono::steady_clock::now();
    k.surface->Present();
    k.presentMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void PresentWithVsync(KitState& k) {
    const int32_t refreshes = k.display.NextFrame();
    for (int32_t i = 0; i < refreshes; ++i) {
        if (i == 0) {
            PresentNewFrame(k);
        } else {
            k.surface->PresentAgain();
        }
        ++k.presents;
        if (k.clock.IsVirtual()) k.clock.Advance(k.display.RefreshMillis(k.display.refreshes - refreshes + i + 1));
    }
    k.clock.Sleep(k.display.WaitAfterFrame(k.clock.Now()));
}

bool EndsTheWait(const std::vector<ScriptEvent>& events) {
    return std::any_of(events.begin(), events.end(), [](const ScriptEvent& e) {
        return e.kind == ScriptEvent::Kind::Shown || e.kind == ScriptEvent::Kind::Close;
    });
}

}  // namespace

void Flip(int32_t sync) {
    KitState& k = Kit();
    if (!k.surface) return;
    SyncInput(k);  // a frame that read no input still takes its events
    if (k.hidden) {
        // Nothing is shown while hidden. A live window sleeps until it is shown again or closed;
        // a scripted run is driven by its script and goes on, drawing nothing.
        ++k.frames;
        CollectWindowEvents(k);
        if (k.options.script.empty() && !k.options.headless) {
            while (!EndsTheWait(k.pending)) k.surface->WaitEvents(k.pending, 500);
        }
        return;
    }
    if (k.fastForward) {
        // Seeking in a replay: the frame is worked out but neither shown nor waited for.
    } else if (sync == -1 && k.display.Active()) {
        PresentWithVsync(k);
    } else {
        if (sync == -1) k.clock.Sleep(k.pacer.NextFrame(k.clock.Now()));
        PresentNewFrame(k);
        ++k.presents;
    }
    ++k.frames;
    CollectWindowEvents(k);
}

void FlipHeld() {
    KitState& k = Kit();
    if (!k.surface || k.hidden) {
        CollectWindowEvents(k);
        return;
    }
    k.clock.Sleep(k.pacer.NextFrame(k.clock.Now()));
    PresentNewFrame(k);
    ++k.presents;
    CollectWindowEvents(k);
}

// --- Draw state -------------------------------------------------------------------------------

void SetColor(int32_t red, int32_t green, int32_t blue) { Kit().draw.SetColor(red, green, blue); }
void SetAlpha(float alpha) { Kit().draw.SetAlpha(alpha); }
void SetBlend(int32_t mode) { Kit().draw.SetBlend(mode); }
void SetLineWidth(float width) { Kit().draw.SetLineWidth(width); }
void SetDrawRotation(float degrees) { Kit().draw.SetRotation(degrees); }
void SetDrawScale(float sx, float sy) { Kit().draw.SetScale(sx, sy); }
void GetDrawScale(float& sx, float& sy) {
    sx = Kit().draw.scaleX;
    sy = Kit().draw.scaleY;
}
void SetDrawOrigin(float x, float y) {
    Kit().draw.originX = x;
    Kit().draw.originY = y;
}
void GetColor(int32_t& red, int32_t& green, int32_t& blue) {
    red = Kit().draw.red;
    green = Kit().draw.green;
    blue = Kit().draw.blue;
}
float GetAlpha() { return Kit().draw.alpha; }
int32_t GetBlend() { return Kit().draw.blend; }
float GetLineWidth() { return Kit().draw.lineWidth; }
void GetViewport(int32_t& x, int32_t& y, int32_t& width, int32_t& height) {
    x = 0;
    y = 0;
    width = Kit().width;
    height = Kit().height;
}

// --- Drawing ----------------------------------------------------------------------------------

void DrawImageFrame(const TImage& image, float x, float y, int32_t frame) {
    const StoredImage* stored = Images().Find(image.id);
    if (stored == nullptr || frame < 0 || static_cast<std::size_t>(frame) >= stored->frames.size()) return;
    const DrawState& d = Kit().draw;
    DrawnPrimitive p;
    p.kind = DrawnPrimitive::Kind::Image;
    const float x0 = -image.handle_x, y0 = -image.handle_y;
    Box(p,
        x + d.originX,
        y + d.originY,
        x0,
        y0,
        x0 + static_cast<float>(stored->width),
        y0 + static_cast<float>(stored->height));
    p.imageId = image.id;
    p.frame = frame;
    Submit(p);
}

void DrawLine(float x1, float y1, float x2, float y2, int32_t drawLastPixel) {
    const DrawState& d = Kit().draw;
    DrawnPrimitive p;
    p.kind = DrawnPrimitive::Kind::Line;
    const float ax = x1 + d.originX, ay = y1 + d.originY;
    p.corners[0] = ScreenPoint{ax, ay};
    p.corners[1] = Place(ax, ay, x2 - x1, y2 - y1);
    p.corners[2] = p.corners[1];
    p.corners[3] = p.corners[0];
    p.frame = drawLastPixel != 0 ? 1 : 0;
    Submit(p);
}

void DrawOval(float x, float y, float width, float height) {
    const DrawState& d = Kit().draw;
    DrawnPrimitive p;
    p.kind = DrawnPrimitive::Kind::Oval;
    Box(p, x + d.originX, y + d.originY, 0.0f, 0.0f, width, height);
    Submit(p);
}

void DrawTriangle(float x1, float y1, float x2, float y2, float x3, float y3) {
    const DrawState& d = Kit().draw;
    DrawnPrimitive p;
    p.kind = DrawnPrimitive::Kind::Triangle;
    const float ax = x1 + d.originX, ay = y1 + d.originY;
    p.corners[0] = ScreenPoint{ax, ay};
    p.corners[1] = Place(ax, ay, x2 - x1, y2 - y1);
    p.corners[2] = Place(ax, ay, x3 - x1, y3 - y1);
    p.corners[3] = p.corners[2];
    Submit(p);
}

void DrawString(const std::string& text, float x, float y) {
    const DrawState& d = Kit().draw;
    const float ax = x + d.originX, ay = y + d.originY;
    DrawnPrimitive p;
    p.kind = DrawnPrimitive::Kind::Glyph;
    float pen = 0.0f;
    for (const char ch : text) {
        const int32_t code = static_cast<unsigned char>(ch);
        if (code < kFontFirstCode || code > kFontLastCode) continue;  // skipped, no advance
        Box(p, ax, ay, pen, 0.0f, pen + static_cast<float>(kFontCellWidth), static_cast<float>(kFontCellHeight));
        p.frame = code;
        Submit(p);
        pen += static_cast<float>(kFontAdvance);
    }
}

// --- Images -----------------------------------------------------------------------------------

void SetAutoCentreHandles(int32_t on) { Kit().draw.autoCentreHandles = on != 0; }

void SetImageHandlePoint(TImage& image, float x, float y) {
    image.handle_x = x;
    image.handle_y = y;
}

ImageRef LoadImageResource(const std::string& name) { return LoadCells(name, 0, 0, 0, 1); }

ImageRef LoadImageCells(const std::string& name, int32_t cellWidth, int32_t cellHeight, int32_t first, int32_t count) {
    if (cellWidth <= 0 || cellHeight <= 0) return nullptr;
    return LoadCells(name, cellWidth, cellHeight, first, count);
}

ImageRef LoadImageCellsFromPng(const std::uint8_t* png, std::size_t size, int32_t cellWidth, int32_t cellHeight,
                               int32_t first, int32_t count) {
    if (cellWidth <= 0 || cellHeight <= 0 || png == nullptr) return nullptr;
    return LoadCellsFromBytes(ResourceBytes{png, size, true}, cellWidth, cellHeight, first, count);
}

std::optional<std::span<const std::uint8_t>> BuiltInResource(const std::string& name) {
    const ResourceBytes bytes = FindResource(name);
    if (!bytes.found) return std::nullopt;
    return std::span<const std::uint8_t>(bytes.data, bytes.size);
}

// --- Time -------------------------------------------------------------------------------------

int32_t MillisecondClock() { return Kit().clock.Now(); }
void SleepMillis(int32_t milliseconds) { Kit().clock.Sleep(milliseconds); }

// --- Input ------------------------------------------------------------------------------------

int32_t KeyPressed(int32_t key) { return Input().TakeKeyPresses(key); }
int32_t KeyHeld(int32_t key) { return Input().KeyDown(key) ? 1 : 0; }
int32_t KeyPressedInChord(int32_t key, int32_t chord) { return Input().TakeChordPresses(key, chord); }
int32_t MouseClicked(int32_t button) { return Input().TakeClicks(button); }
int32_t MouseHeld(int32_t button) { return Input().ButtonDown(button) ? 1 : 0; }
int32_t MouseXPos() { return Input().MouseX(); }
int32_t MouseYPos() { return Input().MouseY(); }
int32_t PadAxis(int32_t axis) { return Input().PadAxisValue(axis); }
int32_t PadButtonHeld(int32_t button) { return Input().PadButtonDown(button) ? 1 : 0; }
int32_t PadButtonPressed(int32_t button) { return Input().TakePadPresses(button); }
int32_t PadInUse() { return Input().PadInUse() ? 1 : 0; }

// --- Running (run_options.hpp) ----------------------------------------------------------------

void ConfigureKit(const RunOptions& options) {
    KitState& k = Kit();
    k.options = options;
    if (options.headless) {
        k.clock.UseVirtual(0);
    } else {
        k.clock.UseReal();
    }
    k.scriptCursor = 0;
    k.syncedFrame = -1;
    k.pending.clear();
    k.recorded.clear();
}

const std::vector<ScriptEvent>& RecordedInput() { return Kit().recorded; }

std::vector<ScriptEvent> TakeSetAsideWindowEvents() {
    std::vector<ScriptEvent> events;
    events.swap(Kit().setAside);
    return events;
}

void RewindScript() {
    KitState& k = Kit();
    k.input.Reset();
    k.frames = 0;
    k.syncedFrame = -1;
    k.scriptCursor = 0;
    k.recorded.clear();
    k.pending.erase(
        std::remove_if(
            k.pending.begin(), k.pending.end(), [](const ScriptEvent& e) { return !ReachesAScriptedRun(e); }),
        k.pending.end());
}

void FastForward(bool on) { Kit().fastForward = on; }

bool FrameWillBeShown() { return !Kit().fastForward; }

void StopScript() {
    KitState& k = Kit();
    k.options.script.clear();  // an empty script is live input, as in a run without one
    k.scriptCursor = 0;
}

namespace {

// The last presented picture of one kind: read from the open surface, or the copy kept when the
// window closed. `what` names it in the error when there is none.
Picture LastPresented(bool (Surface::*read)(Picture&, std::string&), const Picture& keptAtClose, const char* what,
                      std::string& error) {
    KitState& k = Kit();
    if (!k.surface && !keptAtClose.empty()) return keptAtClose;
    if (k.surface && k.frames > 0) {
        Picture picture;
        if (((*k.surface).*read)(picture, error)) return picture;
        return Picture{};
    }
    error = std::string("no ") + what + " has been presented" + (k.surface ? " yet" : "");
    return Picture{};
}

}  // namespace

Picture PresentedFrame(std::string& error) {
    return LastPresented(&Surface::ReadFrame, Kit().closedFrame, "frame", error);
}

Picture PresentedWindow(std::string& error) {
    return LastPresented(&Surface::ReadWindow, Kit().closedWindow, "window", error);
}

namespace {

// A picture read back and written as PNG. Memory that runs out on the way (a window at the largest
// drawable is 1 GiB of pixels, its PNG more) fails this output alone.
std::string WritePresented(Picture (*read)(std::string&), const std::string& path) {
    try {
        std::string error;
        const Picture picture = read(error);
        if (picture.empty()) return "cannot write '" + OneLine(path) + "': " + error;
        return WritePng(path, picture);
    } catch (const std::bad_alloc&) {
        return "cannot write '" + OneLine(path) + "': not enough memory for the picture";
    }
}

}  // namespace

std::string WriteWindowShot(const std::string& path) { return WritePresented(&PresentedWindow, path); }

std::string WriteScreenshot(const std::string& path) { return WritePresented(&PresentedFrame, path); }

const std::string& ActiveRenderer() { return Kit().renderer; }
int32_t FramesPresented() { return Kit().frames; }
int32_t DisplayPresents() { return Kit().presents; }

int32_t LastFrameDrawCalls() { return Kit().surface ? Kit().surface->LastDrawCalls() : 0; }

void KeepNextFrame() {
    if (Kit().surface) Kit().surface->KeepNextFrame();
}

double LastPresentMilliseconds() { return Kit().presentMs; }

DrawSavings LastFrameSavings() { return Kit().surface ? Kit().surface->LastSavings() : DrawSavings{}; }

void FinishDrawing() {
    if (Kit().surface) Kit().surface->Finish();
}

const std::string& KitError() { return Kit().error; }

// --- Recorder (recorder.hpp) ------------------------------------------------------------------

void OpenRecordingWindow(int32_t width, int32_t height, int32_t clockStart) {
    KitState& k = Kit();
    CloseGraphicsWindow();
    k.error.clear();
    k.surface = std::make_unique<RecordingSurface>(k.options.refreshHertz);
    k.surface->SetWindowSize(width, height);
    k.clock.UseVirtual(clockStart);
    ResetForOpening(k, width, height, 60);
}

const std::vector<DrawnPrimitive>& RecordedPrimitives() {
    static const std::vector<DrawnPrimitive> kNone;
    const KitState& k = Kit();
    const std::vector<DrawnPrimitive>* recorded = k.surface ? k.surface->Recorded() : nullptr;
    return recorded != nullptr ? *recorded : kNone;
}

void InjectInput(const ScriptEvent& event) { ApplyEvent(Kit(), event); }

void QueueWindowEvent(const ScriptEvent& event) {
    KitState& k = Kit();
    if (auto* recording = dynamic_cast<RecordingSurface*>(k.surface.get())) recording->Queue(event);
}

void AdvanceVirtualClock(int32_t milliseconds) { Kit().clock.Advance(milliseconds); }

WindowPlacement CurrentWindowPlacement() {
    const KitState& k = Kit();
    if (!k.surface) return {};
    const WindowGeometry g = k.surface->Geometry();
    return {g.windowWidth, g.windowHeight, k.surface->Fullscreen()};
}

}  // namespace quorvale
