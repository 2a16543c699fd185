// Contact sheets of level 0: the tile maps composed on the CPU from the built-in pictures, written
// as PNG files for people to look at (docs/architecture.md shows docs/foreground.png).
//
//   contact_sheet [DIR]     (default: the folder in QUORVALE_CONTACT_SHEET_DIR, else ".")
//
// Writes into DIR:
//   foreground.png      the whole level, 2016 x 768: the foreground map over the background, the
//                       background placed as the game places it at scroll (0, 0) (shifted up by 20
//                       pixels, repeated sideways, its edge rows held), animated cells at time 0
//   foreground_t32.png  the same at time 32 (the bushes' second picture)
//   background.png      the background map twice side by side, 1440 x 456, at time 0
//   background_t48.png  the same at time 48 (the clouds' other picture)
// Animated values are resolved with TTileSet::GetSequenceFrame, so the sheets show what the
// layers draw. Exit status 0 on success, 1 with a message if a picture is missing or a file cannot
// be written.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "level/level0_tables.hpp"
#include "platform/kit.hpp"
#include "platform/picture.hpp"
#include "platform/recorder.hpp"
#include "tiles/tileset.hpp"

namespace quorvale {
namespace {

struct Sheet {
    Picture picture;
    TTileSet set;
};

// Draws cell `cell` of the sheet with its top-left corner at (dx, dy): opaque pixels replace, the
// others blend by their alpha (the tile sets have only 0 and 255).
void DrawCell(Picture& out, const Sheet& sheet, int32_t cell, int32_t dx, int32_t dy) {
    const Picture& src = sheet.picture;
    const int32_t w = sheet.set.TileW, h = sheet.set.TileH;
    const int32_t columns = src.width / w;
    const int32_t sx = (cell % columns) * w, sy = (cell / columns) * h;
    for (int32_t y = 0; y < h; ++y) {
        const int32_t oy = dy + y;
        if (oy < 0 || oy >= out.height) continue;
        for (int32_t x = 0; x < w; ++x) {
            const int32_t ox = dx + x;
            if (ox < 0 || ox >= out.width) continue;
            const std::uint8_t* s =
                &src.rgba[(static_cast<size_t>(sy + y) * static_cast<size_t>(src.width) + static_cast<size_t>(sx + x)) *
                          4];
            std::uint8_t* d =
                &out.rgba[(static_cast<size_t>(oy) * static_cast<size_t>(out.width) + static_cast<size_t>(ox)) * 4];
            const int a = s[3];
            for (int k = 0; k < 3; ++k) d[k] = static_cast<std::uint8_t>((s[k] * a + d[k] * (255 - a) + 127) / 255);
            d[3] = static_cast<std::uint8_t>(a + d[3] * (255 - a) / 255);
        }
    }
}

// The tile value a map cell shows at `time`, as the layer resolves it.
int32_t Shown(const Sheet& sheet, int32_t value, int32_t time) {
    return value < 0 ? sheet.set.GetSequenceFrame(value, time) : value;
}

Picture Blank(int32_t w, int32_t h) {
    Picture p;
    p.width = w;
    p.height = h;
    p.rgba.assign(static_cast<size_t>(w) * static_cast<size_t>(h) * 4, 0);
    return p;
}

// The background map `repeats` times side by side.
Picture BackgroundSheet(const Sheet& bg, int32_t repeats, int32_t time) {
    const int32_t rows = static_cast<int32_t>(Back1Map.size()), cols = static_cast<int32_t>(Back1Map[0].size());
    Picture out = Blank(cols * bg.set.TileW * repeats, rows * bg.set.TileH);
    for (int32_t y = 0; y < rows; ++y) {
        for (int32_t x = 0; x < cols * repeats; ++x) {
            const int32_t v = Shown(bg, Back1Map[static_cast<size_t>(y)][static_cast<size_t>(x % cols)], time);
            if (v > 0) DrawCell(out, bg, v - 1, x * bg.set.TileW, y * bg.set.TileH);
        }
    }
    return out;
}

// The whole level: the background as the level places it at scroll (0, 0) (ShiftY 20, columns
// repeated, edge rows held), then the foreground map over it.
Picture LevelSheet(const Sheet& bg, const Sheet& fg, int32_t time) {
    const int32_t fgRows = static_cast<int32_t>(L1Map.size()), fgCols = static_cast<int32_t>(L1Map[0].size());
    Picture out = Blank(fgCols * fg.set.TileW, fgRows * fg.set.TileH);
    const int32_t bgRows = static_cast<int32_t>(Back1Map.size()), bgCols = static_cast<int32_t>(Back1Map[0].size());
    const int32_t tw = bg.set.TileW, th = bg.set.TileH;
    const int32_t py = 20;  // vertical scroll 0 plus ShiftY 20
    for (int32_t row = (py - th + 1) / th, y = row * th - py; y < out.height; ++row, y += th) {
        const int32_t r = row < 0 ? 0 : (row >= bgRows ? bgRows - 1 : row);
        for (int32_t col = 0, x = 0; x < out.width; ++col, x += tw) {
            const int32_t v = Shown(bg, Back1Map[static_cast<size_t>(r)][static_cast<size_t>(col % bgCols)], time);
            if (v > 0) DrawCell(out, bg, v - 1, x, y);
        }
    }
    for (int32_t y = 0; y < fgRows; ++y) {
        for (int32_t x = 0; x < fgCols; ++x) {
            const int32_t v = Shown(fg, L1Map[static_cast<size_t>(y)][static_cast<size_t>(x)], time);
            if (v > 0) DrawCell(out, fg, v - 1, x * fg.set.TileW, y * fg.set.TileH);
        }
    }
    return out;
}

bool Load(Sheet& sheet, const char* identifier, int32_t tileW, int32_t tileH, int32_t count,
          const IntTable& sequences) {
    sheet.set.Init(identifier, tileW, tileH, 0, count, sequences);
    sheet.picture = DecodeResource(std::string(identifier) + "TileSet.png");
    if (sheet.set.TileSetImage == nullptr || sheet.picture.empty()) {
        std::fprintf(stderr, "contact_sheet: the picture %sTileSet.png is missing or unreadable\n", identifier);
        return false;
    }
    return true;
}

int Run(int argc, char** argv) {
    std::string dir = ".";
    if (argc > 1) {
        dir = argv[1];
    } else if (const char* env = std::getenv("QUORVALE_CONTACT_SHEET_DIR"); env != nullptr && *env != '\0') {
        dir = env;
    }
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);

    OpenRecordingWindow(1024, 768);  // the kit's GL-free window: TTileSet::Init loads through it
    RegisterEmbeddedPictures();
    Sheet bg, fg;
    if (!Load(bg, "BACK1", 40, 24, 28, Back1Sequences) || !Load(fg, "L1", 24, 24, 19, L1Sequences)) return 1;

    const struct {
        const char* name;
        Picture picture;
    } outputs[] = {
        {"foreground.png", LevelSheet(bg, fg, 0)},
        {"foreground_t32.png", LevelSheet(bg, fg, 32)},
        {"background.png", BackgroundSheet(bg, 2, 0)},
        {"background_t48.png", BackgroundSheet(bg, 2, 48)},
    };
    for (const auto& o : outputs) {
        const std::string path = (std::filesystem::path(dir) / o.name).string();
        const std::string error = WritePng(path, o.picture);
        if (!error.empty()) {
            std::fprintf(stderr, "contact_sheet: %s\n", error.c_str());
            return 1;
        }
        std::printf("%s (%d x %d)\n", path.c_str(), o.picture.width, o.picture.height);
    }
    return 0;
}

}  // namespace
}  // namespace quorvale

int main(int argc, char** argv) { return quorvale::Run(argc, argv); }
