// The destructible scenery's scenes of the scenery demo: the enemy radar
// destroyed (its mast folding, then the wreck), a rearm site shot up, and
// explosions.
#pragma once

#include <cstdint>

struct FilePath;

struct SceneCamera {
    int32_t x, y, z;
    int32_t pitch, heading;
};
// One whole frame of the demo seen from the camera.
using SceneFrame = void (*)(const SceneCamera& camera);

// Writes cultural_radar.pcx, cultural_radar_dying.pcx,
// cultural_radar_wreck.pcx, rearm_ready.pcx, rearm_broken.pcx,
// explosion_early.pcx and explosion_late.pcx (a fireball, a dust plume and
// a chaff cloud playing their atlases) into the output directory with a
// line of report each.
void cultural_scenes(FilePath* output, SceneFrame frame);
