// The engines of a Vortak: engine power and rotor speed 0..6000, the state
// machine off, starting, running, stopping, autorotation, fuel, and the
// authority the rotor gives the player's controls.
#include <algorithm>
#include <cstdint>

#include "dunmoss/runtime/clock.h"
#include "dunmoss/world/objects.h"
#include "sim/ai/ai_placeholder.h"
#include "sim/heli/warning_lights.h"
#include "sim/common/flight_axes.h"
#include "sim/common/geometry.h"
#include "sim/heli/vortak.h"
#include "sim/heli/vortak_local.h"
#include "sim/heli/vortak_views.h"

namespace {

constexpr int32_t AUTOROTATION_GAIN = 3;  // divisor of ms x sink rate
constexpr int32_t ROTOR_DECAY = 4;
constexpr int32_t ROTOR_LOAD_SHIFT = 4;
constexpr int32_t FUEL_BURN = 2;  // per cs
constexpr int32_t LOW_FUEL_LIGHT = 9;
constexpr int32_t AI_HEAD_START = 5000;

// Component levels run from 0 to 4, so 4 is a destroyed engine. One surviving engine is enough to
// start and keep running; engines_running then cuts the collective instead.
bool both_engines_destroyed(const VortakData& v) {
    return vortak_level(v, COMP_LEFT_ENGINE) >= 4 && vortak_level(v, COMP_RIGHT_ENGINE) >= 4;
}

// Level change over this frame at `full_ms` from 0 to full, keeping the
// remainder so that the spool takes its time exactly whatever the frames.
int32_t spool_step(VortakData& v, int32_t full_ms) {
    // With a full level of 6000, full_ms 7000 and a 40 ms frame, 240000 / 7000 gives 34 and leaves
    // 2000, which goes into the next frame's sum. The remainder is counted in parts of full_ms, so
    // it means nothing to a spool with another duration; hence the resets of spool_rest where the
    // state changes.
    const int64_t amount = int64_t{frame_ms} * VORTAK_FULL_LEVEL + v.spool_rest;
    v.spool_rest = static_cast<int32_t>(amount % full_ms);
    return static_cast<int32_t>(amount / full_ms);
}

// Compares the level before and after a step, so the shape messages go out on the frame that
// crosses the threshold and not on each frame. A level equal to VORTAK_SPIN_LEVEL counts as
// spinning.
void cross_shapes(int32_t id, int32_t before, int32_t after) {
    if (before < VORTAK_SPIN_LEVEL && after >= VORTAK_SPIN_LEVEL) set_rotor_shapes(id, 1);
    if (before >= VORTAK_SPIN_LEVEL && after < VORTAK_SPIN_LEVEL) set_rotor_shapes(id, 0);
}

// A slow rotor gives the pilot less authority, quadratically in its speed.
void scale_with_rotor(const VortakData& v) {
    // At a full level of 6000, a rotor at 3000 gives e = 1500, a quarter of full, and an axis of
    // 4000 comes out as 1000.
    const int64_t e = int64_t{v.rotor_level} * v.rotor_level / VORTAK_FULL_LEVEL;
    FrameControls& c = frame_controls;
    // The collective shrinks towards its down position, not towards zero, so a stopped rotor
    // leaves it fully down.
    c.t = static_cast<int32_t>((int64_t{c.t} - VORTAK_COLLECTIVE_DOWN) * e / VORTAK_FULL_LEVEL + VORTAK_COLLECTIVE_DOWN);
    c.x = static_cast<int32_t>(c.x * e / VORTAK_FULL_LEVEL);
    c.y = static_cast<int32_t>(c.y * e / VORTAK_FULL_LEVEL);
    c.z = static_cast<int32_t>(c.z * e / VORTAK_FULL_LEVEL);
}

// The vertical velocity as stored: negative while the helicopter descends.
int32_t sink_rate(const VortakData& v) { return v.amobile.mobile.words[MOBILE_VELOCITY_WORD + 1]; }

// Autorotation: sinking drives the rotor, while its own speed, the frame time and the collective
// slow it. At 40 ms, vertical speed -300, rotor 2000 and collective 0, it gains 4000, then loses
// (40 + 6000) / 4 = 1510 and ends at 4490.
void engines_off(int32_t id, VortakData& v) {
    const int32_t before = v.rotor_level;
    int64_t rotor = v.rotor_level;
    const int32_t vy = sink_rate(v);
    if (vy < 0) rotor += int64_t{frame_ms} * -int64_t{vy} / AUTOROTATION_GAIN;
    // The frame time in the sum lets a slow rotor come to rest: a quarter of 3 alone rounds to 0,
    // but at 40 ms the loss is 10 and the clamp below stops it at 0.
    rotor -= (frame_ms + rotor + (easyheli_collective >> ROTOR_LOAD_SHIFT)) / ROTOR_DECAY;
    v.rotor_level = static_cast<int32_t>(std::clamp<int64_t>(rotor, 0, VORTAK_FULL_LEVEL));
    cross_shapes(id, before, v.rotor_level);
}

// While starting, the rotor simply follows the engine level. A level below zero, set by
// vortak_start_engines, is a waiting time during which the rotor stays at 0.
void engines_starting(int32_t id, VortakData& v) {
    const int32_t before = v.engine_level;
    v.engine_level += spool_step(v, VORTAK_SPOOL_UP_MS);
    cross_shapes(id, before, v.engine_level);
    if (v.engine_level >= VORTAK_FULL_LEVEL) {
        v.engine_level = VORTAK_FULL_LEVEL;
        v.engine_state = ENGINES_RUNNING;
        v.spool_rest = 0;
    }
    v.rotor_level = std::max(v.engine_level, 0);
}

// Leaves engine and rotor levels alone and works on fuel and controls. Ghosts burn no fuel here.
void engines_running(int32_t id, VortakData& v) {
    if (!vortak_is_ghost(id)) {
        v.fuel = std::max(v.fuel - FUEL_BURN * frame_delta, 0);
        if (v.fuel < VORTAK_LOW_FUEL) toggle_warning_light(LOW_FUEL_LIGHT, 1);
    }
    // Both engines cannot be gone here, since run_engine_state has then already switched to
    // stopping. With one lost, a collective 1000 above its down position becomes 600.
    if (vortak_is_player(id) &&
        (vortak_level(v, COMP_LEFT_ENGINE) >= 4 || vortak_level(v, COMP_RIGHT_ENGINE) >= 4)) {
        FrameControls& c = frame_controls;
        c.t = static_cast<int32_t>((int64_t{c.t} - VORTAK_COLLECTIVE_DOWN) * 3 / 5 + VORTAK_COLLECTIVE_DOWN);
    }
}

void engines_stopping(int32_t id, VortakData& v) {
    const int32_t step = spool_step(v, VORTAK_SPOOL_DOWN_MS);
    v.engine_level -= step;
    // A descending helicopter keeps its rotor speed while the engines spool down; otherwise the
    // rotor loses the same step as the engines. What speed is left goes on to engines_off.
    if (sink_rate(v) >= 0) {
        const int32_t before = v.rotor_level;
        v.rotor_level = std::max(v.rotor_level - step, 0);
        cross_shapes(id, before, v.rotor_level);
    }
    if (v.engine_level < 0) {
        v.engine_level = 0;
        v.engine_state = ENGINES_OFF;
        v.spool_rest = 0;
    }
}

}  // namespace

