// The radio voice queue: requests sorted by priority, one message playing at
// a time on the radio emitter, refusals by radio level, repeat blocks,
// subjects and age, and the per-speaker voice sample caches.
#include "sim/ai/voice_messages.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <list>
#include <utility>

#include "dunmoss/runtime/clock.h"
#include "dunmoss/runtime/fatal.h"
#include "dunmoss/runtime/symbols.h"
#include "dunmoss/sound/sstage.h"
#include "dunmoss/world/objects.h"
#include "platform/system.h"
#include "sim/common/mode_state.h"
#include "sim/common/placeholder_log.h"
#include "sim/heli/vortak.h"
#include "sim/common/user_config.h"
#include "sim/heli/vortak_placeholder.h"
#include "sim/objects/emitters.h"
#include "sim/objects/game_sounds.h"

// Carries a spoken message from request to loudspeaker. queue_voice_message filters a request and
// places it in a queue kept in falling priority; update_voice_messages, called repeatedly, starts
// the next one once the radio and the instructor are silent, and remembers it in a played list
// that blocks repeats. add_message_to_chain does the playing: it picks the speaker's voice,
// fetches the cached sample and hands it to the one shared radio emitter. All of this state sits
// in a single record, and reset_pilot_messages must run before requests are accepted. Times are
// compared in game_time units.
int32_t radio_messages_on = 1;

