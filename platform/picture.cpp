// PNG decoding and encoding with libpng (the simplified png_image interface, which does its own
// error recovery: no longjmp crosses our frames).
#include "platform/picture.hpp"

#include <png.h>

#include <cstring>
#include <new>
#include <string_view>

#include "output/whole_file.hpp"
#include "platform/detail/resources.hpp"

namespace quorvale {
namespace {

// Pictures larger than this (per side) are refused rather than decoded.
constexpr png_uint_32 kMaxSide = 16384;

// Ties libpng's state to a scope, so every early return below releases it. Copying is barred
// because two guards would free the same state.
struct ImageGuard {
    png_image image;
    ImageGuard() {
        // A zeroed image holds no libpng state, so freeing it is harmless even if nothing was ever
        // read or written.
        std::memset(&image, 0, sizeof image);
        image.version = PNG_IMAGE_VERSION;
    }
    ~ImageGuard() { png_image_free(&image); }
    ImageGuard(const ImageGuard&) = delete;
    ImageGuard& operator=(const ImageGuard&) = delete;
};

}  // namespace

bool ReadPngSize(const std::uint8_t* data, std::size_t size, int32_t& width, int32_t& height) {
    // The length is tested first because png_sig_cmp is told to read 8 bytes.
    if (data == nullptr || size < 8 || png_sig_cmp(data, 0, 8) != 0) return false;
    ImageGuard guard;
    // Reads the header chunks only; the pixels are read by png_image_finish_read, never called here.
    if (png_image_begin_read_from_memory(&guard.image, data, size) == 0) return false;
    // A larger side would not fit int32_t. The outputs are set only after this, so a false answer
    // leaves the caller's values alone.
    if (guard.image.width > 0x7FFFFFFFu || guard.image.height > 0x7FFFFFFFu) return false;
    width = static_cast<int32_t>(guard.image.width);
    height = static_cast<int32_t>(guard.image.height);
    return true;
}

Picture DecodePng(const std::uint8_t* data, std::size_t size) {
    Picture picture;
    if (data == nullptr || size < 8 || png_sig_cmp(data, 0, 8) != 0) return picture;
    ImageGuard guard;
    if (png_image_begin_read_from_memory(&guard.image, data, size) == 0) return picture;
    // Checked before the pixels are allocated, which bounds the buffer at 16384 x 16384 x 4 bytes,
    // 1 GiB.
    if (guard.image.width == 0 || guard.image.height == 0 || guard.image.width > kMaxSide ||
        guard.image.height > kMaxSide) {
        return picture;
    }
    // Must follow the header read, which fills in the file's own format, and precede
    // PNG_IMAGE_SIZE, which counts bytes by this one.
    guard.image.format = PNG_FORMAT_RGBA;
    std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(guard.image));
    // A row stride of 0 means tightly packed rows. Decoding goes to a local buffer, so a failure
    // halfway still returns an empty picture.
    if (png_image_finish_read(&guard.image, nullptr, pixels.data(), 0, nullptr) == 0) return picture;
    picture.width = static_cast<int32_t>(guard.image.width);
    picture.height = static_cast<int32_t>(guard.image.height);
    picture.rgba = std::move(pixels);
    return picture;
}

Picture DecodeResource(const std::string& name) {
    const ResourceBytes bytes = FindResource(name);
    if (!bytes.found) return Picture{};
    return DecodePng(bytes.data, bytes.size);
}

std::vector<std::uint8_t> EncodePng(const Picture& picture) {
    std::vector<std::uint8_t> out;
    // libpng is not told the buffer's length, so it must match the size exactly: 2 x 3 pixels need
    // 24 bytes.
    if (picture.empty() || picture.width < 0 || picture.height < 0 ||
        picture.rgba.size() != static_cast<std::size_t>(picture.width) * picture.height * 4) {
        return out;
    }
    ImageGuard guard;
    guard.image.width = static_cast<png_uint_32>(picture.width);
    guard.image.height = static_cast<png_uint_32>(picture.height);
    guard.image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    // With no buffer given, this call only reports how many bytes the PNG needs; the second call
    // writes them.
    if (png_image_write_to_memory(&guard.image, nullptr, &size, 0, picture.rgba.data(), 0, nullptr) == 0 || size == 0) {
        return out;
    }
    // Running out of memory here is reported like other failures, by an empty result.
    try {
        out.resize(size);
    } catch (const std::bad_alloc&) {
        return out;
    }
    if (png_image_write_to_memory(&guard.image, out.data(), &size, 0, picture.rgba.data(), 0, nullptr) == 0) {
        out.clear();
        return out;
    }
    out.resize(size);
    return out;
}

// Encoding finishes before the path is touched, so a picture that cannot be encoded leaves an
// existing file as it was.
std::string WritePng(const std::string& path, const Picture& picture) {
    const std::vector<std::uint8_t> bytes = EncodePng(picture);
    if (bytes.empty()) {
        return "cannot write '" + OneLine(path) +
               "': the picture could not be encoded as PNG (empty, inconsistent, or "
               "not enough memory)";
    }
    return WriteWholeFile(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

}  // namespace quorvale
