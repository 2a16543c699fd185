// The bytes of a WAV file: 48 kHz, stereo, 16-bit little-endian PCM.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quorvale {

// `interleaved` holds left, right, left, right...
std::string WavFileBytes(const std::vector<int16_t>& interleaved);

}  // namespace quorvale