namespace {

// The table rows are as wide as the pilot's list for all speaker types, so this count, checked in
// voice_row, is what keeps a shorter type's unused tail rows from being handed out.
constexpr std::array<int, VOICE_SPEAKER_TYPES> MESSAGE_COUNT = {PILOT_MESSAGES, COPILOT_MESSAGES, ALLY_MESSAGES,
                                                                TOWER_MESSAGES, WARNING_MESSAGES};

// A name's position is its message number, and the ranges in Tables refer to the same numbers.
// Inserting a name in the middle would shift the later ones onto other priorities and times.
// Number 4, for example, is 30stsi.wav and takes the row with priority 95 and repeat block 1500.
const char* const PILOT_NAMES[PILOT_MESSAGES] = {
    "se.wav", "eo.wav", "fco.wav", "ffe.wav", "30stsi.wav", "nra.wav", "apo.wav", "apoff.wav", "apun.wav",
    "bobon.wav", "boboff.wav", "unbob.wav", "e2cha1.wav", "e2cha2.wav", "e2cha3.wav", "e2chaa.wav", "emt.wav",
    "et1.wav", "ee1.wav", "emp1.wav", "etoo1.wav", "fmwm.wav", "fml.wav", "ttl.wav", "tthl.wav", "atw.wav",
    "wmw.wav", "ttw.wav", "tthw.wav", "atfbp.wav", "t1fbp.wav", "t2fbp.wav", "t3fbp.wav", "t2st2.wav",
    "t2st3.wav", "t3st1.wav", "t3st2.wav", "thigh.wav", "t1high.wav", "t2high.wav", "t3high.wav", "tbys.wav",
    "t1bys.wav", "t2bys.wav", "t3bys.wav", "iron22.wav", "bra15.wav", "char33.wav", "tacp1.wav", "tacp2.wav",
    "tacp3.wav", "tacp4.wav", "tacp5.wav", "tacp6.wav", "tacp7.wav", "tacp8.wav", "tacp9.wav", "tacp10.wav",
    "tacp11.wav", "tacp12.wav", "tacp13.wav", "tacp14.wav", "tacp15.wav", "rtb.wav", "gtgo.wav", "ibh1.wav",
    "wbh.wav", "js.wav", "wtf.wav", "cpgb.wav", "md.wav", "ilmwm1.wav", "weuas.wav", "stat.wav", "wrpo.wav",
    "ttrpo.wav", "tthrpo.wav", "atrpo.wav", "miscom.wav", "wpos.wav", "gt.wav", "gtr.wav", "popch.wav",
    "flfl.wav", "ts.wav", "es.wav", "mps.wav", "toos.wav", "ilmwm.wav", "ys.wav", "ns.wav", "yhnts.wav",
    "noss.wav", "md1.wav", "ibh.wav", "bshit.wav", "tshit.wav", "undera.wav", "ttsam.wav", "popc.wav",
    "probno.wav", "hurt.wav", "rbird.wav", "ewin.wav", "hurta.wav", "rw12.wav", "rw2.wav", "rw4.wav",
    "rw6.wav", "rw8.wav", "rw10.wav", "500m.wav", "onek.wav", "twok.wav", "oovr.wav"};

const char* const COPILOT_NAMES[COPILOT_MESSAGES] = {
    "cont.wav", "tally.wav", "chop.wav", "troops.wav", "vehic.wav", "conapc.wav", "contan.wav", "soft.wav",
    "tsam.wav", "taaa.wav", "cboat.wav", "ccruis.wav", "cart.wav", "cscud.wav", "csub.wav", "cstruc.wav",
    "squirt.wav", "spoto.wav", "tcon.wav", "goodr.wav", "ghsq.wav", "stcage.wav", "stunc.wav", "tone.wav",
    "jamac.wav", "jamlau.wav", "wrs.wav", "kill_1.wav", "kill_2.wav", "kill_3.wav", "kill_4.wav",
    "kill_5.wav", "kill_6.wav", "kill_7.wav", "kill_8.wav", "marmc.wav", "marmh.wav", "gs.wav", "str.wav",
    "lobl.wav", "loal.wav", "atas.wav", "bl10.wav", "bl20.wav", "bl50.wav", "bl100.wav", "bla.wav", "srs.wav",
    "2rs.wav", "4rs.wav", "8rs.wav", "12rs.wav", "24rs.wav", "ars.wav", "hda.wav", "hdn.wav", "tda.wav",
    "tdn.wav", "gda.wav", "gdn.wav", "gad.wav", "hyda.wav", "hydn.wav", "hyag.wav", "helda.wav", "heldn.wav",
    "helwin.wav", "stda.wav", "stdn.wav", "outst.wav", "rda.wav", "rdn.wav", "eda.wav", "edn.wav", "civ_1.wav",
    "civ_2.wav", "civ_3.wav", "civ_4.wav", "civ_5.wav", "civ_6.wav", "civ_7.wav", "civ_8.wav", "chur.wav",
    "police.wav"};

const char* const ALLY_NAMES[ALLY_MESSAGES] = {
    "mayday.wav", "ali_th.wav", "ali_tr.wav", "ali_na.wav", "ali_gh.wav", "gtomay.wav", "gtohit.wav",
    "gtotru.wav", "gtoass.wav", "gtohur.wav", "gttmay.wav", "gtthit.wav", "gtttru.wav", "gttinc.wav",
    "gtthur.wav", "gt3may.wav", "gt3hit.wav", "gt3bad.wav", "gt3ass.wav", "gt3at.wav", "gt4may.wav",
    "gt4hit.wav", "gt4bad.wav", "gt4hur.wav", "gt4hit.wav", "gt5may.wav", "gt5hit.wav", "gt5bad.wav",
    "gt5tru.wav", "gt5hur.wav", "hookup.wav", "gprr.wav", "gplr.wav", "l2.wav", "gpdust.wav", "gp12o.wav",
    "gp2o.wav", "gp4o.wav", "gp6o.wav", "gp8o.wav", "gp10o.wav", "500m.wav", "oklick.wav", "twok.wav",
    "ovr.wav"};

const char* const TOWER_NAMES[TOWER_MESSAGES] = {"trpull.wav", "trland.wav"};

const char* const WARNING_NAMES[WARNING_MESSAGES] = {"sa2s.wav", "sa3s.wav", "sa6s.wav", "sa8s.wav", "sa11s.wav",
                                                     "sa15s.wav", "zs.wav", "sa2t.wav", "sa3t.wav", "sa6t.wav",
                                                     "sa8t.wav", "sa11t.wav", "sa15t.wav", "zt.wav", "misl.wav"};

// Indexed by speaker type: 0 pilot, 1 copilot, 2 ally, 3 tower, 4 warning. MESSAGE_COUNT,
// folder_for and cache_entry rely on the same numbering.
const char* const* const NAMES[VOICE_SPEAKER_TYPES] = {PILOT_NAMES, COPILOT_NAMES, ALLY_NAMES, TOWER_NAMES,
                                                       WARNING_NAMES};

// Priority, lifetime, repeat block, delay, network-off, essential.
struct Columns {
    // The lifetime and the delay count from the request, the repeat block from the moment the
    // message was taken for playing. Network-off rows are refused in a network game, and essential
    // ones are still accepted at radio level 1.
    int32_t p, life, repeat, delay, net_off, essential;
};
using Range = std::pair<int, int>;

struct Tables {
    std::array<std::array<VoiceRow, PILOT_MESSAGES>, VOICE_SPEAKER_TYPES> rows{};

