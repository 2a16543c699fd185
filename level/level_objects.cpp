/*
 * Turns the object layers of a Tiled map into plans for bodies, chains, ropes, joints and spawn
 * points, in the level's coordinates and without creating anything in the physics world. Layers
 * and objects are read in the map's order; references between objects are set aside as ids and
 * resolved once the last object is read, because an object may name one that comes later. Solid
 * shapes are split into convex parts around their centroid, with mass and moment worked out from
 * the density. Joints and ropes refer to objects by index in the result, so that list must keep
 * its order. A mistake in the map throws MapError naming the file and the object, while sizeless,
 * text and template objects are merely counted and noted.
 */
#include "level/level_objects.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <numbers>

#include "maths/exact_maths.hpp"
#include "physics/library.hpp"

namespace quorvale {
namespace {

using tiled::MapError;
using tiled::MapObject;
using tiled::Properties;
using tiled::Property;
using Shape = tiled::MapObject::Shape;

const std::string kPlayer = "player";
// Material's refusal writes this number out in its text, so the two change together.
constexpr double kMostMaterial = 1.0e6;
constexpr double kFarthest = tiled::kMaxObjectReach;
const std::string kSquid = "squid";

// Always throws. Being marked noreturn, it can end functions such as Flag and Dynamic that have no
// value left to return.
[[noreturn]] void Refuse(const std::string& file, const std::string& where, const std::string& what) {
    throw MapError(file + ": " + where + ": " + what);
}

struct D2 {
    double x = 0.0, y = 0.0;
};

CPVect ToVect(D2 p) { return Vec2(static_cast<float>(p.x), static_cast<float>(p.y)); }

// An object's place in the level: Tiled turns it about its own (x, y), clockwise on screen.
struct Placement {
    // In level pixels, with the layer's offset added and the level's origin taken away.
    D2 at;
    double cosine = 1.0, sine = 0.0;
    // With a quarter turn (cosine 0, sine 1) the local point (10, 0) lands 10 pixels below `at`,
    // which is clockwise since y grows downwards.
    D2 Apply(D2 local) const {
        return {at.x + local.x * cosine - local.y * sine, at.y + local.x * sine + local.y * cosine};
    }
};

// An object at x 100 in a layer offset by 20, with the origin at 50, is placed at 70. An unturned
// object gets exactly 1 and 0, so its coordinates pick up no rounding from the trigonometry.
Placement PlacementOf(const MapObject& o, const tiled::Layer& layer, CPVect origin) {
    const double radians = o.rotation * (std::numbers::pi / 180.0);
    return {{o.x + layer.offsetX - origin.x, o.y + layer.offsetY - origin.y},
            o.rotation == 0.0 ? 1.0 : maths::Cos(radians),
            o.rotation == 0.0 ? 0.0 : maths::Sin(radians)};
}

// An object's properties, then those its class carries (a map property of type class named as the
// class), then nothing.
class ObjectProperties {
public:
    // Refers to the object's own properties and so must not outlive the object. An object without
    // a class is not looked up among the map's properties.
    ObjectProperties(const MapObject& o, const Properties& mapProperties) : own_(o.properties) {
        if (o.type.empty()) return;
        if (const Property* p = tiled::FindProperty(mapProperties, o.type)) classMembers_ = tiled::ClassMembers(*p);
    }
    // The object's own value comes first, so an object can override what its class says.
    const Property* Find(const std::string& name) const {
        if (const Property* p = tiled::FindProperty(own_, name)) return p;
        return tiled::FindProperty(classMembers_, name);
    }

private:
    const Properties& own_;
    Properties classMembers_;
};

// The state of one reading. It refers to the map and the file name, which must outlive it, and
// Read moves the result out, so a Reader serves for a single call.
class Reader {
public:
    Reader(const tiled::Map& map, const std::string& file, CPVect origin, TilePictureSource tiles, void* tileContext)
        : map_(map), file_(file), origin_(origin), tiles_(tiles), tileContext_(tileContext) {}

