// Class Brownout: the rotor-wash dust under a low helicopter.
#include "sim/weapons/brownout.h"

#include <algorithm>
#include <cstdlib>

#include "dunmoss/graphics/graphics.h"
#include "dunmoss/runtime/clock.h"
#include "dunmoss/runtime/fatal.h"
#include "dunmoss/runtime/symbols.h"
#include "dunmoss/scene/light.h"
#include "dunmoss/scene/pipeline.h"
#include "dunmoss/scene/shape.h"
#include "dunmoss/scene/view.h"
#include "dunmoss/world/objects.h"
#include "dunmoss/world/world.h"
#include "dunmoss/world/world_local.h"
#include "sim/common/geometry.h"
#include "sim/common/user_config.h"
#include "sim/environment/effect_colour.h"
#include "sim/environment/view_detail.h"
#include "sim/heli/vortak.h"
#include "sim/terrain/ground_shapes.h"
#include "sim/terrain/terrain.h"
#include "sim/weapons/weapon.h"

// Keeps a dust cloud on the ground behind a low helicopter. Each frame special_update decides
// whether dust shows, places the object, chooses its colour and advances the layers; draw then
// turns that state into view elements, or removes them when the dust is inactive. The layer arrays
// in BrownoutData link the two, one index per layer, so the update must come first in a frame.
// While a part is being drawn, drawn_red carries its own red from draw_blended_by_alpha to the
// vertex lighting. init_Brownout_class has to run before new_brownout, which otherwise returns 0.
ClassRecord* class_brownout = nullptr;

