// What the network stand-in was last asked to do (read by tests).
#pragma once

#include <cstdint>
#include <vector>

// One letter handed to network play, whole.
struct CapturedLetter {
    int32_t player = 0, type = 0, flags = 0, share = 0;
    bool batched = false;  // appended to the batch letter instead of sent
    std::vector<uint8_t> bytes;
};

struct NetRecord {
    int letters = 0;
    int32_t player = 0, type = 0, flags = 0, share = 0, length = 0;
    uint8_t bytes[64] = {};
    int kill_ghosts = 0;
    int32_t kill_ghost_id = 0;
    std::vector<int32_t> killed_ghosts;  // every id asked for, in order
    int binds = 0;
    int32_t bind_remote = 0, bind_player = 0, bind_local = 0;
    // Every letter sent or batched, in order (the dropped ones not).
    std::vector<CapturedLetter> captured;
    // The next this many sends and batch appends answer 0 (a full budget).
    int drops = 0;
    int dropped = 0;
};
extern NetRecord net_record;
