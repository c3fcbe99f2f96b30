// Stand-in for the ghost protocol until network play replicates objects: no
// object is ever a ghost, so every handler has nothing to do.
#include "sim/objects/object_links.h"

intptr_t ghost_update_ghost(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) { return id; }
intptr_t ghost_update_letter(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) { return id; }
intptr_t ghost_kill_ghost(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) { return id; }
intptr_t ghost_broadcast_update(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) { return id; }
intptr_t ghost_inform_new_object(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) { return id; }
