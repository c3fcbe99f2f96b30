// Class BlstWave: the expanding ring or dome of a large explosion.
#include "sim/weapons/blstwave.h"

#include <algorithm>
#include <cmath>

#include "dunmoss/files/fileio.h"
#include "dunmoss/files/tokens.h"
#include "dunmoss/maths/matrix.h"
#include "dunmoss/runtime/alloc.h"
#include "dunmoss/runtime/clock.h"
#include "dunmoss/runtime/fatal.h"
#include "dunmoss/scene/shape.h"
#include "dunmoss/scene/view.h"
#include "dunmoss/world/objects.h"
#include "dunmoss/world/world.h"
#include "dunmoss/world/world_local.h"
#include "dunmoss/runtime/symbols.h"
#include "sim/common/geometry.h"
#include "sim/common/user_config.h"
#include "sim/environment/effect_colour.h"
#include "sim/environment/view_detail.h"
#include "sim/terrain/ground_shapes.h"
#include "sim/weapons/brownout.h"
#include "sim/weapons/weapon.h"

// Builds a blast wave from a shape cut into single polygons and pushes the pieces away from a
// centre until its time is up. blstwave_update counts the time and ends the wave; blstwave_draw
// turns elapsed into a spread and an alpha, then scales, moves and colours the parts. build_parts
// makes the parts and their offsets together, for a new wave and a loaded one, and drop_parts
// releases both when the wave ends. The offsets stay as measured at scale 1, while the shapes are
// changed in place and scale records how far they have grown.
ClassRecord* class_blstwave = nullptr;

