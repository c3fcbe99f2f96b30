// Stand-in until the module is built: class inits create nothing and
// answer success, set-ups succeed, queries and flags are 0.
#include "sim/network/network_placeholder.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <utility>

#include "dunmoss/runtime/fatal.h"
#include "dunmoss/world/objects.h"
#include "sim/common/placeholder_log.h"
#include "sim/network/net_record.h"

// Answers the game's calls into network play without a network: lobby steps do nothing, class
// inits report success and the state flags start at 0. Letters sent singly or batched both end in
// capture_letter, which records them in net_record or, while its drops count is above 0, refuses
// them. Bindings of remote ids really work: bind_remote_id fills and empties remote_ids, and
// remote_object looks them up there.
int init_letter_table() { return 1; }
int init_NetGUI_class() { return 1; }
int init_Net4GUI_class() { return 1; }

void host_lobby_tick() {}
void guest_lobby_tick() {}
void show_network_players() {}
void free_text_messages() {}
int32_t network_popup_request = 0;
int32_t host_lobby_running = 0;
int32_t guest_lobby_running = 0;
int32_t network_players_shown = 0;
int32_t network_game_kind = 0;
int32_t network_weapon_setting = 0;
int32_t network_game_over = 0;
int32_t score_sheet_ready = 0;
int32_t network_results_in = 0;
void do_network_frame(int32_t) {}

void reset_text_messages() {}

void create_new_netgame() { placeholder_call("create_new_netgame"); }
void join_netgame() { placeholder_call("join_netgame"); }
void announce_network_result() { placeholder_call("announce_network_result"); }
void end_network_game() { placeholder_call("end_network_game"); }

// Stand-in for network play: no game runs, letters go nowhere. The last
// letter handed over is kept so that its senders can be checked.
int32_t local_player_id = 0;
NetRecord net_record;

namespace {

// The letter is kept whole unless a test scripted a drop.
int capture_letter(int32_t player, int32_t type, const uint8_t* letter, int32_t length, int32_t flags,
                   int32_t share, bool batched) {
    // Sends and batch appends draw on the same count, and a refused letter leaves the record of
    // the last one as it was. With drops at 2, the next two calls answer 0 and the third is
    // recorded.
    if (net_record.drops > 0) {
        --net_record.drops;
        ++net_record.dropped;
        return 0;
    }
    ++net_record.letters;
    net_record.player = player;
    net_record.type = type;
    net_record.flags = flags;
    net_record.share = share;
    // The clamp keeps the copy inside the fixed buffer and turns a negative length into 0. A
    // letter of 100 bytes shows length 64 here, while its entry in captured holds all 100.
    net_record.length = std::clamp(length, 0, static_cast<int32_t>(sizeof net_record.bytes));
    // Bytes past the copied length still hold what an earlier letter left there.
    if (letter != nullptr) std::memcpy(net_record.bytes, letter, static_cast<size_t>(net_record.length));
    CapturedLetter kept{player, type, flags, share, batched, {}};
    if (letter != nullptr && length > 0) kept.bytes.assign(letter, letter + length);
    net_record.captured.push_back(std::move(kept));
    return 1;
}

// Keyed by remote id and player together, so the same id from two players can stand for two local
// objects.
std::map<std::pair<int32_t, int32_t>, int32_t> remote_ids;

}  // namespace

int send_letter(int32_t player, int32_t type, const uint8_t* letter, int32_t length, int32_t flags,
                int32_t share) {
    return capture_letter(player, type, letter, length, flags, share, false);
}

int32_t batch_ghost_letters = 0;
int32_t received_update_count = 0;

int add_letter_to_batch(int32_t player, int32_t type, const uint8_t* letter, int32_t length, int32_t flags,
                        int32_t share) {
    return capture_letter(player, type, letter, length, flags, share, true);
}

int send_kill_ghost(int32_t id) {
    // Scripted drops do not apply here: the request is recorded and answered with 1 whatever drops
    // holds.
    ++net_record.kill_ghosts;
    net_record.kill_ghost_id = id;
    net_record.killed_ghosts.push_back(id);
    return 1;
}

void bind_remote_id(int32_t remote_id, int32_t player, int32_t local_id) {
    ++net_record.binds;
    net_record.bind_remote = remote_id;
    net_record.bind_player = player;
    net_record.bind_local = local_id;
    // Removing the entry keeps 0 free as remote_object's answer for no binding. Any other local id
    // replaces an earlier one under the same key.
    if (local_id == 0) remote_ids.erase({remote_id, player});
    else remote_ids[{remote_id, player}] = local_id;
}

int32_t remote_object(int32_t remote_id, int32_t player) {
    const auto found = remote_ids.find({remote_id, player});
    return found != remote_ids.end() ? found->second : 0;
}

void clear_remote_ids() { remote_ids.clear(); }

// Stand-in for network play's flag and chat: no network game, canned lines
// as the test world gives them.
void start_chat_entry(int32_t team) { placeholder_call("start_chat_entry %d", team); }
void send_chat_message(const char* line, int32_t unused) {
    placeholder_call("send_chat_message %s %d", line, unused);
}
int32_t canned_chat_count() { return static_cast<int32_t>(placeholder_world.chat_lines.size()); }
const char* canned_chat_line(int32_t n) {
    const auto& lines = placeholder_world.chat_lines;
    // The pointer leads into the string held by chat_lines, so it is good only until that line is
    // changed or removed.
    return n >= 0 && n < static_cast<int32_t>(lines.size()) ? lines[static_cast<size_t>(n)].c_str() : nullptr;
}

// Stand-in for the radio text widget: its field only.
void message_to_player(int32_t helicopter, int32_t addressee, int32_t text, int32_t extra) {
    placeholder_call("message_to_player %d %d %d %d", helicopter, addressee, text, extra);
}

void add_message_widget(ClassRecord* object_class, int32_t offset) {
    if (object_class == nullptr) stop("unable to setup widget %s:%d", __FILE__, __LINE__);
    if (!declare_field(object_class, "MESSAGE_WIDGET", offset))
        stop("Unique name %s is already assigned in %s check %s:%d)", "MESSAGE_WIDGET", object_class->name,
             __FILE__, __LINE__);
}
int32_t convoy_arrived = 0;

int32_t network_no_fire_countdown = 0;
int32_t host_target_info = 0;
int32_t network_team_game = 0;
int32_t network_local_team = 0;
