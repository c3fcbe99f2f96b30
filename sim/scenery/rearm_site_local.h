// Shared by the rearm site's sources: message names, the shape table and
// the network handlers.
#pragma once

#include <cstdint>

#include "sim/scenery/rearm_site.h"

struct Symbol;

struct RearmSiteMessages {
    Symbol* am_i_vortak;
    Symbol* have_i_landed;
    Symbol* dw_fd_read;
};
extern RearmSiteMessages rearm_site_messages;

void load_rearm_site_shapes();
// The table is loaded again on next use (a new shape cache).
void forget_rearm_site_shapes();
// The shape of the site's side and mode; fatal for a mode outside the table.
void show_rearm_site_shape(int32_t id, RearmSiteData& data);

intptr_t rearm_site_update(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t);
intptr_t rearm_site_inform_new_object(int32_t id, intptr_t player, intptr_t, intptr_t, intptr_t);
intptr_t rearm_site_broadcast_ghost_update(int32_t id, intptr_t player, intptr_t, intptr_t, intptr_t);
intptr_t rearm_site_update_letter(int32_t id, intptr_t letter, intptr_t length, intptr_t, intptr_t);
intptr_t rearm_site_update_ghost(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t);
