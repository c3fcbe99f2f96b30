// Stand-in for network play: no game runs, letters go nowhere. The last
// letter handed over is kept so that its senders can be checked.
#include <algorithm>
#include <cstring>

#include "sim/objects/object_links.h"
#include "sim/objects/net_record.h"

int32_t local_player_id = 0;
NetRecord net_record;

int send_letter(int32_t player, int32_t type, const uint8_t* letter, int32_t length, int32_t flags,
                int32_t share) {
    ++net_record.letters;
    net_record.player = player;
    net_record.type = type;
    net_record.flags = flags;
    net_record.share = share;
    net_record.length = std::clamp(length, 0, static_cast<int32_t>(sizeof net_record.bytes));
    if (letter != nullptr) std::memcpy(net_record.bytes, letter, static_cast<size_t>(net_record.length));
    return 1;
}

int send_kill_ghost(int32_t id) {
    ++net_record.kill_ghosts;
    net_record.kill_ghost_id = id;
    return 1;
}

void bind_remote_id(int32_t remote_id, int32_t player, int32_t local_id) {
    ++net_record.binds;
    net_record.bind_remote = remote_id;
    net_record.bind_player = player;
    net_record.bind_local = local_id;
}