namespace {

int32_t saturate(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }
// The product is held within the 64-bit range before the cast, because converting a double outside
// it is undefined; saturate then brings it down to 32 bits. Fractions are cut towards zero, so 3
// times 0.5 gives 1.
int32_t times(int32_t v, float f) {
    return saturate(static_cast<int64_t>(std::clamp(static_cast<double>(v) * f, -9.0e18, 9.0e18)));
}

WorldData& world_of(BlstWaveData& w) { return w.amobile.mobile.world; }
Vector centre(BlstWaveData& w) {
    const WorldData& world = world_of(w);
    return {world.base.x, world.base.y, world.base.z};
}

const ShapeLOD* wave_shape(int32_t kind) {
    if (kind == BLAST_WAVE_RING) return find_effect_shape(BLAST_WAVE_RING_SHAPE);
    if (kind == BLAST_WAVE_DOME) return find_effect_shape(BLAST_WAVE_DOME_SHAPE);
    return nullptr;
}

bool waves_on() {
    return (graphics_state.supported_render_flags & BLAST_WAVE_RENDER_FLAG) != 0 && render_switches.blast_waves != 0;
}

// Each polygon of a part takes the brightened ground colour under it; where
// the ground has no colour the polygon keeps its own.
void colour_part(ViewElement* e, const Vector& at, int32_t alpha) {
    if (e->instance == nullptr) return;
    // The ground is looked up once, at the position given for the part, and that one colour serves
    // all of its polygons.
    uint32_t ground = 0;
    const bool known = get_ground_colour(at.x, at.z, 0, &ground) != 0;
    for (GPolygon* p = e->instance->polygons; p != nullptr; p = p->next) {
        if (known) p->colour = blast_wave_colour(ground, static_cast<uint8_t>(alpha));
        else p->colour.alpha = static_cast<uint8_t>(alpha);
    }
}

ViewElement* part_at(ListNode* n) { return reinterpret_cast<ViewElement*>(n->item); }

// The offsets go with the parts they place: a wave killed is never
// destroyed by the engine's final sweep.
void drop_parts(BlstWaveData& w) {
    if (w.offsets != nullptr) block_free_hdr(w.offsets);
    // Both pointers are cleared so that a second call finds nothing to free: a wave may be killed
    // and then destroyed, and both methods come here.
    w.offsets = nullptr;
    if (w.parts != nullptr) {
        for (ListNode* n = w.parts->next; n != w.parts; n = n->next) remove_view_element(part_at(n));
        list_free(w.parts);
    }
    w.parts = nullptr;
    w.part_count = 0;
}

// The shape made at the centre, split into one element per polygon; the
// whole instance goes again.
void build_parts(int32_t id, BlstWaveData& w) {
    // Parts from an earlier build go first, so loading into a wave that already has some does not
    // leak them. On the early returns below parts stays null, and blstwave_draw then does nothing.
    drop_parts(w);
    const ShapeLOD* shape = wave_shape(w.kind);
    if (shape == nullptr || shape->geometry == nullptr) return;
    WorldData& world = world_of(w);
    const Vector at = centre(w);
    ViewElement* whole = new_shape_instance(shape->geometry, at, &world.matrix, id, 0);
    if (whole == nullptr) return;
    whole->sort_radius = BLAST_WAVE_SORT_RADIUS;
    List* parts = split_shape_instance(whole, 0);
    remove_view_element(whole);
    if (parts == nullptr) return;
    w.parts = parts;
    w.part_count = list_count(parts);
    // Three numbers for each part and one spare triple, which keeps the request above zero bytes
    // when the split gives an empty list. Eight parts take 27 numbers.
    w.offsets = static_cast<int32_t*>(block_alloc_hdr(sizeof(int32_t) * 3 * static_cast<size_t>(w.part_count + 1)));
    if (w.offsets == nullptr) stop("BlstWave: no memory for %d parts", w.part_count);
    int i = 0;
    for (ListNode* n = parts->next; n != parts; n = n->next, ++i) {
        ViewElement* e = part_at(n);
        e->owner = id;
        e->flags |= BLAST_WAVE_PART_FLAGS;
        // The brightened ground colour's own red would draw the wave opaque.
        const VertexLightRoutine routine = effect_vertex_routine(ir_view, graphics_state.capability_flags);
        e->vertex_light = routine != nullptr ? routine : brownout_vertex_light;
        e->draw = draw_blended_by_alpha;
        // Measured before anything has grown, so these are the offsets at scale 1 that
        // blstwave_draw multiplies by the whole spread.
        w.offsets[3 * i] = saturate(int64_t{e->position.x} - at.x);
        w.offsets[3 * i + 1] = saturate(int64_t{e->position.y} - at.y);
        w.offsets[3 * i + 2] = saturate(int64_t{e->position.z} - at.z);
        move_view_element(e, e->position, &world.matrix);
        colour_part(e, e->position, BLAST_WAVE_ALPHA);
    }
}

// A ring widens without growing taller: only x and z of its points, its
// radius and its centre offset take the factor.
void widen(ViewElement* e, float s) {
    if (e->instance != nullptr)
        for (GPolygon* p = e->instance->polygons; p != nullptr; p = p->next)
            for (int k = 0; k < p->point_count; ++k) {
                // The point is changed in place, so a point listed twice in one element would take
                // the factor twice.
                Vector& local = p->points[static_cast<size_t>(k)]->local;
                local.x = times(local.x, s);
                local.z = times(local.z, s);
            }
    e->radius = times(e->radius, s);
    e->sort_radius = times(e->sort_radius, s);
    e->offset.x = times(e->offset.x, s);
    e->offset.z = times(e->offset.z, s);
}

intptr_t blstwave_update(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    BlstWaveData* w = blstwave_data(id);
    if (w == nullptr) return 0;
    w->elapsed = saturate(int64_t{w->elapsed} + frame_delta);
    // A wave at exactly its duration lives on, with alpha 0; the first update past it sends the
    // kill. w is not used after that message, since the kill handler drops the parts.
    if (w->elapsed > w->duration) send1(id, world_messages.kill);
    return id;
}

intptr_t blstwave_draw(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    BlstWaveData* w = blstwave_data(id);
    if (w == nullptr || w->parts == nullptr) return 0;
    const float a = blast_wave_spread(w->elapsed, w->rate);
    // The shapes still carry the growth of the last draw, so they take only the ratio to it. At a
    // rate of 0.1, a wave drawn at elapsed 10 has scale 2; if it is next drawn at 30 the spread is
    // 4 and the factor 2. Draws may therefore be skipped, and a replay that steps back gives a
    // factor below 1. The divisor is never below 1.
    const float s = a / w->scale;
    w->scale = a;
    const int32_t alpha = blast_wave_alpha(w->elapsed, w->duration);
    WorldData& world = world_of(*w);
    const Vector at = centre(*w);
    const bool ring = w->kind == BLAST_WAVE_RING;
    int i = 0;
    for (ListNode* n = w->parts->next; n != w->parts && i < w->part_count; n = n->next, ++i) {
        ViewElement* e = part_at(n);
        if (ring) widen(e, s);
        else scale_view_element(e, s);
        const int32_t* off = w->offsets + 3 * i;
        // Places come from the centre and the original offset, not from the last place, so
        // rounding does not build up: an offset of 100 at spread 3 lands 300 from the centre. For
        // a ring the y offset is left as it was.
        const Vector to{saturate(int64_t{at.x} + times(off[0], a)),
                        saturate(int64_t{at.y} + (ring ? off[1] : times(off[1], a))),
                        saturate(int64_t{at.z} + times(off[2], a))};
        move_view_element(e, to, &world.matrix);
        colour_part(e, to, alpha);
    }
    return 0;
}

intptr_t blstwave_destroy(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    // The parts are dropped before the parent class takes its turn, while the id still leads to
    // the wave's data.
    if (BlstWaveData* w = blstwave_data(id)) drop_parts(*w);
    return class_chain_send1(class_a_mobile, id);
}

intptr_t blstwave_kill(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    if (BlstWaveData* w = blstwave_data(id)) drop_parts(*w);
    // This is the one of the three ending methods that also writes the removal to the video
    // record; blstwave_video_kill does the rest without it.
    video_record_removal(id);
    return class_chain_send1(class_a_mobile, id);
}

intptr_t blstwave_video_kill(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    if (BlstWaveData* w = blstwave_data(id)) drop_parts(*w);
    return class_chain_send1(class_a_mobile, id);
}

intptr_t blstwave_save_state(int32_t id, intptr_t file, intptr_t, intptr_t, intptr_t) {
    if (class_chain_send2(class_a_mobile, id, file) == 0) return 0;
    const BlstWaveData* w = blstwave_data(id);
    if (w == nullptr) return 0;
    auto* out = reinterpret_cast<FileHandle*>(file);
    // The parts, offsets and scale are left out because blstwave_load_state builds them again. The
    // order of these four numbers must match its reads.
    const bool written = world_printf(out, "%ld\n", long{w->elapsed}) != 0 &&
                         world_printf(out, "%f\n", static_cast<double>(w->rate)) != 0 &&
                         world_printf(out, "%ld\n%ld\n", long{w->duration}, long{w->kind}) != 0;
    return written ? id : 0;
}

// The duration divides and the kind picks the shape rebuilt: a snapshot
// that holds no sound values stops the flight.
intptr_t blstwave_load_state(int32_t id, intptr_t file, intptr_t, intptr_t, intptr_t) {
    if (class_chain_send2(class_a_mobile, id, file) == 0) return 0;
    BlstWaveData* w = blstwave_data(id);
    if (w == nullptr) return 0;
    auto* in = reinterpret_cast<FileHandle*>(file);
    int elapsed = 0, duration = 0, kind = 0;
    float rate = 0.0f;
    if (!sfread_int(in, &elapsed) || !sfread_float(in, &rate) || !sfread_int(in, &duration) || !sfread_int(in, &kind))
        return 0;
    if (duration < 1) stop("BlstWave load_state: duration %d below 1", duration);
    if (!std::isfinite(rate)) stop("BlstWave load_state: growth rate not finite");
    if (kind != BLAST_WAVE_RING && kind != BLAST_WAVE_DOME) stop("BlstWave load_state: kind %d", kind);
    // elapsed needs no check, since the spread and the alpha are both clamped. With a rate of 0.1
    // and a duration of 50, an elapsed of -10 still gives spread 1 and alpha 128.
    w->elapsed = elapsed;
    w->rate = rate;
    w->duration = duration;
    w->kind = kind;
    // build_parts makes a shape that has not grown, so scale must go back to 1 with it. The next
    // draw then brings the wave to its saved size in one step.
    w->scale = 1.0f;
    build_parts(id, *w);
    return id;
}

intptr_t blstwave_video_record(int32_t id, intptr_t file, intptr_t, intptr_t, intptr_t) {
    BlstWaveData* w = blstwave_data(id);
    auto* out = reinterpret_cast<FileHandle*>(file);
    if (w == nullptr || out == nullptr) return 0;
    const Vector at = centre(*w);
    const bool ok = world_printf(out, "(%d\n%ld\n", id, long{w->elapsed}) != 0 &&
                    world_printf(out, "%ld %ld %ld\n)\n", long{at.x}, long{at.y}, long{at.z}) != 0;
    return ok ? id : 0;
}

intptr_t blstwave_video_replay(int32_t id, intptr_t file, intptr_t, intptr_t, intptr_t) {
    BlstWaveData* w = blstwave_data(id);
    auto* in = reinterpret_cast<FileHandle*>(file);
    if (w == nullptr || in == nullptr) return 0;
    int elapsed = 0, x = 0, y = 0, z = 0;
    // Reads what blstwave_video_record writes after the bracket and the id. Only the time and the
    // centre are set; the parts follow at the next draw.
    if (!sfread_int(in, &elapsed) || !sfread_int(in, &x) || !sfread_int(in, &y) || !sfread_int(in, &z)) return 0;
    w->elapsed = elapsed;
    WorldData& world = world_of(*w);
    world.base.x = x, world.base.y = y, world.base.z = z;
    return id;
}

}  // namespace