    ObjectReading Read(const std::vector<size_t>& drawnAfter) {
        for (size_t i = 0; i < map_.layers.size(); ++i) {
            const tiled::Layer& layer = map_.layers[i];
            if (layer.kind != tiled::Layer::Kind::Objects) continue;
            ObjectLayerPlan plan;
            // `drawnAfter` goes by the index among all of the map's layers, not just the object
            // layers. A layer it does not reach gets 0, before the first tile layer.
            plan.drawnAfter = i < drawnAfter.size() ? drawnAfter[i] : 0;
            plan.visible = layer.visible;
            plan.opacity = static_cast<float>(std::clamp(layer.opacity, 0.0, 1.0));
            // The layer is copied whole, including the objects that make nothing in the world.
            plan.source = layer;
            out_.objects.layers.push_back(std::move(plan));
            const size_t layerIndex = out_.objects.layers.size() - 1;
            for (const MapObject& o : layer.objects) ReadObject(layer, layerIndex, o);
        }
        // Must wait until the last layer is read, since a joint may name an object of a later
        // layer.
        ResolveReferences();
        if (sizeless_ > 0) {
            out_.notes.push_back(file_ + ": " + std::to_string(sizeless_) +
                                 " rectangles or ellipses of no size are left out of the world");
        }
        if (kept_ > 0) {
            out_.notes.push_back(file_ + ": " + std::to_string(kept_) +
                                 " text or template objects are kept in the map but not in the world");
        }
        out_.objects.origin = origin_;
        // The result is a member, which a plain return would copy; afterwards it is left moved
        // from.
        return std::move(out_);
    }

private:
    std::string Where(const tiled::Layer& layer, const MapObject& o) const {
        return "layer '" + layer.name + "' object " + std::to_string(o.id) +
               (o.name.empty() ? "" : " '" + o.name + "'");
    }

    // The property's declared type counts as well as its text: a string property holding 5 is
    // refused. An absent property gives the fallback.
    double Number(const ObjectProperties& props, const std::string& name, double fallback,
                  const std::string& where) const {
        const Property* p = props.Find(name);
        if (!p) return fallback;
        double value = 0.0;
        if ((p->type != "float" && p->type != "int") || !tiled::ParseDouble(p->value, value) || !std::isfinite(value)) {
            Refuse(file_, where, "property '" + name + "' must be a number, not '" + p->value + "'");
        }
        return value;
    }

    // Goes by the text alone, whatever type the property has; "1" or "True" is refused. Absent
    // means false.
    bool Flag(const ObjectProperties& props, const std::string& name, const std::string& where) const {
        const Property* p = props.Find(name);
        if (!p) return false;
        if (p->value == "true") return true;
        if (p->value == "false") return false;
        Refuse(file_, where, "property '" + name + "' must be true or false, not '" + p->value + "'");
    }

    // Checked as doubles, before they are narrowed to floats. What the map leaves out comes from
    // ObjectMaterial's own defaults.
    ObjectMaterial Material(const ObjectProperties& props, const std::string& where) const {
        const ObjectMaterial defaults;
        const double density = Number(props, "density", defaults.density, where);
        const double friction = Number(props, "friction", defaults.friction, where);
        const double elasticity = Number(props, "elasticity", defaults.elasticity, where);
        if (!(density > 0.0)) Refuse(file_, where, "its density must be more than 0");
        if (friction < 0.0 || elasticity < 0.0) Refuse(file_, where, "friction and elasticity must not be negative");
        if (density > kMostMaterial || friction > kMostMaterial || elasticity > kMostMaterial) {
            Refuse(file_, where, "density, friction and elasticity must be at most 1000000");
        }
        return {static_cast<float>(density), static_cast<float>(friction), static_cast<float>(elasticity)};
    }

    // Every coordinate within kFarthest pixels, so that it has a float of its own.
    void RequireNear(const MapObject& o, const tiled::Layer& layer, const std::string& where) const {
        // Written as "within" rather than "beyond" so that NaN, for which any comparison fails, is
        // refused as well.
        auto near = [](double v) { return std::fabs(v) <= kFarthest; };
        bool ok = near(o.x + layer.offsetX) && near(o.y + layer.offsetY) && near(o.width) && near(o.height);
        for (const tiled::Point& p : o.points) ok = ok && near(p.x) && near(p.y);
        if (!ok) Refuse(file_, where, "it lies or reaches beyond 10000000 pixels");
    }

