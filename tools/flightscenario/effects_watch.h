// flightscenario's watch on the effects: an FX line after every STATE and
// CHECK line counting smoke columns, blast waves and ropes in the world, the
// player's rotor-wash dust (on, its type, the height it reads) and sensor
// (display, zoom, angles), the thermal view flag and the allied cable lift
// (the cable attached, paid out, the downed helicopter's height above the
// ground in world units); and the sensor turned
// onto an object and kept on it, as the gunner's head keys would.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#include "dunmoss/maths/matrix.h"
#include "dunmoss/runtime/lists.h"
#include "dunmoss/world/objects.h"
#include "dunmoss/world/world.h"
#include "sim/ai/allyheli.h"
#include "sim/terrain/terrain.h"
#include "sim/environment/view_detail.h"
#include "sim/heli/sensor.h"
#include "sim/heli/vortak.h"
#include "sim/weapons/blstwave.h"
#include "sim/weapons/brownout.h"
#include "sim/weapons/bsmoke.h"
#include "sim/weapons/rope.h"

namespace effects_watch {

inline int32_t count_of(const ClassRecord* wanted) {
    int32_t count = 0;
    List* list = world_list();
    for (ListNode* n = list != nullptr ? list->next : nullptr; n != nullptr && n != list; n = n->next) {
        const ObjectRecord* record = object_record(static_cast<int32_t>(n->item));
        if (wanted != nullptr && record != nullptr && record->object_class == wanted) ++count;
    }
    return count;
}

// attached, paid out, the downed helicopter's height above the ground (-1:
// no lift under way).
inline std::string lift_text() {
    const AllyCommandData* c = ally_command_data(live_object("Allyheli_Commander"));
    const WorldData* downed = c != nullptr && c->downed != 0 ? world_data(c->downed) : nullptr;
    const int32_t ground = downed != nullptr ? get_terrain_height(downed->base.x, downed->base.z) : NO_HEIGHT;
    const int32_t height = ground == NO_HEIGHT ? -1 : downed->base.y - ground;
    return std::to_string(c != nullptr ? c->attached : 0) + "," + std::to_string(c != nullptr ? c->paid_out : 0) +
           "," + std::to_string(height);
}

inline void report(int32_t flight_ms, const char* kind, const std::string& label, int32_t player) {
    const VortakData* v = vortak_data(player);
    const BrownoutData* dust = v != nullptr ? brownout_data(v->brownout) : nullptr;
    const SensorData* sensor = v != nullptr ? sensor_data(v->sensor) : nullptr;
    std::printf("FX t=%d %s%s%s smoke=%d blast=%d ropes=%d lift=%s dust=%d,%d,%d sensor=%d,%d,%d,%d ir=%d\n", flight_ms, kind,
                label.empty() ? "" : " ", label.c_str(), count_of(class_bsmoke), count_of(class_blstwave),
                count_of(class_rope), lift_text().c_str(), dust != nullptr ? dust->active : -1, dust != nullptr ? dust->dust_type : -1,
                dust != nullptr ? dust->height : -1, sensor != nullptr ? sensor->view : -1,
                sensor != nullptr ? sensor->zoom : -1, v != nullptr ? v->sensor_elevation : 0,
                v != nullptr ? v->sensor_azimuth : 0, ir_view);
}

// The sensor's elevation and azimuth (16-bit angles, up and left positive)
// that look from the sensor's eye at the object, in the helicopter's frame.
inline void aim_sensor(int32_t player, int32_t object) {
    VortakData* v = vortak_data(player);
    const SensorData* sensor = v != nullptr ? sensor_data(v->sensor) : nullptr;
    const WorldData* heli = world_data(player);
    const WorldData* target = object != 0 ? world_data(object) : nullptr;
    if (v != nullptr && sensor != nullptr && heli != nullptr && target != nullptr) {
        const Vector to{target->base.x - sensor->eye[0], target->base.y - sensor->eye[1],
                        target->base.z - sensor->eye[2]};
        Vector local{};
        matrix_times_vector(to, local, heli->orientation != nullptr ? heli->orientation : &heli->matrix);
        constexpr double TO_ANGLE = 32768.0 / 3.14159265358979323846;
        const double x = local.x, y = local.y, z = local.z;
        v->sensor_azimuth = static_cast<int32_t>(std::lround(std::atan2(-x, z) * TO_ANGLE));
        v->sensor_elevation = static_cast<int32_t>(std::lround(std::atan2(y, std::hypot(x, z)) * TO_ANGLE));
    }
}

}  // namespace effects_watch