    // Both ends of a range are included, so {9, 10} fills two rows and {2, 2} one. A range past
    // the type's name list would read beyond the array of names.
    void set(int type, std::initializer_list<Range> ranges, Columns c) {
        for (const Range& r : ranges)
            for (int m = r.first; m <= r.second; ++m)
                rows[type][m] = {NAMES[type][m], c.p, c.life, c.repeat, c.delay, c.net_off, c.essential};
    }

    // Together the ranges of a type cover each of its messages once. A new message needs a range
    // here too, or its row keeps its empty starting values. Of all the rows, pilot 48 to 62 and
    // copilot 37 to 53 have a delay, 50 units.
    Tables() {
        set(0, {{0, 1}}, {100, 300, 0, 0, 0, 1});
        set(0, {{2, 2}}, {100, 1000, 0, 0, 1, 1});
        set(0, {{3, 3}}, {100, 300, 0, 0, 1, 1});
        set(0, {{4, 4}}, {95, 1500, 1500, 0, 1, 1});
        set(0, {{5, 5}}, {100, 1000, 0, 0, 1, 1});
        set(0, {{6, 6}}, {100, 300, 0, 0, 1, 1});
        set(0, {{7, 7}}, {100, 300, 0, 0, 0, 1});
        set(0, {{8, 8}}, {100, 1000, 0, 0, 0, 1});
        set(0, {{9, 10}}, {100, 300, 0, 0, 0, 1});
        set(0, {{11, 11}}, {100, 1000, 0, 0, 0, 1});
        set(0, {{12, 47}}, {100, 300, 0, 0, 1, 1});
        set(0, {{48, 62}}, {100, 300, 0, 50, 0, 1});
        set(0, {{63, 63}}, {100, 300, 0, 0, 0, 1});
        set(0, {{64, 64}}, {100, 300, 0, 0, 1, 1});
        set(0, {{65, 68}}, {50, 300, 1000, 0, 0, 1});
        set(0, {{69, 69}}, {99, 1500, 3000, 0, 0, 1});
        set(0, {{70, 70}}, {95, 300, 3000, 0, 0, 1});
        set(0, {{71, 71}}, {67, 1500, 3000, 0, 1, 1});
        set(0, {{72, 72}}, {70, 500, 500, 0, 0, 1});
        set(0, {{73, 77}}, {100, 300, 0, 0, 1, 0});
        set(0, {{78, 78}}, {40, 6000, 3000, 0, 0, 1});
        set(0, {{79, 83}}, {100, 300, 0, 0, 0, 1});
        set(0, {{84, 84}}, {45, 700, 1500, 0, 1, 0});
        set(0, {{85, 87}}, {40, 500, 3000, 0, 1, 0});
        set(0, {{88, 88}}, {68, 1000, 3000, 0, 1, 0});
        set(0, {{89, 89}}, {20, 500, 1500, 0, 1, 1});
        set(0, {{90, 92}}, {20, 500, 1500, 0, 1, 0});
        set(0, {{93, 93}}, {90, 500, 3000, 0, 1, 0});
        set(0, {{94, 97}}, {70, 500, 2000, 0, 1, 0});
        set(0, {{98, 98}}, {42, 500, 2000, 0, 1, 0});
        set(0, {{99, 99}}, {25, 500, 2000, 0, 1, 0});
        set(0, {{100, 102}}, {35, 2500, 2000, 0, 1, 0});
        set(0, {{103, 103}}, {32, 3000, 3000, 0, 1, 0});
        set(0, {{104, 104}}, {60, 2000, 3000, 0, 1, 0});
        set(0, {{105, 114}}, {35, 3500, 1000, 0, 1, 0});

        set(1, {{0, 15}}, {15, 600, 500, 0, 0, 0});
        set(1, {{16, 17}}, {40, 200, 2000, 0, 0, 0});
        set(1, {{18, 18}}, {40, 200, 200, 0, 0, 0});
        set(1, {{19, 20}}, {40, 200, 1000, 0, 0, 0});
        set(1, {{21, 24}}, {40, 500, 500, 0, 0, 1});
        set(1, {{25, 25}}, {71, 500, 500, 0, 0, 1});
        set(1, {{26, 26}}, {30, 1500, 2000, 0, 0, 1});
        set(1, {{27, 31}}, {35, 500, 500, 0, 0, 0});
        set(1, {{32, 32}}, {36, 500, 500, 0, 0, 0});
        set(1, {{33, 34}}, {37, 500, 500, 0, 0, 0});
        set(1, {{35, 36}}, {100, 300, 0, 0, 0, 1});
        set(1, {{37, 53}}, {100, 300, 0, 50, 0, 1});
        set(1, {{54, 54}, {56, 56}, {58, 58}, {61, 61}, {64, 64}, {67, 67}, {70, 70}, {72, 72}},
            {40, 700, 1500, 0, 0, 1});
        set(1, {{55, 55}, {57, 57}, {59, 59}, {62, 62}, {65, 65}, {68, 68}}, {45, 1000, 500, 0, 0, 1});
        set(1, {{60, 60}, {63, 63}, {66, 66}, {69, 69}}, {43, 1000, 500, 0, 0, 1});
        set(1, {{71, 71}, {73, 73}}, {40, 500, 500, 0, 0, 1});
        set(1, {{74, 78}}, {45, 500, 2000, 0, 0, 0});
        set(1, {{79, 81}}, {52, 700, 1500, 0, 0, 0});
        set(1, {{82, 83}}, {65, 700, 1500, 0, 0, 0});

        set(2, {{0, 0}, {5, 5}, {10, 10}, {15, 15}, {20, 20}, {25, 25}}, {95, 500, 500, 0, 0, 1});
        set(2, {{1, 4}, {6, 9}, {12, 14}, {16, 19}, {21, 24}, {26, 29}}, {75, 1000, 2000, 0, 0, 0});
        set(2, {{11, 11}}, {75, 1000, 20000, 0, 0, 0});
        set(2, {{30, 30}}, {72, 1000, 500, 0, 0, 1});
        set(2, {{31, 31}}, {74, 1500, 3000, 0, 0, 0});
        set(2, {{32, 32}}, {78, 1500, 500, 0, 0, 0});
        set(2, {{33, 34}}, {72, 1000, 500, 0, 0, 0});
        set(2, {{35, 44}}, {35, 2000, 2000, 0, 0, 1});

        set(3, {{0, 1}}, {90, 1000, 3000, 0, 0, 1});

        set(4, {{0, 6}}, {47, 1000, 3000, 0, 0, 1});
        set(4, {{7, 13}}, {53, 1200, 3000, 0, 0, 1});
        set(4, {{14, 14}}, {71, 500, 500, 0, 0, 1});
    }
};

// The tables are built on the first call and shared from then on.
const Tables& tables() {
    static const Tables t;
    return t;
}

struct CachedVoice {
    int handle;
    // Set before the load is tried, so a sample that cannot be opened is not looked for again at
    // each request. Release clears it and allows a new try.
    bool tried;
};

struct VoiceState {
    std::array<SpeakerSlot, VOICE_SLOTS> slots{};
    // The crew as of the last reset, kept to tell which slots have changed voice.
    std::array<SpeakerSlot, VOICE_SLOTS> previous{};
    // Crew samples are cached per slot because two slots can have different voices for the same
    // message; the ally, tower and warning samples below are shared by all slots.
    std::array<std::array<CachedVoice, PILOT_MESSAGES>, VOICE_SLOTS> pilot_cache{};
    std::array<std::array<CachedVoice, COPILOT_MESSAGES>, VOICE_SLOTS> copilot_cache{};
    std::array<CachedVoice, ALLY_MESSAGES> ally_cache{};
    std::array<CachedVoice, TOWER_MESSAGES> tower_cache{};
    std::array<CachedVoice, WARNING_MESSAGES> warning_cache{};
    // Highest priority first, equal priorities in order of arrival, and at most one entry per
    // speaker.
    std::list<VoiceRecord> queue;
    // Here an entry's queued time is the time it was taken for playing. It refuses repeats until
    // its repeat block has passed.
    std::list<VoiceRecord> played;
    bool lists_made = false;
    bool slots_by_name = false;  // the slots' helicopters are Vortak1..Vortak6, not the crew table's
    ObjectSound* radio = nullptr;
    // The message last started from the queue; its speaker and slot are used again for the
    // follow-up.
    VoiceRecord last{};
    bool follow_up_pending = false;
    // The radio level at the last reset; a lower one at the next reset frees the cached samples.
    int32_t last_radio_level = 0;
    int32_t released = 0;
};

VoiceState voice;

bool radio_live() {
    // An emitter can outlast its sound, so having one is not enough: its stage instance must still
    // exist.
    return voice.radio != nullptr && voice.radio->instance != 0 && sstage_inst_exists(voice.radio->instance);
}

bool instructor_speaking() {
    static const Symbol* playing_sound = getsym("playing_sound");
    return tutorial_running && tutor_object != 0 && send1(tutor_object, playing_sound) != 0;
}

// The flight's helicopter of a slot by its name, Vortak1..Vortak6; 0 none.
int32_t flight_helicopter(int32_t slot) {
    char name[24];
    std::snprintf(name, sizeof name, "Vortak%d", slot + 1);
    return live_object(name);
}

// A slot's helicopter. The mission set-up resets the voices before its world
// file has made the flight's helicopters, so a slot filled by name that has
// none yet looks it up again.
int32_t slot_helicopter(int32_t slot) {
    SpeakerSlot& speaker = voice.slots[slot];
    // A helicopter once found is kept and not looked up again. Slots filled from the crew table
    // skip the lookup, even when they hold 0.
    if (speaker.helicopter == 0 && voice.slots_by_name) speaker.helicopter = flight_helicopter(slot);
    return speaker.helicopter;
}

// The slot indexes the flight's array directly, so callers test for a crew speaker first; an
// ally's or tower's slot need not be within that range.
bool helicopter_alive(int32_t slot) {
    static const Symbol* is_alive = getsym("is_alive");
    return send1(slot_helicopter(slot), is_alive) != 0;
}

bool crew_speaker(int32_t type) { return type == 0 || type == 1; }

template <size_t N>
void release(std::array<CachedVoice, N>& cache) {
    // Failed entries hold handle 0 and have nothing to free, but they are cleared as well, so
    // their files are tried again after the reset.
    for (CachedVoice& c : cache) {
        if (c.handle > 0) {
            sstage_free_handle(c.handle);
            ++voice.released;
        }
        c = {};
    }
}

// The voice number selects a folder for pilot and copilot alone, and the caller must have checked
// its range, as it is used as an index.
const FilePath* folder_for(int32_t type, int32_t voice_number) {
    switch (type) {
    case 0:
    case 1: return sound_folders.voices[voice_number];
    case 2: return sound_folders.ally_heli;
    case 3: return sound_folders.tower;
    default: return sound_folders.apr;
    }
}

CachedVoice& cache_entry(int32_t type, int32_t slot, int32_t message) {
    switch (type) {
    case 0: return voice.pilot_cache[slot][message];
    case 1: return voice.copilot_cache[slot][message];
    case 2: return voice.ally_cache[message];
    case 3: return voice.tower_cache[message];
    default: return voice.warning_cache[message];
    }
}

// The message's sample for the speaker, loaded on first need; 0 when it
// cannot be had.
int voice_sample(int32_t type, int32_t slot, int32_t message, int32_t voice_number) {
    CachedVoice& entry = cache_entry(type, slot, message);
    if (entry.tried) return entry.handle;
    entry.tried = true;
    const FilePath* folder = folder_for(type, voice_number);
    // The entry is already marked as tried, so a missing folder also gives 0 on later calls, until
    // a release.
    if (folder == nullptr) return 0;
    sstage_set_sample_dir(folder);
    const int handle = sstage_open_decode_file(tables().rows[type][message].sample, 16);
    // The sample folder is a setting of the sound stage as a whole, so it goes back to the default
    // at once; otherwise later loads by plain name would search the speaker's folder.
    sstage_set_sample_dir(default_sample_path);
    // Negative results are stored as 0, leaving callers one value that means no sample.
    entry.handle = std::max(handle, 0);
    return entry.handle;
}

bool same_speaker(const VoiceRecord& a, const VoiceRecord& b) { return a.type == b.type && a.slot == b.slot; }

}  // namespace