// Must run after the frame's controls are taken, because the engine steps change frame_controls in
// place.
void run_engine_state(int32_t id) {
    VortakData* v = vortak_data(id);
    if (v == nullptr) return;
    // Checked on each call, so engines lost while starting or running begin to stop in the same
    // frame.
    if (both_engines_destroyed(*v) && v->engine_state != ENGINES_OFF) v->engine_state = ENGINES_STOPPING;
    switch (v->engine_state) {
    case ENGINES_OFF: engines_off(id, *v); break;
    case ENGINES_STARTING: engines_starting(id, *v); break;
    case ENGINES_RUNNING: engines_running(id, *v); break;
    case ENGINES_STOPPING: engines_stopping(id, *v); break;
    default: v->engine_state = ENGINES_OFF; break;
    }
    // The state is read after the step: on the frame that completes the start, the player already
    // has full authority.
    if (v->engine_state != ENGINES_RUNNING && vortak_is_player(id)) scale_with_rotor(*v);
    v->sounds.engine_mode = v->engine_state;
}

// Answers 1 when the start begins and 0 when it is refused. The start lock holds back helicopters
// other than the player's, and engines still stopping must first reach off.
intptr_t vortak_start_engines(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    VortakData* v = vortak_data(id);
    if (v == nullptr) return 0;
    const bool player = vortak_is_player(id);
    if ((!player && v->engine_start_lock) || both_engines_destroyed(*v) || v->state_of_life != VORTAK_ALIVE ||
        v->engine_state != ENGINES_OFF)
        return 0;
    v->engine_state = ENGINES_STARTING;
    v->spool_rest = 0;
    // Puts the level below zero so that these helicopters do not all spool up together. A random
    // value of 32767 gives -2499, which the spool must climb before the rotor moves.
    if (!player) v->engine_level = -(next_random_value() * AI_HEAD_START / 65535);
    return 1;
}

