// Shared by the allied helicopters' commander sources: the current point,
// the distance kept per member and the voice sink.
#pragma once

#include <cstdint>

#include "sim/ai/allyheli.h"

// The point the commander is on; none before the first or on an empty route.
const AllyAcp* ally_current_point(const AllyCommandData& c);
// The member's distance to the point (previous distance kept).
void ally_measure_distance(int32_t member, const AllyAcp& point);

// ---- the allied helicopter `Allyheli`

#include "sim/ai/aimodes.h"
#include "sim/heli/flier.h"
#include "sim/heli/shadow.h"
#include "sim/objects/datawidg.h"

inline constexpr int32_t ALLYHELI_TYPE_NAME_SIZE = 12;  // the instance's copy, with its terminator

struct AllyheliData {
    AMobileData amobile;
    AllyheliCrew crew;  // read by the commander through the "ALLYHELI" field
    int32_t has_rotor[2];
    char type_name[ALLYHELI_TYPE_NAME_SIZE];
    AiHeliBody body;
    // The widgets.
    DataWidget data_widget;
    ShadowWidgetData shadow;
    AiWidgetData ai;
    FlierData flier;
};

AllyheliData* allyheli_data(int32_t id);
// The class's mode table (STAND_BY, FLY_TO, FOLLOW_FORMATION, LAND).
extern const AiModeEntry allyheli_modes[AI_MODES];
// Applies the named type (false when there is none).
bool apply_allyheli_type(int32_t id);
// Handlers kept in the other files of the class.
intptr_t allyheli_update(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t);
intptr_t allyheli_inform_new_object(int32_t id, intptr_t player, intptr_t, intptr_t, intptr_t);