// Returns null for a type or message out of range, which lets callers use this as their validity
// test.
const VoiceRow* voice_row(int32_t type, int32_t message) {
    if (type < 0 || type >= VOICE_SPEAKER_TYPES || message < 0 || message >= MESSAGE_COUNT[type]) return nullptr;
    return &tables().rows[type][message];
}

// A refused request simply vanishes; the caller is not told. An unknown speaker type is the
// exception and stops the program.
void queue_voice_message(int32_t message, int32_t follow_up, int32_t speaker_type, int32_t slot, int32_t,
                         int32_t subject) {
    if (!radio_messages_on || instructor_speaking()) return;
    if (speaker_type < 0 || speaker_type >= VOICE_SPEAKER_TYPES)
        stop("get_message_priority:Incorrect speaker type <%d>", speaker_type);
    const VoiceRow* row = voice_row(speaker_type, message);
    // Only the crew speakers' slots index the six flight members.
    if (row == nullptr || (crew_speaker(speaker_type) && (slot < 0 || slot >= VOICE_SLOTS)) || !voice.lists_made)
        return;
    // At level 0 or below nothing is accepted, at 1 the essential rows, and above that all rows.
    if (radio_speech_level <= 0) return;
    if (radio_speech_level == 1 && !row->essential) return;
    if (network_game_flag && row->network_off) return;

    const VoiceRecord request = {message, follow_up, speaker_type, slot, row->priority, row->lifetime,
                                 row->repeat_block, subject, game_time};
    // A played entry blocks the same message from the same speaker, and any request on its subject
    // that is not more urgent. If copilot message 16 (priority 40) was just played on subject 7,
    // copilot 0 (priority 15) on subject 7 is refused, while ally 1 (priority 75) passes. Subject
    // 0 means none and matches nothing.
    for (const VoiceRecord& p : voice.played) {
        if (p.message == message && same_speaker(p, request)) return;
        if (subject != 0 && p.subject == subject && request.priority <= p.priority) return;
    }
    bool placed = false;
    // One walk both places the request and removes what it supersedes. Entries passed before
    // placing have at least the request's priority, so replacing or inserting at this point keeps
    // the order. A request of 75 from a new speaker, met by a queue of 95, 75 and 40, goes between
    // 75 and 40.
    for (auto it = voice.queue.begin(); it != voice.queue.end();) {
        if (placed) {
            if (same_speaker(*it, request)) {
                // Entries behind the placed request are no more urgent than it, so the same
                // speaker's older one gives way. Erase already returns the next entry, hence the
                // continue past the increment.
                it = voice.queue.erase(it);
                continue;
            }
        } else if ((subject != 0 && it->subject == subject) || same_speaker(*it, request)) {
            // Nothing has been changed yet, so the more urgent entry stays as it was. On equal
            // priority the newer request takes over the place.
            if (request.priority < it->priority) return;
            *it = request;
            placed = true;
        } else if (request.priority > it->priority) {
            // The iterator still points at the entry just compared, which is known to belong to
            // another speaker, so stepping over it misses no duplicate.
            voice.queue.insert(it, request);
            placed = true;
        }
        ++it;
    }
    // Also the way into an empty queue. The length is not limited here; the next update trims it.
    if (!placed) voice.queue.push_back(request);
}

