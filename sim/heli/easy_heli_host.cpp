// What the flight model reads of its helicopter: the component levels
// (through `damages`), the engines, and the surface under it.
#include "dunmoss/world/objects.h"
#include "sim/heli/easy_heli_local.h"
#include "sim/heli/vortak.h"

bool read_heli_host(int32_t id, HeliHost& host) {
    if (easyheli_messages.damages == nullptr) intern_easyheli_messages();
    const auto* components = reinterpret_cast<const VortakComponentRecord*>(send1(id, easyheli_messages.damages));
    if (components == nullptr) return false;
    host = HeliHost{};
    for (int i = 0; i < HELI_COMPONENT_COUNT; ++i) host.levels[i] = components[i].level;
    if (const VortakData* v = vortak_data(id); v != nullptr) {
        host.engine_state = v->engine_state;
        host.engine_level = v->engine_level;
        host.terrain_class = v->terrain_class;
        host.ground_height = v->ground_height;
        // Out of a network game the last-hit timer stands at -1.
        host.out_of_network_game = v->amobile.last_hit_time == -1;
    }
    return true;
}
