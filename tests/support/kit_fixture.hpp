// Helpers for the kit's own suites (tests/test_platform_*.cpp): a fresh recording window, cell
// pictures registered as PNG resources, script events, and the transform worked out by hand.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/kit.hpp"
#include "platform/picture.hpp"
#include "platform/recorder.hpp"
#include "platform/run_options.hpp"

namespace quorvale::testing {

// A picture of cellsX x cellsY cells of `cell` pixels; cell k is filled with red = k, green = 10 + x
// within the cell, blue = 20 + y within the cell, alpha 255.
inline Picture CellPicture(int cellsX, int cellsY, int cell) {
    Picture p;
    p.width = cellsX * cell;
    p.height = cellsY * cell;
    p.rgba.resize(static_cast<std::size_t>(p.width) * p.height * 4);
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            std::uint8_t* px = &p.rgba[(static_cast<std::size_t>(y) * p.width + x) * 4];
            px[0] = static_cast<std::uint8_t>((y / cell) * cellsX + x / cell);
            px[1] = static_cast<std::uint8_t>(10 + x % cell);
            px[2] = static_cast<std::uint8_t>(20 + y % cell);
            px[3] = 255;
        }
    }
    return p;
}

// Registers `picture` as a PNG resource; the bytes live for the whole test process.
inline void RegisterPicture(const std::string& name, const Picture& picture) {
    static std::vector<std::unique_ptr<std::vector<std::uint8_t>>> keep;
    keep.push_back(std::make_unique<std::vector<std::uint8_t>>(EncodePng(picture)));
    ASSERT_FALSE(keep.back()->empty());
    RegisterResource(name, keep.back()->data(), keep.back()->size());
}

inline void OpenFresh(int32_t clockStart = 0) {
    ConfigureKit(RunOptions{});
    OpenRecordingWindow(1024, 768, clockStart);
}

inline ScreenPoint Expected(float ax, float ay, float x, float y, float degrees, float sx, float sy) {
    const double r = degrees * 3.14159265358979323846 / 180.0;
    return ScreenPoint{static_cast<float>(ax + x * std::cos(r) * sx - y * std::sin(r) * sy),
                       static_cast<float>(ay + x * std::sin(r) * sx + y * std::cos(r) * sy)};
}

inline void ExpectNear(ScreenPoint actual, ScreenPoint expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-3);
    EXPECT_NEAR(actual.y, expected.y, 1e-3);
}

inline ScriptEvent Event(int32_t frame, ScriptEvent::Kind kind, int32_t a = 0, int32_t b = 0) {
    ScriptEvent e;
    e.frame = frame;
    e.kind = kind;
    e.a = a;
    e.b = b;
    return e;
}

}  // namespace quorvale::testing