// Plays without looking at the queue, the played list or the radio level, so those checks belong
// to the caller.
void add_message_to_chain(int32_t message, int32_t speaker_type, int32_t slot) {
    if (speaker_type < 0 || speaker_type >= VOICE_SPEAKER_TYPES)
        stop("add_message_to_chain:Incorrect speaker type <%d>", speaker_type);
    if (voice_row(speaker_type, message) == nullptr) return;
    if (crew_speaker(speaker_type) && (slot < 0 || slot >= VOICE_SLOTS)) return;
    int32_t voice_number = 0;
    const SpeakerSlot& speaker = voice.slots[slot];
    if (speaker_type == 0) {
        voice_number = speaker.pilot_voice;
        // A voice of -1 marks a seat that stays silent, so it has to be tested before the range
        // check, which would make it fatal.
        if (voice_number == -1) return;
        if (voice_number < 1 || voice_number > 12) stop("Msg <%d> for out of range pilot <%d>", message, voice_number);
    } else if (speaker_type == 1) {
        voice_number = speaker.copilot_voice;
        if (voice_number == -1) return;
        // Pilots use voices 1 to 12 and copilots 13 to 24; voice 25 is accepted only while the
        // tutorial runs, where reset_pilot_messages gives it to slot 0.
        const int32_t highest = tutorial_running ? 25 : 24;
        if (voice_number < 13 || voice_number > highest)
            stop("Msg <%d> for out of range cpg <%d>", message, voice_number);
        // A killed gunner says nothing (only a Vortak carries a gunner's state).
        const HeliKeyFields* heli = heli_key_fields(slot_helicopter(slot));
        if (heli != nullptr && heli->crew_state != nullptr && *heli->crew_state >= 3) return;
    }
    const int sample = voice_sample(speaker_type, slot, message, voice_number);
    if (sample <= 0) return;
    // The emitter returned must be stored, because radio_live judges by it whether the next
    // message may start and flush_voice_messages stops and frees it.
    voice.radio = queue_object_sound(voice.radio, 0, sample, VOICE_RADIO_STAGE_FLAGS, radio_master_volume,
                                     VOICE_RADIO_PRIORITY, nullptr, 0, 0);
    // The clock time lets a run's sound capture be matched to what was said.
    debug_trace("VOICE", "type %d message %d %s at %u ms", speaker_type, message,
                voice_row(speaker_type, message)->sample, plat_tick_count());
}

