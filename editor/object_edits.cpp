/*
 * Every edit here copies the level's object layers, changes the copy and passes it to Replan,
 * which makes new plans from it; the level given is const and stays as it was. The answer holds
 * the new objects, or none and a note, which is empty when a move comes to nothing. Picking,
 * labelling and outlining join two records of an object by its id: the MapObject in its layer and
 * the ObjectPlan the reader made from it. Points come in the level's pixels, InLayer turns them
 * into what a layer stores, and InLevel turns them back.
 */
#include "editor/object_edits.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <numbers>

#include "level/tiled_level.hpp"
#include "maths/exact_maths.hpp"

namespace quorvale {
namespace {

using tiled::MapObject;
using Shape = tiled::MapObject::Shape;

// Densities in mass per square pixel, against a dropped ball's (kBallDensity, 0.000255: water):
// wood floats at about six tenths of it, stone is two and a half times as heavy, rubber a little
// heavier and ice a little lighter than water. Friction and elasticity as such surfaces behave:
// rubber grips and bounces, ice slides, stone neither slides nor bounces.
const std::array<MaterialPreset, 4> kPresets = {{
    {"wood", {0.00015f, 0.6f, 0.2f}, "#ffb07840"},
    {"stone", {0.00064f, 0.8f, 0.05f}, "#ff8c8c96"},
    {"rubber", {0.00028f, 1.0f, 0.85f}, "#ffc83c3c"},
    {"ice", {0.00023f, 0.03f, 0.05f}, "#ffa8e4ff"},
}};

// A material's number as Tiled would write the float the world takes: the fewest digits that
// read back as that float (0.00015, not 0.000150000007).
std::string Shortest(float value) {
    // Nine significant digits tell apart all floats, so a finite value finds its match in the
    // loop. For 0.00015f one digit gives 0.0002, which reads back as another float; two give
    // 0.00015, which reads back as the same one.
    for (int digits = 1; digits <= 9; ++digits) {
        char text[40];
        std::snprintf(text, sizeof text, "%.*g", digits, static_cast<double>(value));
        // The text is read twice: as a float to compare, and as a double to write. Widening the
        // float itself would bring back the extra digits.
        if (std::strtof(text, nullptr) == value) return tiled::FormatNumber(std::strtod(text, nullptr));
    }
    // Reached only by a value that equals nothing read back, such as NaN.
    return tiled::FormatNumber(static_cast<double>(value));
}

tiled::Property Prop(const std::string& name, const std::string& type, const std::string& value) {
    tiled::Property p;
    p.name = name;
    p.type = type;
    p.value = value;
    return p;
}

// The `joint` property alone marks a joint, whatever its value. A tile object does not count even
// with that property, hence the test of gid.
bool IsJoint(const MapObject& o) {
    return o.shape == Shape::Point && o.gid == 0 && tiled::FindProperty(o.properties, "joint");
}

// Polylines without `rope` set to the text "true" are not ropes: ObjectLabel calls them chains,
// and DeleteObject leaves their properties alone.
bool IsRope(const MapObject& o) {
    const tiled::Property* rope = tiled::FindProperty(o.properties, "rope");
    return o.shape == Shape::Polyline && rope && rope->value == "true";
}

// The object a reference property names (0: none).
int32_t Named(const MapObject& o, const std::string& name) {
    // A property of another type names nothing, even if its text is a number. When the text is no
    // number or does not fit, from_chars leaves `id` at 0.
    const tiled::Property* p = tiled::FindProperty(o.properties, name);
    if (!p || p->type != "object") return 0;
    int32_t id = 0;
    std::from_chars(p->value.data(), p->value.data() + p->value.size(), id);
    return id;
}

// Where the level's pixel `at` is in an object layer's own pixels.
tiled::Point InLayer(const LevelObjects& objects, const tiled::Layer& layer, CPVect at) {
    // Adding the origin goes from the level's pixels to the map's, and taking off the offset goes
    // on to the layer's. With origin x 32 and offset x 10, the level's 100 is stored as 122.
    return {static_cast<double>(at.x) - layer.offsetX + objects.origin.x,
            static_cast<double>(at.y) - layer.offsetY + objects.origin.y};
}

// The inverse of InLayer: with the same origin and offset, 122 comes back as 100. Only joints are
// placed this way here; other objects take their place from their plans.
CPVect InLevel(const LevelObjects& objects, const tiled::Layer& layer, double x, double y) {
    return Vec2(static_cast<float>(x + layer.offsetX - objects.origin.x),
                static_cast<float>(y + layer.offsetY - objects.origin.y));
}

// Indices rather than a pointer, so that a place found in the level's layers also serves in an
// edit's copy of them.
struct Found {
    size_t layer = 0, index = 0;
};

// Looks through the layers in order; if an id occurs twice, the first one is taken.
std::optional<Found> Find(const LevelObjects& objects, int32_t id) {
    for (size_t l = 0; l < objects.layers.size(); ++l) {
        const std::vector<MapObject>& list = objects.layers[l].source.objects;
        for (size_t i = 0; i < list.size(); ++i) {
            if (list[i].id == id) return Found{l, i};
        }
    }
    return std::nullopt;
}

// The pointer leads into `objects.objects` and lasts only while that list is unchanged. Callers
// must expect null, for an id that has no plan.
const ObjectPlan* PlanOf(const LevelObjects& objects, int32_t id) {
    for (const ObjectPlan& plan : objects.objects) {
        if (plan.id == id) return &plan;
    }
    return nullptr;
}

// One above the highest id in all layers: 3 and 7 give 8, and no objects give 1. Once 7 is deleted
// the next is 4, so an id can come back for a new object.
int32_t NextId(const LevelObjects& objects) {
    int32_t next = 1;
    for (const ObjectLayerPlan& layer : objects.layers) {
        for (const MapObject& o : layer.source.objects) next = std::max(next, o.id + 1);
    }
    return next;
}

// Tile objects keep the pictures the level was read with: the reader is asked for them by gid.
struct KnownTiles {
    std::map<uint32_t, ObjectTile> byGid;
};

// `context` must be the KnownTiles that Replan passes beside this function. A gid that no object
// of the level used yields nullopt.
std::optional<ObjectTile> KnownTile(void* context, uint32_t gid) {
    const KnownTiles& known = *static_cast<const KnownTiles*>(context);
    const auto it = known.byGid.find(gid);
    if (it == known.byGid.end()) return std::nullopt;
    return it->second;
}

// Collects the pictures from the plans of the tile objects already there. Objects sharing a gid
// share one entry: emplace keeps the first.
KnownTiles TilesOf(const LevelObjects& objects) {
    KnownTiles known;
    for (const ObjectLayerPlan& layer : objects.layers) {
        for (const MapObject& o : layer.source.objects) {
            if (o.gid == 0) continue;
            const ObjectPlan* plan = PlanOf(objects, o.id);
            if (plan && plan->tile) known.byGid.emplace(o.gid, *plan->tile);
        }
    }
    return known;
}

// Counts the map's objects, joints and ropes included, rather than the plans made from them.
int64_t CountObjects(const LevelObjects& objects) {
    int64_t count = 0;
    for (const ObjectLayerPlan& layer : objects.layers) count += static_cast<int64_t>(layer.source.objects.size());
    return count;
}

// The level's plans made anew from the object layers `layers` by the map reader's rules, or why
// they cannot be (the reader's refusal, without the file it would name, or a limit passed).
ObjectEdit Replan(const LevelDescription& level, std::vector<ObjectLayerPlan> layers, int32_t id) {
    // `after` stays empty until the last step of the try block, so each way out before it tells
    // the caller that nothing changed.
    ObjectEdit edit;
    edit.id = id;
    const LevelObjects& before = level.objects;
    tiled::Map map;
    map.properties = level.properties;
    // Runs in step with `map.layers`: a layer's place in the drawing order belongs to our plan and
    // not to the tiled::Layer, so the reader is handed it separately.
    std::vector<size_t> drawnAfter;
    for (const ObjectLayerPlan& layer : layers) {
        map.layers.push_back(layer.source);
        drawnAfter.push_back(layer.drawnAfter);
    }
    for (const KeptTileSet& kept : before.tileSets) map.tilesets.push_back(kept.set);
    KnownTiles known = TilesOf(before);
    try {
        ObjectReading read = LevelObjectsFromMap(map, "", drawnAfter, before.origin, KnownTile, &known);
        read.objects.tileSets = before.tileSets;
        // Visibility and opacity are carried over by index. This relies on the reader answering
        // the layers in the order they were passed, one for each.
        for (size_t i = 0; i < layers.size(); ++i) {
            read.objects.layers[i].visible = layers[i].visible;
            read.objects.layers[i].opacity = layers[i].opacity;
        }
        // Counted on what was read back; a level with exactly kMaxObjects still passes.
        if (CountObjects(read.objects) > tiled::kMaxObjects) {
            edit.note = "no more objects: a level holds at most " + std::to_string(tiled::kMaxObjects);
            return edit;
        }
        // Called inside the try, so that a MapError thrown here becomes a note like the reader's
        // own, and before `after` is set.
        RequireObjectLimits(read.objects, "");
        edit.after = std::move(read.objects);
    } catch (const tiled::MapError& error) {
        std::string why = error.what();
        // With an empty file name a message can begin with the separator alone: ": bad shape"
        // becomes "refused: bad shape".
        if (why.rfind(": ", 0) == 0) why.erase(0, 2);
        edit.note = "refused: " + why;
    }
    return edit;
}

// The layer new objects go in: the first object layer, or a new one drawn over the foreground.
size_t LayerForNew(const LevelDescription& level, std::vector<ObjectLayerPlan>& layers) {
    // The answer is an index into `layers`, which may have grown by one here. Take references to
    // its elements only after this call.
    if (!layers.empty()) return 0;
    ObjectLayerPlan plan;
    for (size_t i = 0; i < level.layers.size(); ++i) {
        // The loop runs on to the end, so the last foreground layer decides. A foreground at index
        // 1 gives 2: the place right after it.
        if (level.layers[i].role == LayerRole::Foreground) plan.drawnAfter = i + 1;
    }
    plan.source.kind = tiled::Layer::Kind::Objects;
    plan.source.name = "objects";
    layers.push_back(std::move(plan));
    return 0;
}

// Tiled writes an object's properties in the order of their names (and a colour with its alpha):
// the editor's objects are written as Tiled would write them.
void SortAsTiledDoes(tiled::Properties& properties) {
    // Orders by name alone; equal names keep the order they had. A box ends up with body, color,
    // density, elasticity, friction.
    std::stable_sort(properties.begin(), properties.end(), [](const tiled::Property& a, const tiled::Property& b) {
        return a.name < b.name;
    });
}

// A material's properties as docs/levels.md names them, and its colour.
tiled::Properties MaterialProperties(const MaterialPreset& preset) {
    const ObjectMaterial& m = preset.material;
    return {Prop("density", "float", Shortest(m.density)),
            Prop("friction", "float", Shortest(m.friction)),
            Prop("elasticity", "float", Shortest(m.elasticity)),
            Prop("color", "color", preset.colour)};
}

// An empty answer means the drawing may go on. AddObject reads the first two points without a test
// of its own, so the count checked here is its precondition.
std::string DrawingRefusal(const LevelDescription& level, const DrawnObject& drawn) {
    const size_t least = drawn.shape == DrawnShape::Polygon ? 3 : 2;
    if (drawn.points.size() < least) {
        return drawn.shape == DrawnShape::Polygon ? "a polygon needs three corners" : "two points are needed";
    }
    // For a box, the two opposite corners bound the other two, so testing the drawn points covers
    // all four.
    for (const CPVect p : drawn.points) {
        if (std::string outside = OutsideLevel(level, p); !outside.empty()) return outside;
    }
    if (drawn.shape == DrawnShape::Polygon &&
        drawn.points.size() > static_cast<size_t>(tiled::kMaxBodyPolygonCorners)) {
        return "a polygon has at most " + std::to_string(tiled::kMaxBodyPolygonCorners) + " corners";
    }
    return {};
}

// The solid object under a point (a rope's end is tied to one), or 0.
int32_t BodyAt(const LevelDescription& level, CPVect at) {
    // Only the topmost object counts: a joint or rope lying over a body is what ObjectAt finds,
    // and the answer is then 0.
    const int32_t id = ObjectAt(level, at);
    const ObjectPlan* plan = PlanOf(level.objects, id);
    return plan && plan->kind == ObjectKind::Solid ? id : 0;
}

}  // namespace

const std::array<MaterialPreset, 4>& MaterialPresets() { return kPresets; }

std::string OutsideLevel(const LevelDescription& level, CPVect at) {
    const LayerDescription* fg = level.Foreground();
    if (!fg) return "this level has no foreground for objects";
    const float w = static_cast<float>(fg->mapW) * static_cast<float>(fg->tileSet.tileW);
    const float h = static_cast<float>(fg->mapH) * static_cast<float>(fg->tileSet.tileH);
    // Written as a negated "inside" so that NaN, which fails every comparison, is refused too. The
    // far edges count as inside: 40 cells of 32 pixels accept x from 0 to 1280.
    if (!(at.x >= 0.0f && at.y >= 0.0f && at.x <= w && at.y <= h)) return "outside the map: objects go inside it";
    return {};
}

// Checks the drawing, builds one MapObject in the layer's pixels, gives it the properties of its
// kind and material, and lets Replan judge the result. A shape the reader refuses therefore comes
// back as a note.
ObjectEdit AddObject(const LevelDescription& level, const DrawnObject& drawn) {
    if (std::string refusal = DrawingRefusal(level, drawn); !refusal.empty()) return {std::nullopt, refusal, 0};
    std::vector<ObjectLayerPlan> layers = level.objects.layers;
    // The reference is taken from what LayerForNew returns, after it may have added the first
    // layer, and holds until `layers` is moved into Replan.
    tiled::Layer& layer = layers[LayerForNew(level, layers)].source;
    const LevelObjects& objects = level.objects;
    MapObject o;
    o.id = NextId(objects);
    // Indexed by the enum's value, so kPresets must stay in the order of ObjectMaterialName.
    const MaterialPreset& preset = kPresets[static_cast<size_t>(drawn.material)];
    const std::vector<CPVect>& p = drawn.points;
    const tiled::Point first = InLayer(objects, layer, p[0]);
    switch (drawn.shape) {
        case DrawnShape::Box: {
            const tiled::Point second = InLayer(objects, layer, p[1]);
            o.shape = Shape::Rectangle;
            // The corners may be dragged in either direction; the smaller coordinates give the top
            // left. Size and corner are rounded apart from each other: from 10.4 to 20.6 gives x
            // 10 and width 10.
            o.x = std::min(first.x, second.x);
            o.y = std::min(first.y, second.y);
            o.width = std::round(std::fabs(second.x - first.x));
            o.height = std::round(std::fabs(second.y - first.y));
            o.x = std::round(o.x);
            o.y = std::round(o.y);
            // Tested after rounding, so a side of 3.5 counts as 4 and passes.
            if (o.width < kSmallestObject || o.height < kSmallestObject)
                return {std::nullopt, "too small for a box: drag it larger", 0};
            break;
        }
        case DrawnShape::Disc: {
            // The whole-pixel radius is what gets tested: 1.4 becomes 1, a diameter of 2, and is
            // refused; 1.5 becomes 2, a diameter of 4, and passes.
            const double radius = std::round(maths::Hypot(p[1].x - p[0].x, p[1].y - p[0].y));
            if (radius * 2.0 < kSmallestObject) return {std::nullopt, "too small for a disc: drag it larger", 0};
            o.shape = Shape::Ellipse;
            // An ellipse is stored by the top left of its bounding box, not its centre: centre
            // (100, 50) with radius 20 is stored at (80, 30), 40 wide and high.
            o.x = std::round(first.x) - radius;
            o.y = std::round(first.y) - radius;
            o.width = o.height = radius * 2.0;
            break;
        }
        case DrawnShape::Polygon:
        case DrawnShape::Rope: {
            o.shape = drawn.shape == DrawnShape::Polygon ? Shape::Polygon : Shape::Polyline;
            o.x = std::round(first.x);
            o.y = std::round(first.y);
            for (const CPVect point : p) {
                const tiled::Point at = InLayer(objects, layer, point);
                // Points are stored relative to the object's own place. Each is rounded before the
                // subtraction, so the first is (0, 0) and the rest land on whole pixels: x 10.6
                // and 20.4 give a place of 11 and a point at 9.
                o.points.push_back({std::round(at.x) - o.x, std::round(at.y) - o.y});
            }
            break;
        }
    }
    if (drawn.shape == DrawnShape::Rope) {
        o.name = "rope";
        o.properties = {Prop("rope", "bool", "true")};
        // An end on an object is tied to it; elsewhere it hangs loose.
        if (const int32_t a = BodyAt(level, p.front()); a > 0)
            o.properties.push_back(Prop("a", "object", std::to_string(a)));
        // Both ends are looked up in the level as it was before the edit, so the new rope cannot
        // be found as its own anchor.
        if (const int32_t b = BodyAt(level, p.back()); b > 0)
            o.properties.push_back(Prop("b", "object", std::to_string(b)));
    } else {
        // Only bodies carry this property; for a rope `drawn.dynamic` is not read.
        o.properties = {Prop("body", "string", drawn.dynamic ? "dynamic" : "static")};
    }
    for (tiled::Property& property : MaterialProperties(preset)) o.properties.push_back(std::move(property));
    o.type = preset.name;
    SortAsTiledDoes(o.properties);
    const int32_t id = o.id;
    layer.objects.push_back(std::move(o));
    return Replan(level, std::move(layers), id);
}

// Both bodies are checked against their plans before anything is built. With `b` 0 no `b` property
// is written, and the joint holds `a` to the level.
ObjectEdit AddJoint(const LevelDescription& level, JointKind kind, CPVect at, int32_t a, int32_t b) {
    if (std::string outside = OutsideLevel(level, at); !outside.empty()) return {std::nullopt, outside, 0};
    const ObjectPlan* planA = PlanOf(level.objects, a);
    if (!planA || planA->kind != ObjectKind::Solid)
        return {std::nullopt, "a joint holds a body: click on one first", 0};
    if (a == b) return {std::nullopt, "a joint holds two different bodies", 0};
    if (b != 0) {
        const ObjectPlan* planB = PlanOf(level.objects, b);
        if (!planB || planB->kind != ObjectKind::Solid) return {std::nullopt, "a joint holds a body or the level", 0};
    }
    std::vector<ObjectLayerPlan> layers = level.objects.layers;
    // The joint goes in the layer of `a`, whose offset InLayer then uses. The dereference relies
    // on a plan's id also being found in the layers; planA was checked above.
    const size_t into = Find(level.objects, a)->layer;
    tiled::Layer& layer = layers[into].source;
    MapObject o;
    o.id = NextId(level.objects);
    // The name is also written as the value of the `joint` property below, so the two must stay
    // words the reader knows.
    o.name = kind == JointKind::Pivot ? "pivot" : "pin";
    o.shape = Shape::Point;
    const tiled::Point p = InLayer(level.objects, layer, at);
    o.x = std::round(p.x);
    o.y = std::round(p.y);
    o.properties = {Prop("joint", "string", o.name), Prop("a", "object", std::to_string(a))};
    if (b != 0) o.properties.push_back(Prop("b", "object", std::to_string(b)));
    SortAsTiledDoes(o.properties);
    const int32_t id = o.id;
    layer.objects.push_back(std::move(o));
    return Replan(level, std::move(layers), id);
}

ObjectEdit MoveObject(const LevelDescription& level, int32_t id, CPVect by) {
    const std::optional<Found> found = Find(level.objects, id);
    if (!found) return {std::nullopt, "no such object", id};
    std::vector<ObjectLayerPlan> layers = level.objects.layers;
    MapObject& o = layers[found->layer].source.objects[found->index];
    // Moves go by whole pixels: a drag of 0.4 comes to nothing, one of 0.5 moves by 1. An object
    // at a fractional place keeps its fraction.
    o.x += std::round(by.x);
    o.y += std::round(by.y);
    // Compared with the level's own copy, which is untouched. The empty note keeps a tiny drag
    // silent and makes no undo step of it.
    if (o.x == level.objects.layers[found->layer].source.objects[found->index].x &&
        o.y == level.objects.layers[found->layer].source.objects[found->index].y) {
        return {std::nullopt, {}, id};
    }
    // Every corner stays inside the level.
    for (const std::vector<CPVect>& outline : PlacedOutlines(level, id)) {
        // The outlines show the object before the move, so the same rounded step is added to each
        // corner. A joint is tested by the diamond around its point, a disc by sixteen points of
        // its rim.
        for (const CPVect corner : outline) {
            if (std::string outside = OutsideLevel(level, corner.Add(Vec2(std::round(by.x), std::round(by.y))));
                !outside.empty()) {
                return {std::nullopt, "no move out of the map: objects stay inside it", id};
            }
        }
    }
    return Replan(level, std::move(layers), id);
}

// Rotation is stored about the object's own place (x, y), so a new angle alone would swing the
// body around it. The middle is turned by the old and the new angle, and the place is shifted by
// the difference.
ObjectEdit TurnObject(const LevelDescription& level, int32_t id, double degrees) {
    const std::optional<Found> found = Find(level.objects, id);
    if (!found) return {std::nullopt, "no such object", id};
    std::vector<ObjectLayerPlan> layers = level.objects.layers;
    MapObject& o = layers[found->layer].source.objects[found->index];
    if (o.shape == Shape::Point && o.gid == 0) return {std::nullopt, "a joint has no turn: select a body", id};
    // The middle in the object's own axes, which stays where it is.
    tiled::Point middle{o.width / 2.0, o.gid != 0 ? -o.height / 2.0 : o.height / 2.0};
    // Shapes made of points take the mean of their points as the middle, not their width and
    // height. The divisor is at least 1, so an empty list divides by one.
    if (o.shape == Shape::Polygon || o.shape == Shape::Polyline) {
        middle = {0.0, 0.0};
        for (const tiled::Point& p : o.points) middle = {middle.x + p.x, middle.y + p.y};
        const double n = static_cast<double>(std::max<size_t>(o.points.size(), 1));
        middle = {middle.x / n, middle.y / n};
    }
    auto turned = [](tiled::Point p, double turn) {
        const double r = turn * (std::numbers::pi / 180.0), c = maths::Cos(r), s = maths::Sin(r);
        return tiled::Point{p.x * c - p.y * s, p.x * s + p.y * c};
    };
    const tiled::Point was = turned(middle, o.rotation);
    // Keeps the angle from 0 up to but not including 360. fmod keeps the sign, so 0 turned by -15
    // gives -15, and then 345.
    double rotation = std::fmod(o.rotation + degrees, 360.0);
    if (rotation < 0.0) rotation += 360.0;
    const tiled::Point now = turned(middle, rotation);
    o.rotation = rotation;
    // A 40 by 20 box at (100, 100) turned from 0 to 90 degrees: its middle goes from (20, 10) to
    // (-10, 20), so its place shifts by (30, -10) to (130, 90). The middle stays at (120, 110).
    o.x += was.x - now.x;
    o.y += was.y - now.y;
    return Replan(level, std::move(layers), id);
}

ObjectEdit DeleteObject(const LevelDescription& level, int32_t id) {
    if (!Find(level.objects, id)) return {std::nullopt, "no such object", id};
    std::vector<ObjectLayerPlan> layers = level.objects.layers;
    // All layers are gone through, since a joint or rope may lie in another layer than the object
    // it names.
    for (ObjectLayerPlan& layer : layers) {
        std::vector<MapObject>& list = layer.source.objects;
        // References to the object must go with it: NextId can hand its id out again, and a
        // leftover one would then hold a stranger.
        std::erase_if(list, [id](const MapObject& o) {
            return o.id == id || (IsJoint(o) && (Named(o, "a") == id || Named(o, "b") == id));
        });
        for (MapObject& o : list) {
            if (!IsRope(o)) continue;
            // Removes only the tie that names this id; the rope, its other end and its material
            // stay.
            std::erase_if(o.properties, [id](const tiled::Property& p) {
                return (p.name == "a" || p.name == "b") && p.type == "object" && p.value == std::to_string(id);
            });
        }
    }
    return Replan(level, std::move(layers), id);
}

namespace {

// Zero degrees gives the point back unchanged, without rounding. With y pointing down, a positive
// angle turns clockwise on the screen.
CPVect Turned(CPVect p, float degrees) {
    if (degrees == 0.0f) return p;
    const double r = static_cast<double>(degrees) * (std::numbers::pi / 180.0), c = maths::Cos(r), s = maths::Sin(r);
    return Vec2(static_cast<float>(p.x * c - p.y * s), static_cast<float>(p.x * s + p.y * c));
}

// A point is inside unless it lies left of one edge and right of another, so the corners may run
// either way round. A point on the outline counts as inside. For the square (0, 0) to (10, 10),
// the point (15, 5) gives 50 on the top edge and -50 on the right one: outside. It holds for
// convex corners only.
bool InsideConvex(const std::vector<CPVect>& corners, CPVect p) {
    bool left = false, right = false;
    for (size_t i = 0; i < corners.size(); ++i) {
        const CPVect a = corners[i], b = corners[(i + 1) % corners.size()];
        const float cross = (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
        left |= cross > 0.0f;
        right |= cross < 0.0f;
    }
    return !(left && right);
}

// `t` is where the nearest point lies along the segment, kept within its ends. From (13, 4) to the
// segment (0, 0)-(10, 0), 1.3 is cut to 1 and the distance is 5. A segment without length is
// measured as its point `a`.
float DistanceToSegment(CPVect p, CPVect a, CPVect b) {
    const float dx = b.x - a.x, dy = b.y - a.y, length = dx * dx + dy * dy;
    const float t = length > 0.0f ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / length, 0.0f, 1.0f) : 0.0f;
    return maths::Hypot(p.x - (a.x + dx * t), p.y - (a.y + dy * t));
}

constexpr float kJointReach = 6.0f;  // pixels around a joint's point that pick it

bool Holds(const ObjectPlan& plan, CPVect at) {
    // Points of a plan that is not solid are already in the level's pixels, so they are used
    // without position or angle. One point alone has no segment and holds nothing.
    if (plan.kind != ObjectKind::Solid) {
        for (size_t i = 1; i < plan.points.size(); ++i) {
            if (DistanceToSegment(at, plan.points[i - 1], plan.points[i]) <= kRopeLinkRadius) return true;
        }
        return false;
    }
    // Undoes what PlacedOutlines does to place a corner, in reverse order: take off the position,
    // then turn back.
    const CPVect local = Turned(at.Sub(plan.position), -plan.degrees);
    for (const ConvexPart& part : plan.parts) {
        // A part without corners is a disc. The test must come first, since InsideConvex answers
        // true for an empty list.
        if (part.corners.empty() ? maths::Hypot(local.x - part.centre.x, local.y - part.centre.y) <= part.radius
                                 : InsideConvex(part.corners, local)) {
            return true;
        }
    }
    return false;
}

}  // namespace

int32_t ObjectAt(const LevelDescription& level, CPVect at) {
    const LevelObjects& objects = level.objects;
    // Counts down from the last layer and, within it, the last object, so what is drawn on top
    // wins. The decrement inside the test lets the unsigned index reach 0 and handles empty lists.
    for (size_t l = objects.layers.size(); l-- > 0;) {
        const tiled::Layer& layer = objects.layers[l].source;
        for (size_t i = layer.objects.size(); i-- > 0;) {
            const MapObject& o = layer.objects[i];
            // Joints are picked by their distance from the point and go no further, even when the
            // click is out of reach.
            if (IsJoint(o)) {
                const CPVect p = InLevel(objects, layer, o.x, o.y);
                if (maths::Hypot(p.x - at.x, p.y - at.y) <= kJointReach) return o.id;
                continue;
            }
            const ObjectPlan* plan = PlanOf(objects, o.id);
            if (plan && Holds(*plan, at)) return o.id;
        }
    }
    return 0;
}

// An id without a plan answers false, so what ObjectAt found can be passed straight in, a miss
// included.
bool IsBody(const LevelDescription& level, int32_t id) {
    const ObjectPlan* plan = PlanOf(level.objects, id);
    return plan && plan->kind == ObjectKind::Solid;
}

// The word "nothing" is relied on: ObjectTools compares against it to learn that an id is gone
// from the level.
std::string ObjectLabel(const LevelDescription& level, int32_t id) {
    const std::optional<Found> found = Find(level.objects, id);
    if (!found) return "nothing";
    const MapObject& o = level.objects.layers[found->layer].source.objects[found->index];
    std::string kind;
    if (IsJoint(o)) return tiled::FindProperty(o.properties, "joint")->value + " " + std::to_string(id);
    // The order matters: a tile object is named by its gid whatever its shape, and ropes are taken
    // out before the other polylines, which are chains.
    if (o.gid != 0)
        kind = "tile object";
    else if (IsRope(o))
        kind = "rope";
    else if (o.shape == Shape::Rectangle)
        kind = "box";
    else if (o.shape == Shape::Ellipse)
        kind = "disc";
    else if (o.shape == Shape::Polygon)
        kind = "polygon";
    else if (o.shape == Shape::Polyline)
        kind = "chain";
    else
        kind = "point";
    const ObjectPlan* plan = PlanOf(level.objects, id);
    std::string label = kind + " " + std::to_string(id);
    if (!plan) return label;
    // An object without a class shows only its behaviour, as in "box 3 (static)".
    std::string what = o.type.empty() ? "" : o.type + ", ";
    return label + " (" + what + (plan->dynamic ? "dynamic" : "static") + ")";
}

// An unknown id, or one that is no joint and has no plan, gives an empty list. Corners come in
// order without the first repeated, so the caller decides whether to close the line.
std::vector<std::vector<CPVect>> PlacedOutlines(const LevelDescription& level, int32_t id) {
    std::vector<std::vector<CPVect>> outlines;
    const std::optional<Found> found = Find(level.objects, id);
    if (!found) return outlines;
    const tiled::Layer& layer = level.objects.layers[found->layer].source;
    const MapObject& o = layer.objects[found->index];
    if (IsJoint(o)) {
        const CPVect p = InLevel(level.objects, layer, o.x, o.y);
        const float r = kJointReach;
        outlines.push_back({p.Add(Vec2(0, -r)), p.Add(Vec2(r, 0)), p.Add(Vec2(0, r)), p.Add(Vec2(-r, 0))});
        return outlines;
    }
    const ObjectPlan* plan = PlanOf(level.objects, id);
    if (!plan) return outlines;
    if (plan->kind != ObjectKind::Solid) {
        outlines.push_back(plan->points);
        return outlines;
    }
    // Turns about the body's own origin first and moves it second; Holds undoes this the other way
    // round.
    auto place = [&](CPVect local) { return plan->position.Add(Turned(local, plan->degrees)); };
    std::vector<CPVect> outline;
    for (const CPVect corner : plan->outline) outline.push_back(place(corner));
    if (!outline.empty()) outlines.push_back(std::move(outline));
    for (const ConvexPart& part : plan->parts) {
        // Parts with corners are left to the plan's outline above; only discs get a ring of their
        // own.
        if (!part.corners.empty()) continue;
        std::vector<CPVect> disc;
        // Sixteen points, 22.5 degrees apart: k 0 lies to the right of the centre, k 4 a radius
        // below it.
        for (int32_t k = 0; k < 16; ++k) {
            const double t = 2.0 * std::numbers::pi * k / 16.0;
            disc.push_back(place(part.centre.Add(Vec2(static_cast<float>(part.radius * maths::Cos(t)),
                                                      static_cast<float>(part.radius * maths::Sin(t))))));
        }
        outlines.push_back(std::move(disc));
    }
    return outlines;
}

}  // namespace quorvale
