// ListedObject: what every kind of dynamic object shares. A kind keeps its objects in one
// type-wide list (made by its first Create) and draws them on one layer; once a frame its pass
// removes the objects that died in an earlier frame and updates and draws the living ones.
//
// A new kind is a small file pair: declare its list and layer, derive the class from
// ListedObject<Kind, KindList, KindLayer>, and write Init (which sets the layer), update, Draw and
// remove (which takes its physics objects out of the world and ends with Unlist()).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "objects/object_list.hpp"
#include "objects/object_pass.hpp"
#include "platform/kit.hpp"
#include "tiles/layer.hpp"

namespace quorvale {

template <typename T, std::optional<ObjectList<T>>& List, std::shared_ptr<TLayer>& Layer>
class ListedObject {
public:
    // A new object at the end of the list, not yet in the world (Init puts it there).
    static std::shared_ptr<T> Create() {
        if (!List) List.emplace();
        auto object = std::make_shared<T>();
        object->position_ = List->Append(object);
        return object;
    }

    // One frame of the kind: every object that died in an earlier frame is removed, every live one
    // is updated and drawn at once, in list order, in the layer's scrolled coordinates.
    static void UpdateAll() {
        if (!List) return;
        SetLayerOrigin(Layer.get());
        List->Walk([](T& object) {
            if (object._life == 0) {
                object.remove();
            } else {
                object.update();
                object.Draw();
            }
        });
        SetDrawOrigin(0.0f, 0.0f);
    }

    // The kind's objects drawn where they are, in list order, with nothing updated or removed: a
    // frame in which time stands still shows what the last frame showed.
    static void DrawAllInPlace() {
        if (!List) return;
        SetLayerOrigin(Layer.get());
        List->Walk([](T& object) { object.Draw(); });
        SetDrawOrigin(0.0f, 0.0f);
    }

    // Removes every object of the kind and forgets its list and layer, as before its first Create.
    static void Reset() {
        if (List) List->Walk([](T& object) { object.remove(); });
        List.reset();
        Layer.reset();
    }

    // The number of objects in the list.
    static int32_t Length() { return List ? List->Length() : 0; }

protected:
    // Takes this object out of the list, once; the walk in progress keeps it alive until it moves
    // on. The list may have been reset already (a squid's tentacle removed after the tentacles').
    void Unlist() {
        if (List) List->Unlink(position_);
    }

private:
    std::optional<typename ObjectList<T>::Position> position_;
};

}  // namespace quorvale