void update_voice_messages() {
    if (!voice.lists_made) return;
    // While either voice is heard no new message starts, but the pruning at the end still runs, so
    // waiting requests keep ageing.
    if (!radio_live() && !instructor_speaking()) {
        if (voice.follow_up_pending) {
            // Cleared before playing, so a follow-up is spoken once. It goes ahead of the whole
            // queue, has no follow-up of its own and is not entered in the played list.
            voice.follow_up_pending = false;
            add_message_to_chain(voice.last.follow_up, voice.last.type, voice.last.slot);
        } else {
            for (auto it = voice.queue.begin(); it != voice.queue.end(); ++it) {
                const VoiceRow* row = voice_row(it->type, it->message);
                // A delayed message is passed over without holding up those behind it. Pilot
                // message 48 queued at 1000 cannot start before 1050, and until then a less urgent
                // one may go first.
                if (game_time - it->queued < row->delay) continue;
                // Copied because the erase below destroys the queue's own record.
                VoiceRecord entry = *it;
                voice.queue.erase(it);
                // A dead crew's message is used up without a sound, but it still enters the played
                // list and blocks repeats like a spoken one.
                if (!crew_speaker(entry.type) || helicopter_alive(entry.slot)) {
                    voice.last = entry;
                    voice.follow_up_pending = entry.follow_up != -1;
                    add_message_to_chain(entry.message, entry.type, entry.slot);
                }
                // Stamped again so that the repeat block runs from now and not from the request,
                // which may have waited a long time.
                entry.queued = game_time;
                voice.played.push_back(entry);
                // The erased iterator must not be advanced, and one message per call is enough.
                break;
            }
        }
    }
    // This runs after the choice above, so a message just past its lifetime can still be picked in
    // the same call. With lifetime 300, one queued at 1000 remains at 1300 and is dropped at 1301.
    voice.queue.remove_if([](const VoiceRecord& r) {
        return game_time - r.queued > r.lifetime || (crew_speaker(r.type) && !helicopter_alive(r.slot));
    });
    // The queue is sorted, so cutting the tail loses the least urgent requests.
    if (voice.queue.size() > VOICE_QUEUE_LIMIT) voice.queue.resize(VOICE_QUEUE_LIMIT);
    // An entry with repeat block 0 lasts until game_time moves on, so it still stops a second
    // identical request at the same time.
    voice.played.remove_if([](const VoiceRecord& r) { return game_time - r.queued > r.repeat_block; });
}

