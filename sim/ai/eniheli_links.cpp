// Stand-ins for the formation reference operations and the AI widget's mode
// choice, as the enemy helicopters use them, until their owners' code comes.
#include "sim/ai/eniheli_links.h"

#include <algorithm>

#include "dunmoss/maths/matrix.h"
#include "dunmoss/maths/trig.h"
#include "dunmoss/maths/vector.h"
#include "dunmoss/runtime/clock.h"
#include "dunmoss/runtime/symbols.h"
#include "dunmoss/world/objects.h"
#include "dunmoss/world/world.h"
#include "sim/ai/eniheli_local.h"

namespace {

constexpr int32_t TRAIL = 20480;  // 20 m

// Leaves the record as it was when the leader has no base data; a leader that is no mobile object
// counts as standing still.
void copy_leader(int32_t leader, FormationReference& r) {
    const AMobileData* a = amobile_data(leader);
    const BaseData* at = base_data(leader);
    if (at == nullptr) return;
    r.leader[0] = at->x, r.leader[1] = at->y, r.leader[2] = at->z;
    for (int i = 0; i < 3; ++i) r.velocity[i] = a != nullptr ? a->mobile.words[MOBILE_VELOCITY_WORD + i] : 0;
}

}  // namespace

// Starts the trail point straight behind the leader's nose. The orientation is read without a
// test, so the leader must have one.
void init_formation_reference(int32_t leader, FormationReference& r) {
    const AMobileData* a = amobile_data(leader);
    if (a == nullptr) return;
    const BaseData& at = a->mobile.world.base;
    const Matrix& m = *a->mobile.world.orientation;
    // (0, 0, 20480) turned by the orientation: its third row scaled.
    const int32_t back[3] = {static_cast<int32_t>(int64_t{m.m[6]} * TRAIL / 4096),
                             static_cast<int32_t>(int64_t{m.m[7]} * TRAIL / 4096),
                             static_cast<int32_t>(int64_t{m.m[8]} * TRAIL / 4096)};
    r.point[0] = at.x - back[0], r.point[1] = at.y - back[1], r.point[2] = at.z - back[2];
    r.heading = -atan2_angle(back[0], back[2]);
    copy_leader(leader, r);
}

// Drags the point behind the leader as if on a 20 m rope, so it follows the path flown and not the
// way the nose points.
void update_formation_reference(int32_t leader, FormationReference& r) {
    const BaseData* at = base_data(leader);
    if (at == nullptr) return;
    Vector offset{at->x - r.point[0], at->y - r.point[1], at->z - r.point[2]};
    // Rope slack: the point stays where it is with no velocity, and the heading and stored leader
    // position keep their last values.
    if (approx_length_3d(offset) < TRAIL) {
        std::fill(r.velocity, r.velocity + 3, 0);
        return;
    }
    // Leaves a direction of length 4096. With the leader at z 40960 and the point at z 0, the step
    // is 20480 and the point moves up to z 20480.
    vector_normalise(offset);
    const int32_t step[3] = {offset.x * TRAIL / 4096, offset.y * TRAIL / 4096, offset.z * TRAIL / 4096};
    r.point[0] = at->x - step[0], r.point[1] = at->y - step[1], r.point[2] = at->z - step[2];
    r.heading = -atan2_angle(step[0], step[2]);
    copy_leader(leader, r);
}

// The AI widget's step: every mode scored, the best kept (skill 100: no
// hysteresis), its perform run.
intptr_t eniheli_run_ai(int32_t id) {
    EniheliData* e = eniheli_data(id);
    if (e == nullptr) return 0;
    // The helicopter's own handler fills both records; an answer of 0 leaves the mode unchanged
    // and runs nothing.
    if (send3(id, getsym("get_ai_params_and_orders"), reinterpret_cast<intptr_t>(&e->params),
              reinterpret_cast<intptr_t>(&e->orders)) == 0)
        return 0;
    // A score must be above 0 to replace STAND_BY, and a tie stays with the lower mode number.
    int32_t best = STAND_BY, best_score = 0;
    for (int32_t mode = 0; mode < AI_MODES; ++mode) {
        const AiPriority priority = eniheli_modes[mode].priority;
        const int32_t score = priority != nullptr ? priority(id, e->params, e->orders) : 0;
        if (score > best_score) best = mode, best_score = score;
    }
    e->mode = best;
    const AiRoutine perform = eniheli_modes[best].perform;
    return perform != nullptr ? perform(id) : 0;
}