// Answers the id even when there was nothing to stop, and 0 without a record.
intptr_t vortak_stop_engines(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    VortakData* v = vortak_data(id);
    if (v == nullptr) return 0;
    if (v->engine_state == ENGINES_STARTING || v->engine_state == ENGINES_RUNNING) {
        v->engine_state = ENGINES_STOPPING;
        v->spool_rest = 0;
        // Drops a waiting time left from the start.
        v->engine_level = std::max(v->engine_level, 0);
    }
    return id;
}

// Engines still starting or stopping count as not on.
intptr_t vortak_are_engines_on(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    const VortakData* v = vortak_data(id);
    return v != nullptr && v->engine_state == ENGINES_RUNNING ? 1 : 0;
}

void toggle_engines(int32_t helicopter) {
    VortakData* v = vortak_data(helicopter);
    if (v == nullptr || both_engines_destroyed(*v)) return;
    if (v->engine_state == ENGINES_STARTING || v->engine_state == ENGINES_RUNNING) {
        const int32_t at[2] = {v->amobile.mobile.world.base.x, v->amobile.mobile.world.base.z};
        // Running or starting engines are not switched off unless the helicopter has landed.
        if (send2(helicopter, vortak_msg.have_I_landed, reinterpret_cast<intptr_t>(at)) == 0) return;
        send1(helicopter, vortak_msg.stop_engines);
        queue_voice_message(1, -1, 0, 0, 9, 0);
        toggle_auto_pilot_state(0);
        return;
    }
    send1(helicopter, vortak_msg.start_engines);
    queue_voice_message(0, -1, 0, 0, 9, 0);
}

// Stops everything at once without spooling down. No step sees the level cross the threshold, so
// the rotor shapes are set here directly.
void kill_engines(int32_t helicopter) {
    VortakData* v = vortak_data(helicopter);
    if (v == nullptr) return;
    v->engine_level = v->rotor_level = 0;
    v->engine_state = ENGINES_OFF;
    v->spool_rest = 0;
    v->sounds.engine_mode = ENGINES_OFF;
    stop_vortak_engine_sounds(helicopter);
    set_rotor_shapes(helicopter, 0);
}

// Skips the start sequence. The rotor is put at the lowest level that counts as spinning, and
// engines_running does not raise it afterwards.
void set_engines_running(int32_t helicopter) {
    VortakData* v = vortak_data(helicopter);
    if (v == nullptr) return;
    v->engine_level = VORTAK_FULL_LEVEL;
    v->rotor_level = VORTAK_SPIN_LEVEL;
    v->engine_state = ENGINES_RUNNING;
    v->spool_rest = 0;
    v->sounds.engine_mode = ENGINES_RUNNING;
    v->sounds.engine_sound_state = ENGINES_RUNNING;
    v->sounds.wind_up_time = 0;
    set_rotor_shapes(helicopter, 1);
}

void set_rotor_shapes(int32_t helicopter, int32_t spinning) {
    VortakData* v = vortak_data(helicopter);
    if (v == nullptr) return;
    const bool ghost = vortak_is_ghost(helicopter) != 0;
    for (int row = 0; row < VORTAK_PART_ROWS; ++row) {
        const VortakPartRow& r = vortak_part_rows[row];
        if (r.broken != 0) continue;
        // Parts 1 and 2 follow the main rotor and part 3 the tail rotor; a destroyed rotor keeps
        // the shape it has.
        const bool main = (r.part == 1 || r.part == 2) && vortak_level(*v, COMP_MAIN_ROTOR) < 4;
        const bool tail = r.part == 3 && vortak_level(*v, COMP_TAIL_ROTOR) < 4;
        if (!main && !tail) continue;
        // The masks are 1 << part: 2 for part 1 and 8 for part 3. A ghost's part already marked
        // broken is not given a whole shape again.
        if (ghost && r.part == 1 && (v->broken_parts & 2) != 0) continue;
        if (ghost && r.part == 3 && (v->broken_parts & 8) != 0) continue;
        send3(helicopter, vortak_msg.drawbits_set_shape, r.part,
              reinterpret_cast<intptr_t>(vortak_part_shapes[row][spinning ? 1 : 0]));
    }
}
