// Stand-in until the module is built: class inits create nothing and
// answer success, set-ups succeed, queries and flags are 0.
#include "sim/weapons/weapons_placeholder.h"

#include "dunmoss/maths/matrix.h"
#include "dunmoss/runtime/fatal.h"
#include "dunmoss/world/objects.h"
#include "dunmoss/world/world.h"
#include "sim/common/placeholder_log.h"
#include "sim/objects/a_mobile.h"

int init_Rotor_class() { return 1; }
int init_BlstWave_class() { return 1; }
int init_Brownout_class() { return 1; }
int init_BSmoke_class() { return 1; }
int init_Rope_class() { return 1; }
int init_Winglite_class() { return 1; }
int init_Irwhiteout_class() { return 1; }

void load_brownout_shapes() {}

namespace {
struct KeptRope {
    int32_t id;
    RopeEnds ends;
};
std::vector<KeptRope>& kept_ropes() {
    static std::vector<KeptRope> ropes;
    return ropes;
}
KeptRope* kept_rope(int32_t rope) {
    for (KeptRope& r : kept_ropes())
        if (r.id == rope && object_record(rope) != nullptr) return &r;
    return nullptr;
}
RopeEnds ends_of(const int32_t* top, const int32_t* bottom, int32_t tautness) {
    return RopeEnds{{top[0], top[1], top[2]}, {bottom[0], bottom[1], bottom[2]}, tautness};
}
}  // namespace

int32_t new_rope(const int32_t* top, const int32_t* bottom, int32_t tautness) {
    if (top == nullptr || bottom == nullptr || class_a_world == nullptr) return 0;
    const int32_t id = new_object(class_a_world);
    if (id == 0) return 0;
    auto& ropes = kept_ropes();
    std::erase_if(ropes, [](const KeptRope& r) { return object_record(r.id) == nullptr; });
    ropes.push_back({id, ends_of(top, bottom, tautness)});
    placeholder_call("new_rope %d", id);
    return id;
}

int32_t set_rope_ends(int32_t rope, const int32_t* top, const int32_t* bottom, int32_t tautness) {
    KeptRope* r = kept_rope(rope);
    if (r == nullptr || top == nullptr || bottom == nullptr) return 0;
    r->ends = ends_of(top, bottom, tautness);
    return rope;
}

const RopeEnds* rope_ends(int32_t rope) {
    const KeptRope* r = kept_rope(rope);
    return r != nullptr ? &r->ends : nullptr;
}

// Stand-in for heat sources, smoke columns and blast waves: nothing is
// made; each call is logged.
void add_heat_source(const int32_t* position, ShapeLOD*, float size) {
    const int32_t zero[3] = {};
    const int32_t* p = position != nullptr ? position : zero;
    placeholder_call("add_heat_source %d %d %d %g", p[0], p[1], p[2], static_cast<double>(size));
}
int32_t new_blstwave(int32_t object, const Matrix*, int32_t kind) {
    placeholder_call("new_blstwave %d %d", object, kind);
    return 0;
}
int32_t new_bsmoke(const int32_t* position, int32_t size, int32_t duration, int32_t attached, const int32_t*,
                   int32_t announce, int32_t style) {
    const int32_t zero[3] = {};
    const int32_t* p = position != nullptr ? position : zero;
    placeholder_call("new_bsmoke %d %d %d %d %d %d %d %d", p[0], p[1], p[2], size, duration, attached, announce,
                     style);
    return 0;
}

