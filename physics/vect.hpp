// CPVect: the physics layer's 2D vector, two 32-bit floats held by value. Every vector handed to
// or returned by the physics layer is a fresh snapshot.
#pragma once

namespace quorvale {

struct CPVect {
    float x = 0.0f;
    float y = 0.0f;

    float GetX() const { return x; }
    float GetY() const { return y; }
    CPVect Add(CPVect other) const { return {x + other.x, y + other.y}; }
    CPVect Sub(CPVect other) const { return {x - other.x, y - other.y}; }
    CPVect Mult(float factor) const { return {x * factor, y * factor}; }
    // Complex multiplication by a rotation vector (cos, sin): turns this vector by its angle.
    CPVect Rotate(CPVect rot) const { return {x * rot.x - y * rot.y, x * rot.y + y * rot.x}; }

    friend bool operator==(CPVect, CPVect) = default;
};

inline CPVect Vec2(float x, float y) { return {x, y}; }

// The one shared (0, 0), used for every zero offset and anchor.
inline constexpr CPVect ZeroVect{0.0f, 0.0f};

}  // namespace quorvale
