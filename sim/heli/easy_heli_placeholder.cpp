// Stand-in for the simplified flight model until it is built: the EASY_HELI
// field and the parameter set's tables. `player_fly` only sets the
// helicopter on the ground under it once (869 above the terrain) and answers
// 0: nothing flies. The widget's other messages are not declared.
#include "sim/heli/easy_heli.h"

#include "dunmoss/runtime/fatal.h"
#include "dunmoss/runtime/symbols.h"
#include "dunmoss/world/objects.h"
#include "dunmoss/world/world.h"
#include "sim/terrain/terrain.h"

EasyHeliParams simple_flight_params{};
int32_t easyheli_collective = 0;

namespace {

constexpr int32_t GROUND_PLACE = 869;

intptr_t stand_in_player_fly(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    EasyHeliData* e = easyheli_data(id);
    BaseData* at = base_data(id);
    if (e == nullptr || at == nullptr || e->placed) return 0;
    const int32_t ground = get_terrain_height(at->x, at->z);
    if (ground == NO_HEIGHT) return 0;
    at->y = ground + GROUND_PLACE;
    e->placed = 1;
    return 0;
}

}  // namespace

void setup_easyheli_widget(ClassRecord* object_class, int32_t offset) {
    if (object_class == nullptr) stop("Unable to setup widget at %s:%d: class is NULL", __FILE__, __LINE__);
    if (!declare_field(object_class, "EASY_HELI", offset))
        stop("Unique name %s already assigned in %s (check %s:%d)", "EASY_HELI", object_class->name, __FILE__,
             __LINE__);
    declare_method(object_class, "player_fly", 2, stand_in_player_fly);
}

void read_easyheli_params(const char*, EasyHeliParams*) {}

EasyHeliData* easyheli_data(int32_t id) {
    static Symbol* name = getsym("EASY_HELI");
    return static_cast<EasyHeliData*>(get_field(id, name));
}