// With a nonzero argument the crews come from crew_assignments. With 0, slot k gets pilot voice k
// + 1, copilot voice k + 13 and the helicopter named for it, so slot 0 has voices 1 and 13.
void reset_pilot_messages(int32_t assigned) {
    voice.slots_by_name = assigned == 0;
    for (int k = 0; k < VOICE_SLOTS; ++k) {
        if (assigned) {
            voice.slots[k] = crew_assignments[k];
        } else {
            voice.slots[k] = {k + 1, k + 13, flight_helicopter(k)};
        }
    }
    if (!assigned) {
        // Slot 2 departs from the pattern and has pilot voice 7 in place of 3.
        voice.slots[2].pilot_voice = 7;
        if (tutorial_running) voice.slots[0].copilot_voice = 25;
    }
    // Must be worked out before last_radio_level is overwritten below. A drop frees all cached
    // samples, and those still needed load again on demand.
    const bool level_dropped = radio_speech_level < voice.last_radio_level;
    // A slot whose voices are unchanged keeps its samples across the reset. The new crew is then
    // stored for the next comparison.
    for (int k = 0; k < VOICE_SLOTS; ++k) {
        if (level_dropped || voice.slots[k].pilot_voice != voice.previous[k].pilot_voice)
            release(voice.pilot_cache[k]);
        if (level_dropped || voice.slots[k].copilot_voice != voice.previous[k].copilot_voice)
            release(voice.copilot_cache[k]);
        voice.previous[k] = voice.slots[k];
    }
    if (level_dropped) {
        release(voice.ally_cache);
        release(voice.tower_cache);
        release(voice.warning_cache);
    }
    voice.last_radio_level = radio_speech_level;
    voice.queue.clear();
    voice.played.clear();
    // From here on requests are accepted and updates do their work; before the first reset both
    // return at once.
    voice.lists_made = true;
}

