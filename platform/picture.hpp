// Plain RGBA pictures: decoding the built-in PNGs and writing PNG files (screenshots, tools).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace quorvale {

struct Picture {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<std::uint8_t> rgba;  // row by row from the top, 4 bytes a pixel

    bool empty() const { return width == 0 || height == 0; }
};

// The size a PNG's header gives, read without decoding a pixel; false if the bytes do not begin
// as a PNG.
bool ReadPngSize(const std::uint8_t* data, std::size_t size, int32_t& width, int32_t& height);
// Decodes PNG bytes to 8-bit RGBA; an empty picture if they are not a readable PNG.
Picture DecodePng(const std::uint8_t* data, std::size_t size);
// Decodes a registered resource, by its plain name ("ball.png"); empty if missing or unreadable.
Picture DecodeResource(const std::string& name);
// Writes an 8-bit RGBA PNG, whole or not at all (output/whole_file.hpp). Answers an empty string or a
// one-line error naming the file.
std::string WritePng(const std::string& path, const Picture& picture);
// Encodes an 8-bit RGBA PNG in memory (tests register such bytes as resources); empty on failure.
std::vector<std::uint8_t> EncodePng(const Picture& picture);

}  // namespace quorvale
