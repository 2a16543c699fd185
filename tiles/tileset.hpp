// Tile set: one picture cut into equal cells, with a table of animated tile sequences.
//
// Tile values: 0 empty; v > 0 image cell v - 1; v < 0 the animated sequence number -v, which
// resolves at a given time to the tile value of one of its steps.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/kit.hpp"
#include "tiles/int_table.hpp"

namespace quorvale {

class TTileSet {
public:
    std::string Identifier;  // name of the set; the picture is "incbin::" + Identifier + "TileSet.png"
    ImageRef TileSetImage;   // one frame per cell; none before Init
    int32_t TileW = 0;       // cell width in pixels
    int32_t TileH = 0;       // cell height in pixels
    int32_t Overlap = 0;     // pixels by which each row is drawn over the row above it
    int32_t TileCount = 0;   // cells cut from the picture
    // The sequence table: element s is sequence s + 1, read as steps of three integers (tile value,
    // duration in draws, a third number that is not read). The set keeps a reference to the table
    // it was given, which must outlive it; before Init it is a static empty table.
    const IntTable* Sequences = &EmptySequences();
    std::vector<int32_t> TotalFrames;  // per sequence: the sum of its step durations

    TTileSet() = default;

    // Stores the settings, loads the picture cut into `tileCount` cells of tileW x tileH, keeps a
    // reference to `sequences` and sums the duration of each sequence. Answers 0.
    void Init(const std::string& identifier, int32_t tileW, int32_t tileH, int32_t overlap, int32_t tileCount,
              const IntTable& sequences);
    // The same with a picture the caller has already cut into cells (one read from a file, or a
    // built-in picture of another name); a null image draws nothing.
    void InitWithImage(const std::string& identifier, ImageRef image, int32_t tileW, int32_t tileH, int32_t overlap,
                       int32_t tileCount, const IntTable& sequences);

    // The tile value that the sequence selected by `value` (|value|, counted from 1) shows at
    // `time`. Answers 0 for value 0, for a sequence beyond the table and for a sequence whose
    // durations do not sum to a positive number; never reads outside the table.
    int32_t GetSequenceFrame(int32_t value, int32_t time) const;

    static const IntTable& EmptySequences();
};

}  // namespace quorvale
