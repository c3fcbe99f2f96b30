// The horizon band's state shared by the engine's sky and the game: its
// colours, flags, form and colour table (the game installs flags, form and
// colours and draws the band; the sky update changes colours and flags),
// the ground switch and the path ground textures are read through. The
// ground is a list of view elements that the terrain registers.
//
// Colours are packed words: blue in the low byte, then green, red and a
// fourth byte.
#pragma once

#include <array>
#include <cstdint>

#include "dunmoss/maths/vector.h"
#include "dunmoss/runtime/lists.h"

struct FilePath;

inline constexpr int HORIZON_QUADS = 6;  // upper and lower gradient, two skies, two grounds
inline constexpr int HORIZON_TABLE_SIZE = 256;

// Horizon flags.
inline constexpr uint32_t HORIZON_NO_GROUND = 0x1;
inline constexpr uint32_t HORIZON_NO_LOWER_BAND = 0x2;
inline constexpr uint32_t HORIZON_NO_UPPER_BAND = 0x4;
inline constexpr uint32_t HORIZON_NO_SKY = 0x8;
inline constexpr uint32_t HORIZON_FOLLOW_TERRAIN = 0x10;
inline constexpr uint32_t HORIZON_ABOVE_CLOUD = 0x20;

struct HorizonState {
    // First (sky), second (horizon) and third (ground) colour.
    std::array<uint32_t, 3> colours;
    uint32_t flags;  // HORIZON_*
    // Drawn through the colour table (mono horizon) rather than as quads.
    bool mono;
    // Mono: 256 screen pixels from the first colour through the second to
    // the third, each replicated to fill 32 bits; none until first built.
    uint32_t* colour_table;
    // The band's quads in band units (x across, y up, z towards the viewer)
    // and the view points they are drawn from.
    std::array<std::array<Vector, 4>, HORIZON_QUADS> vertices;
    std::array<std::array<Vector, 4>, HORIZON_QUADS> view_points;
    std::array<std::array<uint32_t, 4>, HORIZON_QUADS> corner_colours;
    // Uniform marks (whole words compared), kept by the colour table build.
    bool sky_is_horizon;
    bool horizon_is_ground;
};

extern HorizonState horizon_state;

// The ground switch. Returns the previous setting and does nothing else
// when it is unchanged. On: the ground mesh is rebuilt whole at the next
// terrain update. Off: every ground element is removed from the view and
// the ground's element list emptied.
int set_ground_enabled(int on);
int ground_enabled();
// Set by switching the ground on, cleared by the terrain when it rebuilds.
extern int ground_rebuild_requested;
// The view elements the ground shows (ListItem ViewElement*), kept by the
// terrain; made on first use.
List* ground_elements();

// Back to the standard heights (and copied into the view points); nothing
// in the mono form.
void reset_horizon_polys();
// The uniform marks; then mono: the 256-entry table in the screen's pixel
// format; otherwise the quads' corner colours. Fatal when the table cannot
// be allocated.
void build_horizon_colour_table();

// The path the ground, sky and sun textures are read through; returns the
// previous one. None until the terrain sets it.
FilePath* set_ground_texture_path(FilePath* path);
FilePath* ground_texture_path();
