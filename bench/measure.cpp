/*
 * Supplies the clocks, median, memory readings and crossing count behind the benchmark's figures.
 * Times are taken as differences of two readings, in milliseconds with fractions. Crossings are
 * found with a grid filled once from the level: a short move is tested against the segments listed
 * in its starting cell, a longer one against all that were kept.
 */
#include "bench/measure.hpp"

#include <sys/resource.h>
#include <unistd.h>

#include <time.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>

namespace quorvale::bench {
namespace {

// Cell side, and also the length below which a move is looked up in the grid. The two must stay
// the same, as the cells are padded for moves of one cell.
constexpr float kCell = 48.0f;
constexpr float kWorldW = 2016.0f, kWorldH = 768.0f;

// Its sign tells on which side of the line from o to a the point b lies; 0 means on the line.
float Cross(CPVect o, CPVect a, CPVect b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

// Proper intersection: the ends of each lie strictly on both sides of the other. A centre that
// only touches a segment's line (resting on it) is no crossing.
bool Crosses(CPVect p, CPVect q, CPVect a, CPVect b) {
    // With a = (0,0), b = (10,0), a move from (5,-1) to (5,1) gives -10 and 10, then 10 and -10: a
    // crossing. Ending at (5,0) makes d2 zero, so none.
    const float d1 = Cross(a, b, p), d2 = Cross(a, b, q);
    const float d3 = Cross(p, q, a), d4 = Cross(p, q, b);
    return ((d1 > 0.0f && d2 < 0.0f) || (d1 < 0.0f && d2 > 0.0f)) &&
           ((d3 > 0.0f && d4 < 0.0f) || (d3 < 0.0f && d4 > 0.0f));
}

}  // namespace

double MillisSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double ProcessCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1.0e6;
}

double ThreadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1.0e6;
}

// Takes a copy, because nth_element reorders it.
double Median(std::vector<double> values) {
    if (values.empty()) return 0.0;
    const size_t mid = values.size() / 2;
    // For {4,1,3,2} mid is 2 and the value there becomes 3; the largest before it is 2, so the
    // median is 2.5.
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(mid), values.end());
    double m = values[mid];
    if (values.size() % 2 == 0)
        m = (m + *std::max_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(mid))) / 2.0;
    return m;
}

CrossingCounter::CrossingCounter(const std::vector<LevelSegment>& level) {
    // The extra column and row take points on the far edge: x = 2016 falls in column 42 of 0 to
    // 42.
    columns_ = static_cast<int32_t>(kWorldW / kCell) + 1;
    rows_ = static_cast<int32_t>(kWorldH / kCell) + 1;
    grid_.resize(static_cast<size_t>(columns_ * rows_));
    for (const LevelSegment& s : level) {
        if (s.collisionType != 0) continue;
        const int32_t id = static_cast<int32_t>(tiles_.size());
        tiles_.push_back(s);
        // Every cell that a move of up to one cell could reach from the segment.
        const int32_t c0 = std::max(0, static_cast<int32_t>(std::floor(std::fmin(s.a.x, s.b.x) / kCell)) - 1);
        const int32_t c1 =
            std::min(columns_ - 1, static_cast<int32_t>(std::floor(std::fmax(s.a.x, s.b.x) / kCell)) + 1);
        const int32_t r0 = std::max(0, static_cast<int32_t>(std::floor(std::fmin(s.a.y, s.b.y) / kCell)) - 1);
        const int32_t r1 = std::min(rows_ - 1, static_cast<int32_t>(std::floor(std::fmax(s.a.y, s.b.y) / kCell)) + 1);
        for (int32_t r = r0; r <= r1; ++r)
            for (int32_t c = c0; c <= c1; ++c) grid_[static_cast<size_t>(r * columns_ + c)].segments.push_back(id);
    }
}

const std::vector<int32_t>& CrossingCounter::Near(CPVect p) const {
    // Floor matters below zero: a plain cast would put -0.5 into cell 0.
    const int32_t c = static_cast<int32_t>(std::floor(p.x / kCell)), r = static_cast<int32_t>(std::floor(p.y / kCell));
    if (c < 0 || r < 0 || c >= columns_ || r >= rows_) return none_;
    return grid_[static_cast<size_t>(r * columns_ + c)].segments;
}

int32_t CrossingCounter::Count(CPVect from, CPVect to) const {
    const float dx = to.x - from.x, dy = to.y - from.y;
    int32_t n = 0;
    // Compared as squares, which saves the root. A move through two segments counts 2.
    if (dx * dx + dy * dy < kCell * kCell) {
        for (int32_t id : Near(from))
            n += Crosses(from, to, tiles_[static_cast<size_t>(id)].a, tiles_[static_cast<size_t>(id)].b) ? 1 : 0;
        return n;
    }
    // A long jump: every segment.
    for (const LevelSegment& s : tiles_) n += Crosses(from, to, s.a, s.b) ? 1 : 0;
    return n;
}

int64_t ResidentKb() {
    std::ifstream statm("/proc/self/statm");
    int64_t size = 0, resident = 0;
    // The first two fields are in pages: with pages of 4096 bytes each counts as 4 KB. An
    // unreadable file leaves 0.
    statm >> size >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

int64_t PeakResidentKb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Linux already gives this in kilobytes.
    return usage.ru_maxrss;
}

}  // namespace quorvale::bench
