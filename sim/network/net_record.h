// What the network stand-in was last asked to do (read by tests).
#pragma once

#include <cstdint>

struct NetRecord {
    int letters = 0;
    int32_t player = 0, type = 0, flags = 0, share = 0, length = 0;
    uint8_t bytes[64] = {};
    int kill_ghosts = 0;
    int32_t kill_ghost_id = 0;
    int binds = 0;
    int32_t bind_remote = 0, bind_player = 0, bind_local = 0;
};
extern NetRecord net_record;