    // The caller sets the default: solid shapes are dynamic unless told otherwise, polylines
    // static.
    bool Dynamic(const ObjectProperties& props, bool byDefault, const std::string& where) const {
        const Property* p = props.Find("body");
        if (!p) return byDefault;
        if (p->value == "static") return false;
        if (p->value == "dynamic") return true;
        if (p->value == "kinematic") {
            Refuse(file_, where, "kinematic bodies are not supported yet: make it static or dynamic");
        }
        Refuse(file_, where, "property 'body' must be static or dynamic, not '" + p->value + "'");
    }

    // The object's or its class's `color` comes first, then the layer's. A `color` that is present
    // but empty does not fall back to the layer's colour; it gives the grey below. The result is
    // 0xrrggbbaa.
    uint32_t Colour(const ObjectProperties& props, const tiled::Layer& layer, const std::string& where) const {
        const Property* p = props.Find("color");
        const std::string text = p ? p->value : layer.color;
        if (text.empty()) return 0xA0A0A4FFu;  // Tiled's own object colour
        const auto parsed = ParseColour(text);
        if (!parsed) Refuse(file_, where, "'" + text + "' is not a colour (#rrggbb or #aarrggbb)");
        return *parsed;
    }

    // Gives 0xrrggbbaa, or none for a wrong length, a first character other than # or a digit that
    // is not hexadecimal. "#FF0000" becomes 0xFF0000FF, opaque, and "#80FF0000" becomes
    // 0xFF000080.
    static std::optional<uint32_t> ParseColour(const std::string& text) {
        if (text.size() != 7 && text.size() != 9) return std::nullopt;
        if (text[0] != '#') return std::nullopt;
        uint32_t value = 0;
        for (size_t i = 1; i < text.size(); ++i) {
            const char c = text[i];
            const int digit = c >= '0' && c <= '9'   ? c - '0'
                              : c >= 'a' && c <= 'f' ? c - 'a' + 10
                              : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                     : -1;
            if (digit < 0) return std::nullopt;
            // Eight digits fill the 32 bits exactly, so nothing is lost while reading; the shift
            // below then pushes the leading alpha out, and it is put back at the low end.
            value = value * 16 + static_cast<uint32_t>(digit);
        }
        if (text.size() == 7) return (value << 8) | 0xFFu;
        return (value << 8) | (value >> 24);  // #aarrggbb to 0xrrggbbaa
    }

    // A reference to another object by Tiled's id (an `object` property), kept until every
    // object has been read; 0 and absent are "none".
    int32_t ObjectId(const ObjectProperties& props, const std::string& name, const std::string& where) const {
        const Property* p = props.Find(name);
        if (!p) return 0;
        // A bool instead of an object stands for the level itself when true, passed on as -1, and
        // for no object when false.
        if (p->type == "bool") return p->value == "true" ? -1 : 0;
        int64_t id = 0;
        const char* end = p->value.data() + p->value.size();
        const auto [stop, error] = std::from_chars(p->value.data(), end, id);
        // The number must take up the whole text, so "12x" is refused although it begins with
        // digits.
        if (p->type != "object" || error != std::errc() || stop != end) {
            Refuse(file_, where, "property '" + name + "' must name an object (Tiled's type 'object')");
        }
        // An id beyond every object's range names none (0), as does a negative one.
        return id > 0 && id <= INT32_MAX ? static_cast<int32_t>(id) : 0;
    }

    // A rectangle or ellipse Tiled was never given a size for (a tile object takes its tile's).
    static bool HasNoSize(const MapObject& o) {
        // Polygons and lines have points instead of a size, so they are not judged here. One side
        // of 0 is enough: 10 by 0 counts as sizeless.
        if (o.gid != 0 || (o.shape != Shape::Rectangle && o.shape != Shape::Ellipse)) return false;
        return !(o.width > 0.0 && o.height > 0.0);
    }

