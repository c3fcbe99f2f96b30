// Rearm sites: helipads where landed player helicopters of the site's side
// (any side for a neutral site) are rearmed, and repaired while the site is
// in service. A site cycles ready -> service -> ready on its own schedule,
// breaks for a while when shot up, and shows a shape per side and mode.
// Other players see a ghost that takes its mode from the owner's letters.
#pragma once

#include <cstdint>

#include "sim/objects/a_mobile.h"
#include "sim/objects/datawidg.h"

struct ClassRecord;
struct ShapeLOD;

inline constexpr int32_t NEW_REARM_SITE_GHOST_LETTER = 28;
inline constexpr int32_t REARM_SITE_LETTER_LENGTH = 103;
inline constexpr int32_t REARM_SITE_UPDATE_LETTER = 17;
inline constexpr int32_t REARM_SITE_UPDATE_LENGTH = 34;
inline constexpr int32_t REARM_SITE_GHOST_SILENCE = 6000;  // cs
inline constexpr int32_t REARM_REACH = 10240;              // 10 m from the centre in x and z
inline constexpr int32_t REARM_HEIGHT = 5120;              // 5 m above the ground

enum : int32_t { REARM_READY = 0, REARM_SERVICE = 1, REARM_BROKEN = 2, REARM_MODES = 3 };

struct RearmSiteData {
    AWorldData aworld;
    int32_t mode;
    int32_t last_sent_mode;
    int32_t service_interval;  // cs
    int32_t service_duration;  // cs
    int32_t broken_duration;   // cs
    int32_t mode_timer;        // cs in the current mode
    int32_t damage;
    DataWidget widget;
    int32_t world_block;  // -1 none
};

extern ClassRecord* class_rearm_site;

int init_rearm_site_class();
RearmSiteData* rearm_site_data(int32_t id);
// The shape of a side (0..2) in a mode, the table loaded on first use.
ShapeLOD* rearm_site_shape(int32_t side, int32_t mode);

// The letters of a site: 1 when filled.
int fill_rearm_site_letter(int32_t id, uint8_t* letter);
int fill_rearm_site_update(int32_t id, uint8_t* letter);
// The ghost of an announcement letter; 0 (and no ghost) for another type, a
// short letter, or a side or object type out of range.
int32_t new_rearm_site_ghost(const uint8_t* letter, int32_t length);
