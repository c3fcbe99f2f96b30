// The mission set-up: palettes and per-area directories, the shared effect
// shapes, setup_game (area, weather, time, game type, mission directory,
// world file, terrain, sky, rain, ground lighting, path network) and the
// ground textures of the area.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "sim/environment/wind.h"
#include "sim/screens/mission_start.h"

struct ShapeLOD;

// Game types.
inline constexpr int32_t GAME_TYPE_INSTANT = 4;
inline constexpr int32_t GAME_TYPE_SINGLE = 8;
inline constexpr int32_t GAME_TYPE_CAMPAIGN = 12;
inline constexpr int32_t GAME_TYPE_NETWORK = 16;
inline constexpr int32_t GAME_TYPE_TRAINING = 20;
inline constexpr int32_t GAME_TYPE_25 = 25;
inline constexpr int32_t GAME_TYPE_EDITOR = 29;

// Effect shape slots; the empty ones stay none.
inline constexpr int EFFECT_SHAPE_SLOTS = 34;
extern std::array<ShapeLOD*, EFFECT_SHAPE_SLOTS> effect_shapes;
// The shape file of each slot (the software renderer's variants where it
// has them); none for an empty slot.
const char* effect_shape_name(int slot, int software);

// The renderer's IR palette mode (off in the renderers here) and whether
// the IR view has been set up: with both and an 8-bit screen the IR palette
// is loaded instead of the colour palette.
extern int32_t ir_palette_mode;
extern int32_t ir_view_set_up;

// Area code of areas 1 to 4 ("co", "me", "ru", "utah"); none for another.
const char* area_code(int32_t area);

int setup_palettes();
void load_effect_shapes();
// The ground-texture page layout of an area: tiled 2048 x 1024 pages of
// 512 x 512 tiles for areas 1 and 3, 1024 x 1024 for area 4; area 2 keeps
// whatever layout is set.
void set_area_ground_tiling(int32_t area);
// Set at the first set-up of the run (terrain buffers made).
extern int32_t terrain_set_up;