    // The order of the tests decides what can refuse a map: text and template objects and the
    // player's start are passed over before their place or properties are looked at, and sizeless
    // shapes before their colour and material. Objects that leave early get no index, so a joint
    // that names one is refused.
    void ReadObject(const tiled::Layer& layer, size_t layerIndex, const MapObject& o) {
        if (!o.templateFile.empty() || o.text) {
            ++kept_;
            return;
        }
        if (o.name == kPlayer) return;  // the player's start, read with the level, whatever its shape
        const std::string where = Where(layer, o);
        RequireNear(o, layer, where);
        const ObjectProperties props(o, map_.properties);
        const Placement place = PlacementOf(o, layer, origin_);
        // The shape says nothing for a tile object, which is told by its gid; hence the second
        // test here and for polylines.
        if (o.shape == Shape::Point && o.gid == 0) {
            ReadPoint(o, props, place, where);
            return;
        }
        if (HasNoSize(o)) {
            ++sizeless_;
            return;
        }
        ObjectPlan plan;
        plan.id = o.id;
        plan.name = o.name;
        plan.layer = layerIndex;
        plan.colour = Colour(props, layer, where);
        plan.material = Material(props, where);
        if (o.shape == Shape::Polyline && o.gid == 0) {
            ReadLine(o, props, place, where, plan);
        } else {
            plan.dynamic = Dynamic(props, true, where);
            ReadSolid(o, place, where, plan);
        }
        // Must come before the push, while the size is still the index the plan is about to get.
        // If an id occurs twice, the later object takes it.
        indexOfId_[o.id] = static_cast<int32_t>(out_.objects.objects.size());
        out_.objects.objects.push_back(std::move(plan));
    }

    // A point makes no body. It is a joint if it has that property, and then nothing else;
    // otherwise it can be a source of rain, a squid's start, or both. Any other point leaves
    // nothing behind.
    void ReadPoint(const MapObject& o, const ObjectProperties& props, const Placement& place,
                   const std::string& where) {
        const CPVect at = ToVect(place.at);
        const Property* joint = props.Find("joint");
        if (joint) {
            PendingJoint pending;
            if (joint->value == "pivot") {
                pending.plan.kind = JointPlan::Kind::Pivot;
            } else if (joint->value == "pin") {
                pending.plan.kind = JointPlan::Kind::Pin;
            } else {
                Refuse(file_, where, "property 'joint' must be pivot or pin, not '" + joint->value + "'");
            }
            pending.plan.at = at;
            pending.a = ObjectId(props, "a", where);
            pending.b = ObjectId(props, "b", where);
            // The level cannot be the first end, so `true` (-1) is refused here along with none
            // (0); the second end may be either.
            if (pending.a <= 0) Refuse(file_, where, "a joint needs property 'a' naming the object it holds");
            pending.where = where;
            joints_.push_back(std::move(pending));
            return;
        }
        if (const Property* rain = props.Find("rain")) {
            const double every = Number(props, "rain", 0.0, where);
            // Written so that 0, 0.5 and 2.5 are refused as well as anything above a million,
            // which also keeps the conversion to 32 bits in range.
            if (!(every >= 1.0) || every > 1.0e6 || std::floor(every) != every) {
                Refuse(
                    file_, where, "property 'rain' must be a whole number of frames from 1, not '" + rain->value + "'");
            }
            out_.objects.spawns.push_back({SpawnPlan::Kind::Rain, at, static_cast<int32_t>(every)});
        }
        if (o.name == kSquid) out_.objects.spawns.push_back({SpawnPlan::Kind::Squid, at, 0});
    }

