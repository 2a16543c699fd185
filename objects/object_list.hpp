// ObjectList: a type-wide list that owns its objects through shared references. An object can take
// itself out while the list is being walked: the walk has already stepped past it.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <optional>

namespace quorvale {

template <typename T>
class ObjectList {
public:
    using Ref = std::shared_ptr<T>;
    using Position = typename std::list<Ref>::iterator;

    Position Append(Ref object) { return items_.insert(items_.end(), std::move(object)); }
    // Takes out the object at `position`, once: the position is forgotten, so a second call does
    // nothing.
    void Unlink(std::optional<Position>& position) {
        if (!position) return;
        items_.erase(*position);
        position.reset();
    }
    int32_t Length() const { return static_cast<int32_t>(items_.size()); }

    // Visits every object front to back. The visitor may unlink the object it is given.
    template <typename Visit>
    void Walk(Visit visit) {
        for (auto it = items_.begin(); it != items_.end();) {
            auto next = std::next(it);
            Ref keep = *it;  // alive for the visit even if it unlinks itself
            visit(*keep);
            it = next;
        }
    }

    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

private:
    std::list<Ref> items_;
};

}  // namespace quorvale
