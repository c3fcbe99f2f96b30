// What the rocket's source files share: the ghost handlers of letter 25.
#pragma once

#include <cstdint>

intptr_t rocket_update_ghost(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t);
intptr_t rocket_inform_new_object(int32_t id, intptr_t player, intptr_t, intptr_t, intptr_t);
intptr_t rocket_kill_ghost(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t);