    // A polyline: a static chain, or a rope with `rope` = true.
    void ReadLine(const MapObject& o, const ObjectProperties& props, const Placement& place, const std::string& where,
                  ObjectPlan& plan) {
        if (o.points.size() < 2) Refuse(file_, where, "a polyline needs two points or more");
        // Lines keep their points in level coordinates, already turned, whereas solids keep theirs
        // around a centroid.
        for (const tiled::Point& p : o.points) plan.points.push_back(ToVect(place.Apply({p.x, p.y})));
        if (!Flag(props, "rope", where)) {
            plan.kind = ObjectKind::Chain;
            // Reached by chains alone: for a rope the property `body` is not read, and it is
            // dynamic regardless.
            plan.dynamic = Dynamic(props, false, where);
            if (plan.dynamic) Refuse(file_, where, "a polyline is static unless it is a rope (property 'rope')");
            return;
        }
        plan.kind = ObjectKind::Rope;
        plan.dynamic = true;
        // Measured between the placed points; turning and moving do not change it beyond rounding.
        double length = 0.0;
        for (size_t i = 1; i < plan.points.size(); ++i) {
            const double dx = plan.points[i].x - plan.points[i - 1].x, dy = plan.points[i].y - plan.points[i - 1].y;
            length += std::sqrt(dx * dx + dy * dy);
        }
        // As many spacings as cover the length, and one link more for the far end: a length of 2.5
        // spacings needs 3 + 1 = 4 links.
        const double links = std::ceil(length / kRopeLinkSpacing) + 1.0;
        if (links > kMaxRopeLinks) {
            Refuse(file_,
                   where,
                   "a rope of " + std::to_string(static_cast<int64_t>(length)) + " pixels is longer than the " +
                       std::to_string(static_cast<int32_t>((kMaxRopeLinks - 1) * kRopeLinkSpacing)) + " a rope may be");
        }
        // The rope's own plan is not in the list yet. The size is its index only because
        // ReadObject pushes this plan next, with nothing pushed in between.
        PendingEnds ends{out_.objects.objects.size(), ObjectId(props, "a", where), ObjectId(props, "b", where), where};
        ropeEnds_.push_back(ends);
    }

    // The shape in the object's own axes: the outline, or a disc.
    struct LocalShape {
        // Empty for a disc, whose centre and radius are used instead; those two mean nothing for
        // an outline.
        std::vector<D2> outline;
        bool disc = false;
        D2 centre;
        double radius = 0.0;
    };

    // Gives the shape unturned, measured from the object's (x, y); ReadSolid applies the placement
    // later. Polylines and plain points do not come here, as ReadObject sends them elsewhere.
    LocalShape LocalShapeOf(const MapObject& o, const std::string& where) const {
        LocalShape s;
        const double w = o.width, h = o.height;
        if (o.gid != 0) {
            // A tile object stands on its (x, y): its box reaches up from there.
            s.outline = {{0, -h}, {w, -h}, {w, 0}, {0, 0}};
            return s;
        }
        switch (o.shape) {
            case Shape::Rectangle: s.outline = {{0, 0}, {w, 0}, {w, h}, {0, h}}; break;
            case Shape::Ellipse:
                // Equal sides make a true circle: 30 by 30 is a disc of radius 15 around (15, 15).
                // Any difference, however small, makes a polygon of kEllipseCorners corners.
                if (w == h) {
                    s.disc = true;
                    s.centre = {w / 2.0, h / 2.0};
                    s.radius = w / 2.0;
                    break;
                }
                for (int32_t i = 0; i < kEllipseCorners; ++i) {
                    const double t = 2.0 * std::numbers::pi * i / kEllipseCorners;
                    s.outline.push_back({w / 2.0 + w / 2.0 * maths::Cos(t), h / 2.0 + h / 2.0 * maths::Sin(t)});
                }
                break;
            case Shape::Polygon:
                for (const tiled::Point& p : o.points) s.outline.push_back({p.x, p.y});
                break;
            default: break;
        }
        // A polygon is exempt because its extent lies in its points, not in the width and height.
        if (!s.disc && !(w > 0.0 && h > 0.0) && o.shape != Shape::Polygon) {
            Refuse(file_, where, "a shape needs a width and a height more than 0");
        }
        if (s.disc && !(s.radius > 0.0)) Refuse(file_, where, "a shape needs a width and a height more than 0");
        return s;
    }

