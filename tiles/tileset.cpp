#include "tiles/tileset.hpp"

#include <cstddef>
#include <limits>
#include <utility>

namespace quorvale {

const IntTable& TTileSet::EmptySequences() {
    static const IntTable empty;
    return empty;
}

void TTileSet::Init(const std::string& identifier, int32_t tileW, int32_t tileH, int32_t overlap, int32_t tileCount,
                    const IntTable& sequences) {
    ImageRef image = LoadImageCells("incbin::" + identifier + "TileSet.png", tileW, tileH, 0, tileCount);
    InitWithImage(identifier, std::move(image), tileW, tileH, overlap, tileCount, sequences);
}

void TTileSet::InitWithImage(const std::string& identifier, ImageRef image, int32_t tileW, int32_t tileH,
                             int32_t overlap, int32_t tileCount, const IntTable& sequences) {
    Identifier = identifier;
    TileW = tileW;
    TileH = tileH;
    Overlap = overlap;
    TileCount = tileCount;

    TileSetImage = std::move(image);

    Sequences = &sequences;

    TotalFrames.assign(sequences.size(), 0);
    for (std::size_t s = 0; s < sequences.size(); ++s) {
        const IntRow& steps = sequences[s];
        const std::size_t stepCount = steps.size() / 3;
        int64_t total = 0;  // summed wide: durations far from the built-in ones must not overflow
        for (std::size_t k = 0; k < stepCount; ++k) total += steps[k * 3 + 1];
        if (total > std::numeric_limits<int32_t>::max()) total = std::numeric_limits<int32_t>::max();
        if (total < std::numeric_limits<int32_t>::min()) total = std::numeric_limits<int32_t>::min();
        TotalFrames[s] = static_cast<int32_t>(total);
    }
}

int32_t TTileSet::GetSequenceFrame(int32_t value, int32_t time) const {
    // |value| - 1, formed wide so that INT32_MIN has an absolute value; value 0 selects nothing.
    const int64_t magnitude = value < 0 ? -static_cast<int64_t>(value) : static_cast<int64_t>(value);
    const int64_t s = magnitude - 1;
    const IntTable& table = *Sequences;
    if (s < 0) return 0;
    const auto index = static_cast<std::size_t>(s);
    if (index >= table.size() || index >= TotalFrames.size()) return 0;

    const int32_t total = TotalFrames[index];
    if (total <= 0) return 0;  // cannot be timed: no division by zero

    const IntRow& steps = table[index];
    const std::size_t stepCount = steps.size() / 3;
    int64_t r = time % total;  // truncating: negative for a negative time, so no step is passed
    std::size_t k = 0;
    while (k < stepCount && r >= steps[k * 3 + 1]) {
        r -= steps[k * 3 + 1];
        ++k;
    }
    if (k >= stepCount) return 0;  // only if the table no longer matches TotalFrames
    return steps[k * 3];
}

}  // namespace quorvale