BlstWaveData* blstwave_data(int32_t id) {
    const ObjectRecord* record = object_record(id);
    if (record == nullptr || class_blstwave == nullptr || !class_is_a(record->object_class, class_blstwave))
        return nullptr;
    return static_cast<BlstWaveData*>(object_data(id));
}

sColour blast_wave_colour(uint32_t ground, uint8_t alpha) {
    // The largest value below the limit is 199, which becomes 199 + 49 = 248, so the sum always
    // fits a byte. A ground of 0x64C81E gives 37, 255 and 125, from the low byte up.
    const auto bright = [](uint32_t c) { return static_cast<uint8_t>(c >= 200 ? 255 : c + c / 4); };
    return sColour{bright(ground & 0xFF), bright((ground >> 8) & 0xFF), bright((ground >> 16) & 0xFF), alpha};
}

int32_t blast_wave_alpha(int32_t elapsed, int32_t duration) {
    // At 10 of 50 the loss is 10 * 128 / 50 = 25, which leaves 103. The product is taken in 64
    // bits, and a duration below 1 counts as 1 so that the division holds.
    const int64_t left = BLAST_WAVE_ALPHA - int64_t{elapsed} * BLAST_WAVE_ALPHA / std::max(duration, 1);
    return static_cast<int32_t>(std::clamp<int64_t>(left, 0, BLAST_WAVE_ALPHA));
}

