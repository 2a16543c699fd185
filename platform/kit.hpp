// The drawing kit: window, drawing, input and time, as the game sees them.
//
// Game code includes this header and nothing of SDL or GL. Every operation works on one global kit
// state (draw state, input state, clock, surface). Underneath, the surface is an SDL window, SDL's
// offscreen driver (both drawn by the same GL renderer) or, for unit tests, a recorder that keeps
// every primitive with its final screen geometry and draws nothing.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/keys.hpp"

namespace quorvale {

// An image of one or more frames of equal size, with its handle (the point drawn at the given
// position). Its pixels live in the kit's atlas; the game only ever holds a shared reference.
struct TImage {
    int32_t width = 0;  // one frame
    int32_t height = 0;
    float handle_x = 0.0f;
    float handle_y = 0.0f;
    int32_t frameCount = 0;
    int32_t id = -1;  // the kit's own number for it (atlas entry)
};
using ImageRef = std::shared_ptr<TImage>;

// --- Built-in resources ---------------------------------------------------------------------
// Registers bytes compiled into the program under a name; loaders reach them as "incbin::" + name.
// The bytes must live for the whole run (they are static arrays).
void RegisterResource(const std::string& name, const std::uint8_t* data, std::size_t size);
// Registers the five pictures compiled into the program (generated at build time).
void RegisterEmbeddedPictures();
// The bytes registered under a plain name ("L1TileSet.png"), or nullopt when there are none.
std::optional<std::span<const std::uint8_t>> BuiltInResource(const std::string& name);

// --- Window ---------------------------------------------------------------------------------
void ApplicationTitle(const std::string& title);
// The window's icon: a picture resource ("incbin::name.png"); set before the window opens.
void ApplicationIcon(const std::string& resourceName);
// Opens the double-buffered window (depth 0 = windowed) paced at `hertz`; resets draw state and
// input. Answers 1 on success, 0 if no window or GL context could be had.
int32_t OpenGraphicsWindow(int32_t width, int32_t height, int32_t depth, int32_t hertz);
void CloseGraphicsWindow();
int32_t WindowWidth();
int32_t WindowHeight();
// 1 once after a close request, else 0.
int32_t CloseRequested();
// Fills the back buffer with the clear colour.
void Cls();
// Presents the back buffer; with -1, paces frames to the rate given when the window opened.
void Flip(int32_t sync);

// --- Draw state -----------------------------------------------------------------------------
void SetColor(int32_t red, int32_t green, int32_t blue);  // clamped to 0..255
void SetAlpha(float alpha);                               // clamped to 0..1
void SetBlend(int32_t mode);                              // 1 solid (alpha test), 3 alpha blend
void SetLineWidth(float width);
void SetDrawRotation(float degrees);
void SetDrawScale(float sx, float sy);
void GetDrawScale(float& sx, float& sy);
void SetDrawOrigin(float x, float y);
void GetViewport(int32_t& x, int32_t& y, int32_t& width, int32_t& height);
void GetColor(int32_t& red, int32_t& green, int32_t& blue);
float GetAlpha();
int32_t GetBlend();
float GetLineWidth();

// --- Drawing --------------------------------------------------------------------------------
void DrawImageFrame(const TImage& image, float x, float y, int32_t frame);
void DrawLine(float x1, float y1, float x2, float y2, int32_t drawLastPixel);
void DrawOval(float x, float y, float width, float height);
// A filled triangle; the draw rotation and scale turn it about its first corner, as a line is
// turned about its start.
void DrawTriangle(float x1, float y1, float x2, float y2, float x3, float y3);
void DrawString(const std::string& text, float x, float y);

// --- Images ---------------------------------------------------------------------------------
void SetAutoCentreHandles(int32_t on);
void SetImageHandlePoint(TImage& image, float x, float y);
// One frame from a resource; nullptr if the resource is missing or not a readable PNG.
ImageRef LoadImageResource(const std::string& name);
// Cells of cellWidth x cellHeight, numbered left to right then down; frame k is cell first + k.
// nullptr if the picture holds fewer than first + count cells.
ImageRef LoadImageCells(const std::string& name, int32_t cellWidth, int32_t cellHeight, int32_t first, int32_t count);
// The same cut from PNG bytes the caller holds (a picture read from a file); the kit copies what it
// keeps, and loading the same bytes and cut again reuses the cells.
ImageRef LoadImageCellsFromPng(const std::uint8_t* png, std::size_t size, int32_t cellWidth, int32_t cellHeight,
                               int32_t first, int32_t count);

// --- Time -----------------------------------------------------------------------------------
int32_t MillisecondClock();
void SleepMillis(int32_t milliseconds);
// False while the frame being made will never be shown (a replay seeking on works it out unseen
// and unpaced), so that a count of the frames shown a second can leave it out.
bool FrameWillBeShown();

// --- Input (keys by name, platform/keys.hpp; button 1 left, 2 right, 3 middle) --------------
int32_t KeyPressed(int32_t key);  // presses since the last call, then 0
int32_t KeyHeld(int32_t key);     // 1 while down
// Presses of `key` made while exactly the modifiers `chord` (kChordCtrl | kChordShift, or 0) were
// held, since the last call for that chord, then 0. The modifiers are taken as the key went down,
// so a chord pressed and let go between two frames still counts.
inline constexpr int32_t kChordCtrl = 1;   // Key::Ctrl held
inline constexpr int32_t kChordShift = 2;  // Key::Shift held
int32_t KeyPressedInChord(int32_t key, int32_t chord);
inline int32_t KeyPressed(Key key) { return KeyPressed(KeyCode(key)); }
inline int32_t KeyHeld(Key key) { return KeyHeld(KeyCode(key)); }
inline int32_t KeyPressedInChord(Key key, int32_t chord) { return KeyPressedInChord(KeyCode(key), chord); }
int32_t MouseClicked(int32_t button);  // clicks since the last call, then 0
int32_t MouseHeld(int32_t button);
int32_t MouseXPos();
int32_t MouseYPos();

// --- Gamepad (SDL's game-controller layout; the first pad plugged in) -----------------------
enum PadAxisId : int32_t {
    kPadLeftX,
    kPadLeftY,
    kPadRightX,
    kPadRightY,
    kPadLeftTrigger,
    kPadRightTrigger,
    kPadAxisCount
};
enum PadButtonId : int32_t {
    kPadA,
    kPadB,
    kPadX,
    kPadY,
    kPadBack,
    kPadGuide,
    kPadStart,
    kPadLeftStick,
    kPadRightStick,
    kPadLeftShoulder,
    kPadRightShoulder,
    kPadDpadUp,
    kPadDpadDown,
    kPadDpadLeft,
    kPadDpadRight,
    kPadButtonCount
};
int32_t PadAxis(int32_t axis);             // -32768..32767 as the pad last reported it (0 unknown)
int32_t PadButtonHeld(int32_t button);     // 1 while down
int32_t PadButtonPressed(int32_t button);  // presses since the last call, then 0
// 1 while the pad is what the player uses: from its first event until the mouse is used again.
int32_t PadInUse();

// --- Sound --------------------------------------------------------------------------------
// Fills `frames` stereo samples (left, right interleaved, 16-bit, 48 kHz). Called on the audio
// thread natively, so it must never wait for the game; in the page, between the page's frames.
using SoundFill = void (*)(void* user, int16_t* interleaved, std::size_t frames);
// Opens the sound output: SDL's audio device natively; in the page, Web Audio, which starts
// with the page's first key press, click or touch. False, with the reason in `error`, when
// there is none (the game then runs silent).
bool OpenSoundOutput(SoundFill fill, void* user, std::string& error);
// Stops the fill from being called again before it returns.
void CloseSoundOutput();

}  // namespace quorvale
