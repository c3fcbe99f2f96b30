// The FLIER widget's installer and its landing test.
#include "sim/heli/flier.h"

#include <algorithm>
#include <cstdlib>

#include "dunmoss/maths/vector.h"
#include "dunmoss/runtime/fatal.h"
#include "dunmoss/runtime/symbols.h"
#include "dunmoss/world/objects.h"
#include "dunmoss/world/world.h"
#include "sim/common/geometry.h"
#include "sim/terrain/terrain.h"

namespace {

constexpr int32_t LANDED_MARGIN = 200;

Symbol* flier_field_name() {
    static Symbol* name = getsym("FLIER");
    return name;
}

// Argument: the (x, z) pair of a landing place.
intptr_t flier_have_I_landed(int32_t id, intptr_t place, intptr_t, intptr_t, intptr_t) {
    const BaseData* at = base_data(id);
    const FlierData* f = flier_data(id);
    const auto* xz = reinterpret_cast<const int32_t*>(place);
    if (at == nullptr || f == nullptr || xz == nullptr) return 0;
    const int32_t reach = viewer_object() == id ? FLIER_LANDED_REACH_VIEWER : FLIER_LANDED_REACH;
    const Vector apart{static_cast<int32_t>(std::clamp<int64_t>(int64_t{at->x} - xz[0], -INT32_MAX, INT32_MAX)), 0,
                       static_cast<int32_t>(std::clamp<int64_t>(int64_t{at->z} - xz[1], -INT32_MAX, INT32_MAX))};
    if (approx_distance_xz(apart) > reach) return 0;
    int64_t ground = get_terrain_height(at->x, at->z);
    if (ground == NO_HEIGHT) ground = 0;
    return int64_t{at->y} - (ground + f->clearance + LANDED_MARGIN) <= FLIER_LANDED_HEIGHT ? 1 : 0;
}

}  // namespace

FlierData* flier_data(int32_t id) { return static_cast<FlierData*>(get_field(id, flier_field_name())); }

void setup_flier_widget(ClassRecord* object_class, int32_t offset) {
    if (object_class == nullptr) stop("unable to setup widget %s:%d", __FILE__, __LINE__);
    if (!declare_field(object_class, "FLIER", offset))
        stop("Unique name %s is already assigned in %s check %s:%d)", "FLIER", object_class->name, __FILE__,
             __LINE__);
    declare_method(object_class, "have_I_landed", 2, flier_have_I_landed);
}