namespace {

constexpr float START_GROWTH[BROWNOUT_LAYERS] = {0.0f, 0.6666667f, 1.3333334f};
// Neighbouring layers start turning opposite ways; each one reverses whenever its cycle restarts.
constexpr int32_t START_SPIN[BROWNOUT_LAYERS] = {1, 0, 1};
// A third of the 18-frame cycle apart, so the layers restart in turn. With a top alpha of 150 the
// first frame's counters 0, 6 and 12 give alphas 0, 100 and 50.
constexpr int32_t START_COUNTER[BROWNOUT_LAYERS] = {0, 6, 12};
constexpr int32_t ROTOR_COMPONENT = 0;
constexpr int32_t DESTROYED = 4;

WorldData& world_of(BrownoutData& d) { return d.amobile.mobile.world; }

// The pointers are cleared as the elements go, so a repeated call does nothing and the next draw
// builds new elements.
void drop_layers(BrownoutData& d) {
    for (ViewElement*& e : d.layers) {
        if (e != nullptr) remove_view_element(e);
        e = nullptr;
    }
}

bool enabled(const BrownoutData& d) {
    if ((graphics_state.supported_render_flags & BROWNOUT_RENDER_FLAG) == 0 || render_switches.rotor_dust == 0)
        return false;
    // Engine and rotor are looked at only when vortak_data knows the owner; any other owner passes
    // on the render flag and the user's switch alone.
    if (const VortakData* v = vortak_data(d.owner))
        return v->engine_state == ENGINES_RUNNING && v->components[ROTOR_COMPONENT].level != DESTROYED;
    return true;
}

void advance_layers(BrownoutData& d) {
    for (int i = 0; i < BROWNOUT_LAYERS; ++i) {
        // A full turn is 65536, so 32 units a millisecond make one turn in 2048 ms; a 50 ms frame
        // turns a layer by 1600, about 9 degrees. The 16-bit angle wraps without a jump.
        const auto turn = static_cast<uint16_t>(frame_ms * 32);
        d.angles[i] = static_cast<uint16_t>(d.spin[i] != 0 ? d.angles[i] + turn : d.angles[i] - turn);
        d.growth[i] += 0.001f * static_cast<float>(frame_ms);
        // Counts frames, not time, so the cycle's length follows the frame rate. At counter 0 the
        // layer's alpha is 0, which hides both the exchange of the element and the reversal of its
        // spin.
        if (++d.counters[i] >= BROWNOUT_CYCLE) {
            d.counters[i] = 0;
            d.growth[i] = 0.0f;
            // The next element is built at its natural size, so the scale on record goes back to 1
            // with it.
            d.applied[i] = 1.0f;
            if (d.layers[i] != nullptr) remove_view_element(d.layers[i]);
            d.layers[i] = nullptr;
            d.spin[i] = d.spin[i] != 0 ? 0 : 1;
        }
        // Rebuilt from the whole angle each frame, so rounding errors do not pile up in the
        // matrix.
        d.matrices[i] = identity_matrix;
        matrix_rotate_y(&d.matrices[i], static_cast<int16_t>(d.angles[i]));
    }
}

// Returns the id while dust shows and 0 otherwise. Without its owner the object sends itself the
// kill message.
intptr_t brownout_special_update(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    BrownoutData* d = brownout_data(id);
    if (d == nullptr) return 0;
    const WorldData* owner = world_data(d->owner);
    if (owner == nullptr) {
        send1(id, world_messages.kill);
        return 0;
    }
    const bool on = enabled(*d);
    const int32_t ground = get_terrain_height_normal(owner->base.x, owner->base.z, 1, nullptr);
    // The difference is taken in 64 bits and clamped, so extreme coordinates cannot wrap into a
    // low height and switch the dust on.
    d->height = ground == NO_HEIGHT ? 0 : static_cast<int32_t>(std::clamp<int64_t>(
                                               int64_t{owner->base.y} - ground, INT32_MIN, INT32_MAX));
    // The owner being the viewer's object also turns the dust off. Counters and angles stand still
    // meanwhile, so the cycles later go on from where they stopped.
    if (!on || d->owner == viewer_object() || ground == NO_HEIGHT || d->height >= BROWNOUT_CEILING) {
        d->active = 0;
        drop_layers(*d);
        return 0;
    }
    // The offset is in the owner's axes and is turned into world axes. Only x and z are used, as
    // the height comes from the terrain; a pitched helicopter has its dust a little nearer than 4
    // m.
    Vector behind{};
    vector_times_matrix({0, 0, -BROWNOUT_BEHIND}, behind,
                        owner->orientation != nullptr ? owner->orientation : &owner->matrix);
    WorldData& w = world_of(*d);
    w.base.x = owner->base.x + behind.x;
    w.base.y = ground;
    w.base.z = owner->base.z + behind.z;
    uint32_t colour = 0;
    const int32_t type = get_ground_colour(w.base.x, w.base.z, 0, &colour) != 0 ? brownout_dust_type(colour) : DUST_BROWN;
    // Each colour has its own shape, so elements of the old one cannot be kept. Their replacements
    // start unscaled, hence the reset of the applied scales.
    if (type != d->dust_type) {
        drop_layers(*d);
        for (float& a : d->applied) a = 1.0f;
        d->dust_type = type;
    }
    d->active = 1;
    advance_layers(*d);
    return id;
}

// The view blends a polygon by its alpha only when its red byte is 253
// (translucency mode 1); with its own red byte a brown or grey part stood
// opaque on the ground. While a part is drawn its polygons carry that code,
// and the lighting routine below gives each vertex the part's own red back
// before lighting it.
constexpr uint8_t TRANSLUCENT_RED = 253;
uint8_t drawn_red = 0;  // the red of the part being drawn

// Reaches both a lone polygon element and the linked polygons of a shape instance; an element with
// neither is passed over.
template <typename F>
void for_each_polygon(ViewElement* e, F f) {
    if (e->polygon != nullptr) f(*e->polygon);
    if (e->kind == E_SHAPE && e->instance != nullptr)
        for (GPolygon* p = e->instance->polygons; p != nullptr; p = p->next) f(*p);
}

// Dust polygons are always clipped: they lie on the ground, where the
// element's sphere test cannot be trusted.
int draw_dust(ViewElement* e, int32_t depth, int32_t radius) {
    e->flags |= ELEMENT_CROSSES_X | ELEMENT_CROSSES_Y;
    if ((e->flags & ELEMENT_CROSSES_FAR) == 0) e->flags |= ELEMENT_CROSSES_NEAR;
    return draw_blended_by_alpha(e, depth, radius);
}

// Repeated for each part on every draw, since the alpha and the thermal view can change between
// frames. Only the low byte of the flags is replaced. A colour routine for the current view and
// renderer goes before the dust's own lighting.
void dress_part(ViewElement* e, int32_t id, int32_t alpha) {
    e->owner = id;
    e->flags = (e->flags & ~0xFFu) | BROWNOUT_PART_FLAGS;
    const VertexLightRoutine routine = effect_vertex_routine(ir_view, graphics_state.capability_flags);
    e->vertex_light = routine != nullptr ? routine : brownout_vertex_light;
    e->draw = draw_dust;
    for_each_polygon(e, [alpha](GPolygon& p) { p.colour.alpha = static_cast<uint8_t>(alpha); });
}

intptr_t brownout_draw(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    BrownoutData* d = brownout_data(id);
    if (d == nullptr) return 0;
    if (d->active == 0) {
        drop_layers(*d);
        return 0;
    }
    const ShapeLOD* shape = find_effect_shape(BROWNOUT_SHAPES[std::clamp(d->dust_type, 0, 2)]);
    if (shape == nullptr) return 0;
    const int32_t top = brownout_max_alpha(d->height);
    WorldData& w = world_of(*d);
    const Vector at{w.base.x, w.base.y, w.base.z};
    for (int i = 0; i < BROWNOUT_LAYERS; ++i) {
        // The previous element is handed in and the result stored at once, null included, so the
        // slot does not keep an outdated pointer.
        ViewElement* e = update_shape_group(shape, at, &d->matrices[i], d->layers[i]);
        d->layers[i] = e;
        if (e == nullptr) continue;
        const int32_t alpha = brownout_layer_alpha(top, d->counters[i]);
        e->flags = (e->flags & ~0xFFu) | BROWNOUT_INSTANCE_FLAGS;
        e->owner = id;
        // A group's polygons belong to its children, so each child is dressed separately. The list
        // is circular and its head holds no item, which is why the walk starts after the head and
        // ends on it.
        if (e->kind == E_GROUP && e->instance != nullptr && e->instance->children != nullptr) {
            List* children = e->instance->children;
            for (ListNode* n = children->next; n != children; n = n->next)
                dress_part(reinterpret_cast<ViewElement*>(n->item), id, alpha);
        } else {
            dress_part(e, id, alpha);
        }
        // Grows from 1.0 at counter 0 through 1.25 at 9 to about 1.47 at 17. Scaling acts on the
        // element's present size, so only the ratio to the scale already applied is passed on.
        const float scale = 1.0f + static_cast<float>(d->counters[i]) / 36.0f;
        if (d->applied[i] > 0.0f && scale != d->applied[i]) scale_view_element(e, scale / d->applied[i]);
        d->applied[i] = scale;
        move_view_element(e, at, &d->matrices[i]);
    }
    return 0;
}

// The elements go first, while the object's data can still be reached; then the superclass does
// its part.
intptr_t brownout_destroy(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    if (BrownoutData* d = brownout_data(id)) drop_layers(*d);
    return class_chain_send1(class_a_mobile, id);
}

}  // namespace