    // Fills in the plan's body: the size and picture of a tile, the convex parts, then position,
    // mass and moment. Parts and outline are stored relative to the centroid and unturned, with
    // the angle kept apart in `degrees`, so whoever builds the body must apply position and angle
    // together.
    void ReadSolid(const MapObject& o, const Placement& place, const std::string& where, ObjectPlan& plan) {
        if (o.gid == 0 && o.shape == Shape::Polygon && o.points.size() > tiled::kMaxBodyPolygonCorners) {
            Refuse(file_,
                   where,
                   std::to_string(o.points.size()) + " corners: a polygon made a body has at most " +
                       std::to_string(tiled::kMaxBodyPolygonCorners));
        }
        // A copy, because a tile object may need a size filled in and the map is read-only.
        MapObject sized = o;
        if (o.gid != 0) {
            // Without a function to supply pictures, any tile object is refused.
            std::optional<ObjectTile> tile = tiles_ ? tiles_(tileContext_, o.gid) : std::nullopt;
            if (!tile) {
                Refuse(file_,
                       where,
                       "its tile's picture cannot be made (a tile that is not square cannot be turned a quarter)");
            }
            // Each side is filled in by itself, so a given width stays when just the height is 0.
            if (sized.width == 0.0) sized.width = tile->width;
            if (sized.height == 0.0) sized.height = tile->height;
            plan.tile = std::move(tile);
        }
        const LocalShape shape = LocalShapeOf(sized, where);
        // The parts in the object's axes, their areas and centroids.
        std::vector<std::vector<CPVect>> polygons;
        double area = 0.0, cx = 0.0, cy = 0.0;
        if (shape.disc) {
            area = std::numbers::pi * shape.radius * shape.radius;
            cx = shape.centre.x;
            cy = shape.centre.y;
        } else {
            std::vector<CPVect> outline;
            for (D2 p : shape.outline) outline.push_back(ToVect(p));
            // The split works on the narrowed floats, the same values the outline below is made
            // from.
            polygons = ConvexParts(outline);
            if (polygons.empty()) Refuse(file_, where, "its outline crosses itself or has no area");
            for (const auto& part : polygons) {
                const auto [a, x, y] = AreaAndCentroid(part);
                area += a;
                // Centroids are weighted by area: parts of 300 at x 5 and 100 at x 25 give (1500 +
                // 2500) / 400 = 10.
                cx += a * x;
                cy += a * y;
            }
            cx /= area;
            cy /= area;
        }
        const D2 centroid{cx, cy};
        // The body sits at its centroid, which is turned with the object; the object's (x, y) is a
        // corner for a rectangle.
        plan.position = ToVect(place.Apply(centroid));
        plan.degrees = static_cast<float>(o.rotation);
        // A 20 by 10 rectangle of density 0.5 has the mass 100.
        plan.mass = static_cast<float>(area * plan.material.density);
        const CPVect shift = ToVect(centroid);
        if (shape.disc) {
            ConvexPart disc;
            disc.radius = static_cast<float>(shape.radius);
            plan.parts.push_back(disc);
            plan.moment = cpMomentForCircle(plan.mass, 0.0f, disc.radius, ZeroVect);
        } else {
            float moment = 0.0f;
            for (auto& part : polygons) {
                const auto [a, x, y] = AreaAndCentroid(part);
                ConvexPart convex;
                // Corners are moved to the centroid of the whole shape, not of their own part.
                // Each moment is then about the point the body turns on, and the moments can
                // simply be added.
                for (CPVect v : part) convex.corners.push_back(v.Sub(shift));
                moment += cpMomentForPoly(static_cast<float>(a * plan.material.density), convex.corners, ZeroVect);
                plan.parts.push_back(std::move(convex));
            }
            plan.moment = moment;
            for (D2 p : shape.outline) plan.outline.push_back(ToVect(p).Sub(shift));
        }
        if (plan.tile) {
            // The picture's top left corner seen from the centroid. For a 16 by 24 tile the
            // centroid is (8, -12), since the box reaches up from y 0, and the corner comes out as
            // (-8, -12).
            plan.tileCorner = Vec2(static_cast<float>(-cx), static_cast<float>(-sized.height - cy));
            plan.tileSize = Vec2(static_cast<float>(sized.width), static_cast<float>(sized.height));
        }
    }

    struct AreaCentroid {
        double area, x, y;
    };
    // The shoelace sums. The sign of `twice` depends on which way the corners run, but it cancels
    // in the centroid, and the area drops it. A square of side 2 at (0, 0) has twice = 8, area 4,
    // and x = 24 / (3 * 8) = 1. The polygon must have an area, as the centroid divides by it.
    static AreaCentroid AreaAndCentroid(const std::vector<CPVect>& poly) {
        double twice = 0.0, x = 0.0, y = 0.0;
        for (size_t i = 0; i < poly.size(); ++i) {
            const CPVect a = poly[i], b = poly[(i + 1) % poly.size()];
            const double cross = static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y;
            twice += cross;
            x += (static_cast<double>(a.x) + b.x) * cross;
            y += (static_cast<double>(a.y) + b.y) * cross;
        }
        return {std::fabs(twice) / 2.0, x / (3.0 * twice), y / (3.0 * twice)};
    }

