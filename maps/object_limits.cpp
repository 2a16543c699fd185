/*
 * Keeps a running total of objects and a separate limit on one shape's points, refusing through
 * the caller's place.
 */
#include "maps/reading.hpp"

namespace quorvale::tiled::reading {

void ObjectBudget::Take(int64_t objects, const Place& place) {
    // Comparing with what is left avoids overflowing the sum.
    if (objects > kMaxObjectsInAll - used_) {
        place.Fail("more than " + std::to_string(kMaxObjectsInAll) + " objects in all");
    }
    used_ += objects;
}

void ObjectBudget::RequirePointCount(int64_t points, const Place& place) {
    if (points > kMaxObjectPoints) {
        place.Fail(std::to_string(points) + " points, more than the " + std::to_string(kMaxObjectPoints) +
                   " a polygon or polyline may have");
    }
}

}  // namespace quorvale::tiled::reading