// Only the first polygon's red is kept and later given back to all of them, so an element of mixed
// reds would come out in one.
int draw_blended_by_alpha(ViewElement* e, int32_t depth, int32_t radius) {
    bool first = true;
    for_each_polygon(e, [&first](GPolygon& p) {
        if (first) drawn_red = p.colour.red, first = false;
        p.colour.red = TRANSLUCENT_RED;
    });
    const int drawn =
        e->kind == E_POLYGON ? draw_polygon_element(e, depth, radius) : draw_shape_instance(e, depth, radius);
    // Without this the next draw would take the translucency code for the part's own red.
    for_each_polygon(e, [](GPolygon& p) { p.colour.red = drawn_red; });
    return drawn;
}

BrownoutData* brownout_data(int32_t id) {
    const ObjectRecord* record = object_record(id);
    if (record == nullptr || class_brownout == nullptr || !class_is_a(record->object_class, class_brownout))
        return nullptr;
    return static_cast<BrownoutData*>(object_data(id));
}

void brownout_vertex_light(ViewPoint* point, const Vector& normal, DriverVertex* vertex) {
    vertex->colour.red = drawn_red;
    const VertexLightRoutine light =
        vertex_lighting.vertex_routine != nullptr ? vertex_lighting.vertex_routine : light_vertex;
    light(point, normal, vertex);
}

