/*
 * Builds the whole file in one string: a 44-byte header, with its sizes worked out from the sample
 * count beforehand, then the samples, each number going through PutLittle, lowest byte first.
 */
#include "audio/wav.hpp"

#include "audio/sounds.hpp"

namespace quorvale {
namespace {

void PutLittle(std::string& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xffu);
}

}  // namespace

std::string WavFileBytes(const std::vector<int16_t>& interleaved) {
    constexpr uint32_t kChannels = 2, kBits = 16;
    constexpr uint32_t kBlock = kChannels * kBits / 8;
    const auto dataBytes = static_cast<uint32_t>(interleaved.size() * sizeof(int16_t));
    std::string out;
    out.reserve(44 + dataBytes);
    out += "RIFF";
    // This size leaves out the file's first 8 bytes: 1,600 samples make 3,200 data bytes, so 3,236
    // is written here and the file is 3,244 long.
    PutLittle(out, 36 + dataBytes, 4);
    out += "WAVEfmt ";
    PutLittle(out, 16, 4);
    PutLittle(out, 1, 2);  // PCM
    PutLittle(out, kChannels, 2);
    PutLittle(out, static_cast<uint32_t>(kSampleRate), 4);
    PutLittle(out, static_cast<uint32_t>(kSampleRate) * kBlock, 4);
    PutLittle(out, kBlock, 2);
    PutLittle(out, kBits, 2);
    out += "data";
    PutLittle(out, dataBytes, 4);
    for (int16_t s : interleaved) PutLittle(out, static_cast<uint16_t>(s), 2);
    return out;
}

}  // namespace quorvale