    // An object id to the index of the object made from it: the level for -1 (a `true` end), a
    // refusal for an id that made nothing joinable.
    int32_t Resolve(int32_t id, const std::string& where, bool solidOnly) const {
        if (id < 0) return kLevelEnd;
        // Holds just the objects that became plans, so naming a point, the player's start or a
        // sizeless shape ends in the refusal below.
        const auto found = indexOfId_.find(id);
        if (found == indexOfId_.end())
            Refuse(file_, where, "object " + std::to_string(id) + " is not a body of this level");
        const ObjectPlan& target = out_.objects.objects[static_cast<size_t>(found->second)];
        // Static and dynamic solids both pass; chains and ropes do not.
        if (solidOnly && target.kind != ObjectKind::Solid) {
            Refuse(file_, where, "object " + std::to_string(id) + " is a line, which cannot be joined");
        }
        return found->second;
    }

    void ResolveReferences() {
        for (const PendingJoint& j : joints_) {
            JointPlan plan = j.plan;
            plan.a = Resolve(j.a, j.where, true);
            // For a joint, no second object means the level; for a rope's end below, it means the
            // end hangs loose, and only `true` ties it to the level.
            plan.b = j.b == 0 ? kLevelEnd : Resolve(j.b, j.where, true);
            // `a` is always an object by now, so equal ends mean the same object was named twice.
            if (plan.a == plan.b) Refuse(file_, j.where, "a joint holds two different bodies");
            out_.objects.joints.push_back(plan);
        }
        for (const PendingEnds& e : ropeEnds_) {
            // The reference stays good because no object is added while references are resolved.
            ObjectPlan& rope = out_.objects.objects[e.rope];
            rope.endA = e.a == 0 ? kLooseEnd : Resolve(e.a, e.where, true);
            rope.endB = e.b == 0 ? kLooseEnd : Resolve(e.b, e.where, true);
        }
    }

    struct PendingJoint {
        JointPlan plan;
        // Ids as ObjectId gives them: above 0 an object, 0 none, -1 the level. `where` is kept so
        // that a refusal during resolving can still name the object.
        int32_t a = 0, b = 0;
        std::string where;
    };
    struct PendingEnds {
        // An index rather than a pointer, since the list of objects still grows and may move.
        size_t rope;
        int32_t a, b;
        std::string where;
    };

    const tiled::Map& map_;
    const std::string& file_;
    CPVect origin_;
    TilePictureSource tiles_;
    void* tileContext_;
    ObjectReading out_;
    std::map<int32_t, int32_t> indexOfId_;
    std::vector<PendingJoint> joints_;
    std::vector<PendingEnds> ropeEnds_;
    int32_t kept_ = 0;
    int32_t sizeless_ = 0;
};

}  // namespace

// Either returns the complete reading or throws MapError at the first mistake, so a caller gets no
// half-read level. `tileContext` is handed to `tilePicture` as it is and not looked at here.
ObjectReading LevelObjectsFromMap(const tiled::Map& map, const std::string& file, const std::vector<size_t>& drawnAfter,
                                  CPVect origin, TilePictureSource tilePicture, void* tileContext) {
    return Reader(map, file, origin, tilePicture, tileContext).Read(drawnAfter);
}

// One disc more than there are gaps, as in ReadLine's check of the limit: 2.5 spacings make 3 gaps
// and 4 discs. At least one gap is counted, so even a rope without length has 2 discs.
int64_t RopeDiscCount(const ObjectPlan& plan) {
    double length = 0.0;
    for (size_t i = 1; i < plan.points.size(); ++i)
        length += maths::Hypot(plan.points[i].x - plan.points[i - 1].x, plan.points[i].y - plan.points[i - 1].y);
    return static_cast<int64_t>(std::max(1.0, std::ceil(length / kRopeLinkSpacing))) + 1;
}

}  // namespace quorvale
