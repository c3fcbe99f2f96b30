// The live smoke columns, for the tests of whatever makes them.
#pragma once

#include <vector>

#include "dunmoss/world/objects.h"
#include "dunmoss/world/world.h"
#include "sim/weapons/bsmoke.h"

namespace bsmoke_test {

// Ids start at 1, as 0 stands for no object. Dying objects are skipped first; objects that are not
// smoke columns drop out when bsmoke_data() gives null. The pointers are borrowed from the
// objects, not owned.
inline std::vector<const BSmokeData*> live_columns() {
    std::vector<const BSmokeData*> out;
    for (int32_t id = 1; id < object_table_size(); ++id) {
        const BaseData* b = base_data(id);
        if (b != nullptr && (b->flags & OBJ_DYING) == 0)
            if (const BSmokeData* s = bsmoke_data(id)) out.push_back(s);
    }
    return out;
}

inline int32_t position(const BSmokeData* s, int axis) {
    const WorldData& w = s->amobile.mobile.world;
    return axis == 0 ? w.base.x : axis == 1 ? w.base.y : w.base.z;
}

}  // namespace bsmoke_test
