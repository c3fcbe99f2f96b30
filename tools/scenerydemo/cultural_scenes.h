// The destructible scenery's scenes of the scenery demo: the enemy radar
// destroyed (its mast folding, then the wreck) and a rearm site shot up.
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
// cultural_radar_wreck.pcx, rearm_ready.pcx and rearm_broken.pcx into the
// output directory with a line of report each.
void cultural_scenes(FilePath* output, SceneFrame frame);