float blast_wave_spread(int32_t elapsed, float rate) {
    const float a = static_cast<float>(elapsed) * rate + 1.0f;
    // Written as a negated test so that a spread that is not a number also ends up as 1; a plain
    // comparison with 1 would let it through.
    if (!(a > 1.0f)) return 1.0f;
    return std::min(a, BLAST_WAVE_MAX_SPREAD);
}

int32_t new_blstwave(const int32_t* position, const Matrix* matrix, int32_t kind) {
    // The switches are asked here and not again, so a wave already under way or one that is loaded
    // runs on when they are turned off. The tests before new_object keep a wave that cannot be
    // shown from taking up an object.
    if (position == nullptr || class_blstwave == nullptr || !waves_on()) return 0;
    if (kind != BLAST_WAVE_RING && kind != BLAST_WAVE_DOME) return 0;
    if (wave_shape(kind) == nullptr) return 0;
    const int32_t id = new_object(class_blstwave);
    BlstWaveData* w = blstwave_data(id);
    if (w == nullptr) return 0;
    WorldData& world = world_of(*w);
    world.matrix = matrix != nullptr ? *matrix : identity_matrix;
    world.orientation = &world.matrix;
    world.base.x = position[0], world.base.y = position[1], world.base.z = position[2];
    w->elapsed = 0;
    w->rate = BLAST_WAVE_RATE;
    w->duration = BLAST_WAVE_DURATION;
    w->scale = 1.0f;
    w->kind = kind;
    // Must come after the matrix, the centre and the kind are set, since the parts are made from
    // all three.
    build_parts(id, *w);
    attach_object(id);
    video_record_object(id);
    return id;
}

int init_BlstWave_class() {
    class_blstwave = create_class(sizeof(ClassRecord), "BlstWave", sizeof(BlstWaveData), class_a_mobile);
    ClassRecord* c = class_blstwave;
    if (c == nullptr) stop("no superclass");
    declare_method(c, "update", 1, blstwave_update);
    declare_method(c, "destroy", 1, blstwave_destroy);
    declare_method(c, "kill", 1, blstwave_kill);
    declare_method(c, "draw", 1, blstwave_draw);
    declare_method(c, "save_state", 2, blstwave_save_state);
    declare_method(c, "load_state", 2, blstwave_load_state);
    declare_method(c, "video_record", 2, blstwave_video_record);
    declare_method(c, "video_replay", 2, blstwave_video_replay);
    declare_method(c, "video_kill", 1, blstwave_video_kill);
    declare_method(c, "broadcast_ghost_update", 2, nullptr);
    declare_method(c, "inform_new_object", 2, nullptr);
    // The results are not kept: wave_shape asks for the shapes again by name for each wave.
    find_effect_shape(BLAST_WAVE_RING_SHAPE);
    find_effect_shape(BLAST_WAVE_DOME_SHAPE);
    getsym("kill");
    return 1;
}