int32_t brownout_dust_type(uint32_t ground) {
    const int32_t red = (ground >> 16) & 0xFF, green = (ground >> 8) & 0xFF, blue = ground & 0xFF;
    // Tested before grey because dark water can pass both tests: red 40, green 50, blue 60 differ
    // by only 10 each but count as water. Red 120, green 80, blue 50 fails both and is brown.
    if (blue > 50 && red < 50 && green < 60) return DUST_WHITE;
    if (std::abs(red - green) < 30 && std::abs(green - blue) < 30) return DUST_GREY;
    return DUST_BROWN;
}

int32_t brownout_max_alpha(int32_t height) {
    const int64_t h = std::clamp<int64_t>(height, 0, BROWNOUT_CEILING);
    // Falls linearly: 113 at 2560 (2.5 m), 75 at 5120 and 0 at the ceiling.
    return static_cast<int32_t>(BROWNOUT_MAX_ALPHA - BROWNOUT_MAX_ALPHA * h / BROWNOUT_CEILING);
}

int32_t brownout_layer_alpha(int32_t top, int32_t counter) {
    const int32_t half = BROWNOUT_CYCLE / 2;
    // Multiplies before dividing, as counter / half alone would be 0 in integers. With top 150,
    // counter 3 gives 50 and counter 15 gives 25.
    const int32_t alpha = counter < half ? top * counter / half : top - top * counter / BROWNOUT_CYCLE;
    return std::clamp(alpha, 0, top);
}

int32_t new_brownout(int32_t helicopter) {
    const WorldData* owner = world_data(helicopter);
    if (owner == nullptr || class_brownout == nullptr) return 0;
    // Copied out before new_object, which can move the object data that owner points into.
    const Vector from{owner->base.x, owner->base.y, owner->base.z};
    const int32_t id = new_object(class_brownout);
    BrownoutData* d = brownout_data(id);
    if (d == nullptr) return 0;
    d->owner = helicopter;
    WorldData& w = world_of(*d);
    w.base.x = from.x, w.base.y = from.y, w.base.z = from.z;
    w.matrix = identity_matrix;
    w.orientation = &w.matrix;
    for (int i = 0; i < BROWNOUT_LAYERS; ++i) {
        d->layers[i] = nullptr;
        d->angles[i] = 0;
        d->matrices[i] = identity_matrix;
        d->applied[i] = 1.0f;
        d->spin[i] = START_SPIN[i];
        d->growth[i] = START_GROWTH[i];
        d->counters[i] = START_COUNTER[i];
    }
    // Inactive until the first special_update has found the ground and the colour, so an earlier
    // draw shows nothing.
    d->active = 0;
    d->dust_type = DUST_BROWN;
    attach_object(id);
    video_record_object(id);
    return id;
}

void load_brownout_shapes() {
    for (const char* name : BROWNOUT_SHAPES) find_effect_shape(name);
}

int init_Brownout_class() {
    class_brownout = create_class(sizeof(ClassRecord), "Brownout", sizeof(BrownoutData), class_a_mobile);
    ClassRecord* c = class_brownout;
    // class_a_mobile is the superclass and has to be registered before this runs.
    if (c == nullptr) stop("no superclass");
    declare_method(c, "special_update", 1, brownout_special_update);
    declare_method(c, "draw", 1, brownout_draw);
    declare_method(c, "destroy", 1, brownout_destroy);
    declare_method(c, "broadcast_ghost_update", 2, nullptr);
    declare_method(c, "inform_new_object", 2, nullptr);
    return 1;
}
