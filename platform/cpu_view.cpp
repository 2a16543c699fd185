/*
 * Shows a finished frame in a drawable of another size by weighted sums of frame pixels, with
 * black around the box. The work is split in two: a planning step turns each axis into a list of
 * frame indices with weights out of 256, and a drawing step only reads those lists. Prepare must
 * therefore have run for the same box before DrawRows, which is const and can then draw separate
 * row ranges. When neither axis needs more than two taps a pixel, rows are weighted across first
 * and then down; otherwise each pixel sums its taps directly.
 */
#include "platform/detail/cpu_view.hpp"

#include <algorithm>
#include <cmath>

#include "platform/detail/pixel_kernels.hpp"

namespace quorvale {
namespace {

// Opaque black fills the bars, and OR-ing it onto a pixel forces the alpha byte to 255.
constexpr std::uint32_t kBlack = 0xff000000u;

// Swaps the lowest byte with the third and leaves green and alpha in place: 0xff112233 becomes
// 0xff332211.
std::uint32_t BlueFirst(std::uint32_t p) { return (p & 0xff00ff00u) | (p & 0xffu) << 16 | (p >> 16 & 0xffu); }

}  // namespace

// Fills `axis` with one Place per drawable pixel of the box, each naming a run of entries in the
// shared `taps` list. The weights of a run sum to 256, which the fixed shifts in the drawing code
// rely on.
void CpuView::Plan(Axis& axis, int32_t frame, int32_t offset, int32_t extent, int32_t drawable, bool whole,
                   double sharpness) {
    const int mode = whole ? 0 : sharpness > 1.0 ? 1 : 2;
    // Everything the taps depend on is compared, so an unchanged box costs no rebuilding from
    // frame to frame.
    if (axis.mode == mode && axis.frame == frame && axis.offset == offset && axis.extent == extent &&
        axis.drawable == drawable && axis.sharpness == sharpness) {
        return;
    }
    axis = Axis{{}, {}, frame, offset, extent, drawable, sharpness, mode};
    axis.places.resize(static_cast<std::size_t>(std::max(extent, 0)));
    const double scale = static_cast<double>(extent) / frame;  // drawable pixels per frame pixel
    // An index that falls just outside the frame, -1 or `frame`, reads the edge pixel instead.
    auto clampIndex = [frame](double i) { return static_cast<int32_t>(std::clamp(i, 0.0, frame - 1.0)); };
    for (int32_t d = 0; d < extent; ++d) {
        Place& place = axis.places[static_cast<std::size_t>(d)];
        place.first = static_cast<std::uint32_t>(axis.taps.size());
        if (mode == 0) {
            // Each frame pixel repeats a whole number of times: with extent 6 and frame 3, d = 0
            // to 5 gives 0, 0, 1, 1, 2, 2. The max avoids dividing by zero when the extent is
            // smaller than the frame.
            axis.taps.push_back({std::min(d / std::max(extent / frame, 1), frame - 1), 256});
        } else if (mode == 1) {
            // Flat inside a frame pixel, a seam of one drawable pixel at its edges.
            const double p = (d + 0.5) / scale;
            const double wholePart = std::floor(p);
            const double fromCentre = p - wholePart - 0.5;
            const double flat = 0.5 - 0.5 / sharpness;
            // With scale and sharpness 2.5, flat is 0.3. For d = 2, p is 1.0 and fromCentre -0.5,
            // so f is 0 and `at` is 0.5: frame pixels 0 and 1 get 128 each. For d = 0, fromCentre
            // is -0.3, f is 0.5 and pixel 0 gets all 256.
            const double f = (fromCentre - std::clamp(fromCentre, -flat, flat)) * sharpness + 0.5;
            const double at = wholePart + f - 0.5;  // between the centres of two frame pixels
            const double low = std::floor(at);
            const auto second = static_cast<std::uint32_t>(std::lround((at - low) * 256.0));
            // A tap that weighs nothing is left out: inside the flat part one tap is the pixel.
            if (second < 256) axis.taps.push_back({clampIndex(low), 256 - second});
            if (second > 0) axis.taps.push_back({clampIndex(low + 1.0), second});
        } else {
            // Every frame pixel under the drawable pixel, by the share of it covered; the weights
            // are rounded cumulatively so that they sum to 256 exactly.
            const double low = d / scale, high = (d + 1) / scale;
            double covered = 0.0;
            std::uint32_t given = 0;
            for (double i = std::floor(low); i < high; i += 1.0) {
                covered += std::min(high, i + 1.0) - std::max(low, i);
                // With frame 5 and extent 2, d = 0 covers 0 to 2.5; the running totals 102, 205
                // and 256 give weights 102, 103 and 51. Rounding each share alone could miss 256.
                const auto upTo = static_cast<std::uint32_t>(std::lround(covered / (high - low) * 256.0));
                if (upTo > given) axis.taps.push_back({clampIndex(i), upTo - given});
                given = upTo;
            }
        }
        place.count = static_cast<std::uint32_t>(axis.taps.size()) - place.first;
    }
}

void CpuView::Draw(const std::uint32_t* frame, const Letterbox& box, std::uint32_t* out, std::size_t outStride,
                   bool blueFirst) {
    Prepare(box);
    DrawRows(frame, box, 0, box.window.drawableHeight, out, outStride, blueFirst);
}

void CpuView::Prepare(const Letterbox& box) {
    // DrawRows copies an identity box directly and reads no plan, so the old one may stay.
    if (box.Identity()) return;
    const double sharpness = std::max(box.scale, 1.0);
    Plan(columns_, box.frameWidth, box.x, box.width, box.window.drawableWidth, box.whole, sharpness);
    Plan(rows_, box.frameHeight, box.y, box.height, box.window.drawableHeight, box.whole, sharpness);
    separable_ = AtMostTwoTaps(columns_) && AtMostTwoTaps(rows_);
    pairs_.clear();
    if (!separable_) return;
    for (const Place& place : columns_.places) {
        const Tap& a = columns_.taps[place.first];
        // A lone tap gets a partner of weight 0 at the same index, so the kernel can always read
        // two valid pixels.
        const Tap& b = place.count == 2 ? columns_.taps[place.first + 1] : Tap{a.index, 0};
        pairs_.push_back(TapPair{a.index, b.index, a.weight, b.weight});
    }
}

bool CpuView::AtMostTwoTaps(const Axis& axis) {
    return std::all_of(axis.places.begin(), axis.places.end(), [](const Place& p) { return p.count <= 2; });
}

void CpuView::DrawRows(const std::uint32_t* frame, const Letterbox& box, int32_t firstRow, int32_t rows,
                       std::uint32_t* out, std::size_t outStride, bool blueFirst) const {
    // Rows are numbered in the drawable, while `out` points at the row for `firstRow`; `outStride`
    // counts pixels, not bytes.
    const int32_t dw = box.window.drawableWidth, dh = std::min(box.window.drawableHeight, firstRow + rows);
    if (box.Identity()) {
        for (int32_t y = firstRow; y < dh; ++y) {
            const std::uint32_t* src = frame + static_cast<std::size_t>(y) * static_cast<std::size_t>(box.frameWidth);
            std::uint32_t* dst = out + static_cast<std::size_t>(y - firstRow) * outStride;
            for (int32_t x = 0; x < dw; ++x) dst[x] = (blueFirst ? BlueFirst(src[x]) : src[x]) | kBlack;
        }
        return;
    }
    const auto frameStride = static_cast<std::size_t>(box.frameWidth);
    // The box may reach past the drawable on either side, so only its visible columns are drawn.
    const int32_t x0 = std::max(box.x, 0), x1 = std::min(box.x + box.width, dw);
    // Each thread's own rows across, kept from one call to the next (no allocation a frame).
    thread_local std::vector<std::uint16_t> across[2];
    // The buffers outlive the call but the frame's pixels may have changed, so no row counts as
    // held at the start; -1 matches no frame row.
    int32_t acrossRow[2] = {-1, -1};
    for (int32_t y = firstRow; y < dh; ++y) {
        std::uint32_t* dst = out + static_cast<std::size_t>(y - firstRow) * outStride;
        const int32_t inBoxY = y - box.y;
        if (inBoxY < 0 || inBoxY >= box.height) {
            std::fill(dst, dst + dw, kBlack);
            continue;
        }
        std::fill(dst, dst + std::max(box.x, 0), kBlack);
        std::fill(dst + std::min(box.x + box.width, dw), dst + dw, kBlack);
        if (x0 >= x1) continue;
        const Place& rowPlace = rows_.places[static_cast<std::size_t>(inBoxY)];
        if (separable_ && separableAllowed_) {
            DrawBoxRowSeparably(frame, frameStride, rowPlace, x0, x1, box.x, dst, blueFirst, across, acrossRow);
        } else {
            DrawBoxRowPerPixel(frame, frameStride, rowPlace, x0, x1, box.x, dst, blueFirst);
        }
    }
}

void CpuView::DrawBoxRowPerPixel(const std::uint32_t* frame, std::size_t frameStride, const Place& rowPlace, int32_t x0,
                                 int32_t x1, int32_t boxX, std::uint32_t* dst, bool blueFirst) const {
    const Tap* rowTaps = &rows_.taps[rowPlace.first];
    for (int32_t x = x0; x < x1; ++x) {
        const Place& colPlace = columns_.places[static_cast<std::size_t>(x - boxX)];
        const Tap* colTaps = &columns_.taps[colPlace.first];
        std::uint32_t r = 0, g = 0, b = 0;
        for (std::uint32_t j = 0; j < rowPlace.count; ++j) {
            const std::uint32_t* src = frame + static_cast<std::size_t>(rowTaps[j].index) * frameStride;
            std::uint32_t rr = 0, gg = 0, bb = 0;
            for (std::uint32_t i = 0; i < colPlace.count; ++i) {
                const std::uint32_t p = src[colTaps[i].index], w = colTaps[i].weight;
                // Across and down weights each sum to 256, so a channel reaches at most 255 x
                // 65536, which fits 32 bits.
                rr += (p & 0xff) * w;
                gg += (p >> 8 & 0xff) * w;
                bb += (p >> 16 & 0xff) * w;
            }
            r += rr * rowTaps[j].weight;
            g += gg * rowTaps[j].weight;
            b += bb * rowTaps[j].weight;
        }
        // Adding 32768, half of 65536, makes the shift round to nearest.
        const std::uint32_t p = ((r + 32768) >> 16) | ((g + 32768) >> 16) << 8 | ((b + 32768) >> 16) << 16;
        dst[x] = (blueFirst ? BlueFirst(p) : p) | kBlack;
    }
}

void CpuView::DrawBoxRowSeparably(const std::uint32_t* frame, std::size_t frameStride, const Place& rowPlace,
                                  int32_t x0, int32_t x1, int32_t boxX, std::uint32_t* dst, bool blueFirst,
                                  std::vector<std::uint16_t> (&across)[2], int32_t (&acrossRow)[2]) const {
    const auto count = static_cast<std::size_t>(x1 - x0);
    // A frame row's channels weighted across (each at most 255 x 256), into a buffer of `across`.
    auto weighAcross = [&](int32_t frameRow, std::vector<std::uint16_t>& into) {
        into.resize(count * 4);
        // Channel order is settled here, as WeighRowsDown is not told of it; `pairs_` starts at
        // the box's left edge, hence the offset.
        WeighRowAcross(frame + static_cast<std::size_t>(frameRow) * frameStride,
                       &pairs_[static_cast<std::size_t>(x0 - boxX)],
                       count,
                       into.data(),
                       blueFirst);
    };
    // The buffer holding frame row `frameRow`, worked out unless one already holds it; `keep` is
    // the buffer the other tap of this drawable row needs.
    auto rowAcross = [&](int32_t frameRow, int keep) -> const std::uint16_t* {
        for (int i = 0; i < 2; ++i) {
            if (acrossRow[i] == frameRow && across[i].size() == count * 4) return across[i].data();
        }
        // The slot in `keep` is left alone because its pointer is still in use. Going from frame
        // rows 0 and 1 to 1 and 2, row 1 is found in its buffer and only row 2 is worked out, over
        // row 0.
        const int slot = keep == 0 ? 1 : 0;
        weighAcross(frameRow, across[slot]);
        acrossRow[slot] = frameRow;
        return across[slot].data();
    };
    const Tap* rowTaps = &rows_.taps[rowPlace.first];
    const std::uint16_t* upper = rowAcross(rowTaps[0].index, -1);
    const int upperSlot = acrossRow[0] == rowTaps[0].index ? 0 : 1;
    if (rowPlace.count == 1) {
        // With one tap the same row is passed twice, the second time with weight 0, so no other
        // row is worked out.
        WeighRowsDown(upper, upper, rowTaps[0].weight, 0, count, dst + x0);
        return;
    }
    const std::uint16_t* lower = rowAcross(rowTaps[1].index, upperSlot);
    WeighRowsDown(upper, lower, rowTaps[0].weight, rowTaps[1].weight, count, dst + x0);
}

}  // namespace quorvale