// Silences the radio and forgets what was waiting or played, but leaves crews, samples and
// lists_made alone, so new requests are accepted straight away.
void flush_voice_messages() {
    voice.queue.clear();
    voice.played.clear();
    if (voice.radio != nullptr) {
        stop_object_sound(voice.radio);
        free_object_sound(voice.radio);
        // The pointer must not outlive the freed emitter, since radio_live reads through it; the
        // next message passes null to queue_object_sound.
        voice.radio = nullptr;
    }
    // Without this the follow-up of a message cut off here would be spoken at the next update.
    voice.follow_up_pending = false;
}

void free_voice_messages() {
    flush_voice_messages();
    // Closes the queue, so requests and updates do nothing until reset_pilot_messages opens it
    // again.
    voice.lists_made = false;
    free_terrain_ambient_sound();
}

// Covers the radio emitter alone; the tutorial instructor's speech does not count.
int is_radio_playing() { return radio_live() ? 1 : 0; }

// Uses the same emitter as the crew's messages, so update_voice_messages starts nothing new while
// the sample sounds. The radio level and the played list are not consulted.
void play_net_radio_sample(const uint8_t* name) {
    if (name == nullptr) return;
    char file[SAMPLE_BASE_NAME_MAX + 5] = {};
    size_t length = 0;
    // The name need not end in a zero: at most SAMPLE_BASE_NAME_MAX bytes are taken and the rest
    // is ignored.
    while (length < SAMPLE_BASE_NAME_MAX && name[length] != 0) {
        file[length] = static_cast<char>(name[length]);
        ++length;
    }
    // The five bytes are the extension and its closing zero, which the buffer's extra five leave
    // room for even after a name of full length.
    std::memcpy(file + length, ".wav", 5);
    const int sample = get_sound_sample(file);
    if (sample <= 0) return;
    voice.radio = queue_object_sound(voice.radio, 0, sample, VOICE_RADIO_STAGE_FLAGS, radio_master_volume,
                                     VOICE_RADIO_PRIORITY, nullptr, 0, 1);
}

int voice_queue_length() { return static_cast<int>(voice.queue.size()); }

// Index 0 is the most urgent entry. The pointer refers into the queue itself, so it must not be
// kept across calls that change the queue.
const VoiceRecord* voice_queue_entry(int index) {
    if (index < 0 || index >= voice_queue_length()) return nullptr;
    return &*std::next(voice.queue.begin(), index);
}

int voice_played_length() { return static_cast<int>(voice.played.size()); }
// A slot out of range gives the nearest valid one, so the reference refers to a real slot.
const SpeakerSlot& voice_speaker(int slot) { return voice.slots[std::clamp(slot, 0, VOICE_SLOTS - 1)]; }
ObjectSound* voice_radio_emitter() { return voice.radio; }
int32_t voice_samples_released() { return voice.released; }
