// A squad leader's members, its world-file keys and ground-data entries,
// its snapshot and its debug overlay. Snapshot values that index the order
// records, the slots or the tables are checked: out of range is fatal.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "dunmoss/files/fileio.h"
#include "dunmoss/files/tokens.h"
#include "dunmoss/maths/matrix.h"
#include "dunmoss/runtime/clock.h"
#include "dunmoss/runtime/fatal.h"
#include "dunmoss/runtime/symbols.h"
#include "dunmoss/world/objects.h"
#include "dunmoss/world/world.h"
#include "dunmoss/world/world_local.h"
#include "dunmoss/world/worldfile.h"
#include "sim/ai/ai_placeholder.h"
#include "sim/ai/grunit_local.h"
#include "sim/ai/sarge_local.h"
#include "sim/common/event_messages.h"
#include "sim/common/geometry.h"
#include "sim/common/text_helpers.h"
#include "sim/objects/common.h"

namespace {

// Builds squad leaders from world-file records and SARGEDATA entries, saves and restores them, and
// draws their state as text. Both readers follow one order: set the squad name, bind the units
// that carry it, read the orders for those members, then shout the current one. Each step needs
// the one before it, and a squad that binds nobody is sent kill instead. The snapshot is a plain
// sequence of values without labels, so the save and load functions must keep the same fields in
// the same order.
constexpr const char* HANDLER = "sarge_load_state";
constexpr int WORD = 80;
// As large as a whole record body plus its terminator, so an overlong name reaches set_name in
// full and is reported there rather than cut.
constexpr int BODY_WORD_SIZE = RECORD_BODY_CAPACITY + 1;

const char* name_of(const FileHandle* file) {
    return file == nullptr || file->name.empty() ? "(archive member)" : file->name.c_str();
}

// Compares at most SQUAD_NAME_SIZE characters, so a field filled to the end without a terminator
// is not overrun. The cast to unsigned char matters because tolower is undefined for negative
// values.
int compare_names(const char* a, const char* b, bool any_case) {
    if (!any_case) return std::strncmp(a, b, SQUAD_NAME_SIZE);
    for (int i = 0; i < SQUAD_NAME_SIZE; ++i) {
        const int ca = std::tolower(static_cast<unsigned char>(a[i]));
        const int cb = std::tolower(static_cast<unsigned char>(b[i]));
        if (ca != cb) return ca - cb;
        if (ca == 0) return 0;
    }
    return 0;
}

// A name into a 32-byte field; a longer one is fatal, naming where it came from.
void set_name(char* out, const char* text, const char* what, const char* where) {
    // A name of exactly SQUAD_NAME_SIZE characters is refused too, since the terminator needs the
    // last byte. Cutting it instead could make the squad match other units, because names are what
    // binds them.
    if (std::strlen(text) >= static_cast<size_t>(SQUAD_NAME_SIZE))
        stop("%s longer than %d characters in %s", what, SQUAD_NAME_SIZE - 1, where);
    std::memset(out, 0, SQUAD_NAME_SIZE);
    std::strcpy(out, text);
}

}  // namespace

// Walks the whole world list and claims each ground unit whose sarge_name equals the squad's name.
// The squad name must be set before the call. The result counts matches, including units that were
// already members.
int32_t sarge_bind_members(int32_t id, SargeData& s, bool any_case, bool skip_dying) {
    int32_t found = 0;
    List* world = world_list();
    for (ListNode* n = world->next; n != world; n = n->next) {
        const auto unit = static_cast<int32_t>(n->item);
        GrunitData* u = grunit_data(unit);
        if (u == nullptr) continue;
        if (skip_dying && !live(unit)) continue;
        if (compare_names(u->sarge_name, s.squad_name, any_case) != 0) continue;
        // Running this twice adds no duplicates. Since matches are put at the front, newly bound
        // members stand in reverse world order, which decides who is first and who gets which
        // formation place.
        if (!list_contains(unit, s.members)) list_prepend(unit, s.members);
        // The link back from the unit; the member list and this field have to agree.
        u->sarge = id;
        ++found;
    }
    return found;
}

// Needs the members bound already: their types go to the order reader and their slowest maximum
// becomes the squad speed. Maxima of 30, 20 and 25 give 20, unless SARGE_MAX_SPEED is lower; an
// empty squad gets SARGE_MAX_SPEED itself.
void sarge_read_orders(int32_t, SargeData& s) {
    std::vector<int32_t> types;
    int32_t speed = SARGE_MAX_SPEED;
    for_each_member(s, [&](int32_t m) {
        types.push_back(get_obtype(m));
        if (const GrunitData* u = grunit_data(m)) speed = std::min(speed, u->max_speed);
    });
    read_squad_orders(&s.orders, s.orders_name, types);
    sarge_speed(s) = speed;
}

namespace {

// Members in transit when the squad waits for its popup.
void put_men_in_transit(SargeData& s) {
    // Only men are hidden. sarge_do_popup stops on a member that is not a man, so a squad waiting
    // for its popup must consist of men alone.
    ClassRecord* man = class_by_name("Man");
    if (man == nullptr) return;
    for_each_member(s, [&](int32_t m) {
        const ObjectRecord* record = object_record(m);
        if (record != nullptr && class_is_a(record->object_class, man)) sarge_put_in_transit(m);
    });
}

}  // namespace

intptr_t sarge_fd_read(int32_t id, intptr_t reader, intptr_t, intptr_t, intptr_t) {
    auto* body = reinterpret_cast<RecordBody*>(reader);
    // The formations are loaded once, by whichever reader runs first, because the shout at the end
    // may look one up.
    if (squad_formation_count() == 0) load_formations(SQUAD_FORMATION_FILE);
    // The parent class reads its part of the record before the squad's own keys are looked for.
    class_chain_send2(class_a_mobile, id, reader);
    SargeData* sp = sarge_data(id);
    if (sp == nullptr || body == nullptr) return id;
    set_object_extents(id);
    char word[BODY_WORD_SIZE];
    if (reader_find_key(body, ":SargeData")) {
        int32_t count = 0;
        body_next_int(body, &count);
        // Only provisional: the number of units actually bound replaces it below.
        sp->member_count = count;
        word[0] = '\0';
        body_next_word(body, word, sizeof word);
        set_name(sp->squad_name, word, ":SargeData", "the world file");
    }
    if (reader_find_key(body, ":MyOrders") && body_next_word(body, word, sizeof word))
        set_name(sp->orders_name, word, ":MyOrders", "the world file");
    // Either popup key alone puts the squad in transit. When both are given, sarge_do_popup goes
    // by the symbol and not by the position.
    if (reader_find_key(body, ":PopSym") && body_next_word(body, word, sizeof word)) {
        sp->pop_symbol = getsym(word);
        sp->in_transit = 1;
    }
    if (reader_find_key(body, ":Poppos")) {
        for (int32_t& v : sp->pop_pos) body_next_int(body, &v);
        sp->in_transit = 1;
    }
    // Matches names in any case and leaves out units that are not live; file_read_sarge matches
    // case exactly and takes both.
    sp->member_count = sarge_bind_members(id, *sp, true, true);
    if (sp->in_transit) put_men_in_transit(*sp);
    // Without members there is nobody to read orders for, and the squad is sent kill before any
    // shout, some of which are fatal on an empty squad.
    if (sp->member_count == 0) {
        send1(id, sarge_msg.kill);
        return id;
    }
    sarge_read_orders(id, *sp);
    // A squad in transit gets no order yet, so its men stay below ground without a task from here.
    if (!sarge_data(id)->in_transit) shout_current_order(id);
    return id;
}

// Reads word by word and skips everything up to the next SARGEDATA, which is followed by a member
// count, the squad name and the orders name. Returns the last leader made, or 0 when there was
// none; a missing value is fatal.
int32_t file_read_sarge(FileHandle* file) {
    if (file == nullptr || class_sarge == nullptr) return 0;
    if (squad_formation_count() == 0) load_formations(SQUAD_FORMATION_FILE);
    int32_t last = 0;
    char word[WORD];
    while (sfread_string(file, word, sizeof word)) {
        if (std::strcmp(word, "SARGEDATA") != 0) continue;
        const int32_t id = new_object(class_sarge);
        SargeData* sp = sarge_data(id);
        if (sp == nullptr) return last;
        WorldData& world = sp->amobile.mobile.world;
        // There is no position in the entry, so the leader starts at the origin with no shape. Its
        // orientation points at its own matrix, which therefore has to be filled in.
        world.matrix = identity_matrix;
        world.orientation = &world.matrix;
        world.shape = nullptr;
        world.base.x = world.base.y = world.base.z = 0;
        int count = 0;
        if (!sfread_int(file, &count)) stop("SARGEDATA member count missing in %s", name_of(file));
        // Read mainly to get past it in the file; the bound count takes its place below.
        sp->member_count = count;
        if (!sfread_string(file, word, sizeof word)) stop("SARGEDATA squad name missing in %s", name_of(file));
        set_name(sp->squad_name, word, "SARGEDATA squad name", name_of(file));
        if (!sfread_string(file, word, sizeof word)) stop("SARGEDATA orders name missing in %s", name_of(file));
        set_name(sp->orders_name, word, "SARGEDATA orders name", name_of(file));
        sp->member_count = sarge_bind_members(id, *sp, false, false);
        if (sp->member_count > 0) {
            sarge_read_orders(id, *sp);
            shout_current_order(id);
        } else {
            send1(id, sarge_msg.kill);
        }
        attach_object(id);
        last = id;
    }
    return last;
}

// ---- snapshots -------------------------------------------------------------------------

namespace {

bool put(FileHandle* out, int32_t v) { return world_printf(out, "%ld\n", long{v}) != 0; }
bool put3(FileHandle* out, const int32_t* v) {
    return world_printf(out, "%ld %ld %ld\n", long{v[0]}, long{v[1]}, long{v[2]}) != 0;
}
// strnlen keeps the read inside the field even when no terminator is there. The quotes hold an
// empty name, or one with spaces, together as one value.
bool put_name(FileHandle* out, const char* text, int size) {
    std::string s(text, strnlen(text, static_cast<size_t>(size)));
    return world_printf(out, "\"%s\"\n", s.c_str()) != 0;
}
// A missing symbol is written as nil, which Reader::symbol turns back into a null pointer. A
// symbol really named nil would therefore come back as none.
const char* symbol_name(const Symbol* s) { return s != nullptr && s->name != nullptr ? s->name : "nil"; }

// The field order is the one load_event reads. argument is written as a long long because it is
// pointer-sized and may not fit in 32 bits.
bool save_event(FileHandle* out, const SquadEvent& e) {
    return world_printf(out, "%ld %ld %s %ld\n", long{e.type}, long{e.value}, symbol_name(e.symbol),
                        long{e.end_flag}) &&
           put_name(out, e.name, SQUAD_NAME_SIZE) && put_name(out, e.second_name, SQUAD_NAME_SIZE) &&
           world_printf(out, "%lld\n", static_cast<long long>(e.argument));
}

// Must match load_order field for field; the reader has nothing but position to tell the values
// apart.
bool save_order(FileHandle* out, const SquadOrder& o) {
    return world_printf(out, "%ld %ld %ld\n", long{o.type}, long{o.follow_up}, long{o.completion}) &&
           put3(out, o.point) &&
           world_printf(out, "%ld %ld %ld %ld %ld\n", long{o.rotation}, long{o.facing}, long{o.formation},
                        long{o.first_spoke}, long{o.when}) &&
           put_name(out, o.name, SQUAD_NAME_SIZE) &&
           world_printf(out, "%s %s\n", symbol_name(o.where_symbol), symbol_name(o.completion_symbol)) &&
           put_name(out, o.completion_message, SQUAD_MESSAGE_SIZE);
}

// Reads snapshot values with a failure that sticks: after the first failed read ok stays false and
// later calls leave the file alone. The loaders can thus run straight through and test ok once at
// the end.
struct Reader {
    FileHandle* in;
    bool ok = true;
    int32_t get() {
        int v = 0;
        if (ok && !sfread_int(in, &v)) ok = false;
        return v;
    }
    void get3(int32_t* v) {
        for (int i = 0; i < 3; ++i) v[i] = get();
    }
    int32_t ranged(const char* what, int32_t low, int32_t high) {
        const int32_t v = get();
        // Checked only while reading succeeds, so a file that ends early makes the load answer 0,
        // while a value that is present but out of range is fatal.
        if (ok && (v < low || v > high)) stop("%s: %s <%d> out of range", HANDLER, what, v);
        return v;
    }
    void name(char* out, int size) {
        // Cleared first, so a failed read leaves an empty name rather than old text.
        std::memset(out, 0, static_cast<size_t>(size));
        if (ok && !sfread_string(in, out, size)) ok = false;
    }
    Symbol* symbol() {
        char word[SYMBOL_NAME_MAX + 1] = {};
        if (ok && !sfread_word(in, word, sizeof word)) ok = false;
        if (!ok || std::strcmp(word, "nil") == 0) return nullptr;
        return getsym(word);
    }
};

void load_event(Reader& r, SquadEvent& e) {
    e.type = r.ranged("event type", 0, CONTINGENCY_TYPE_COUNT - 1);
    e.value = r.get();
    e.symbol = r.symbol();
    e.end_flag = r.ranged("end flag", 0, 1);
    r.name(e.name, SQUAD_NAME_SIZE);
    r.name(e.second_name, SQUAD_NAME_SIZE);
    // Read as a word and converted by hand, since get() only handles an int and would lose the
    // upper half of a 64-bit argument.
    long long argument = 0;
    char word[32] = {};
    if (r.ok && sfread_word(r.in, word, sizeof word)) argument = std::strtoll(word, nullptr, 10);
    else r.ok = false;
    e.argument = static_cast<intptr_t>(argument);
}

void load_order(Reader& r, SquadOrder& o) {
    // The three task values share one range because each must be a valid order type number.
    o.type = r.ranged("order type", 0, ORDER_TYPE_COUNT - 1);
    o.follow_up = r.ranged("follow-up task", 0, ORDER_TYPE_COUNT - 1);
    o.completion = r.ranged("completion task", 0, ORDER_TYPE_COUNT - 1);
    r.get3(o.point);
    o.rotation = r.get(), o.facing = r.get();
    // Not range-checked here; shout_formation stops when squad_formation finds nothing for the
    // number.
    o.formation = r.get();
    o.first_spoke = r.get(), o.when = r.get();
    r.name(o.name, SQUAD_NAME_SIZE);
    o.where_symbol = r.symbol();
    o.completion_symbol = r.symbol();
    r.name(o.completion_message, SQUAD_MESSAGE_SIZE);
}

}  // namespace

intptr_t sarge_save_state(int32_t id, intptr_t file, intptr_t, intptr_t, intptr_t) {
    SargeData* sp = sarge_data(id);
    if (sp == nullptr) stop("error in sarge_save");
    // The parent's part comes first in the file, as sarge_load_state expects, and its failure ends
    // the save with 0.
    if (class_chain_send2(class_a_mobile, id, file) == 0) return 0;
    sp = sarge_data(id);
    const SargeData& s = *sp;
    auto* out = reinterpret_cast<FileHandle*>(file);
    bool ok = put_name(out, s.squad_name, SQUAD_NAME_SIZE) && put_name(out, s.orders_name, SQUAD_NAME_SIZE) &&
              put(out, s.member_count);
    // Written apart from member_count, because the loader needs the true length of the list that
    // follows, and the two may differ.
    ok = ok && put(out, s.members != nullptr ? list_count(s.members) : 0);
    // The && stops writing at the first failure, though the loop still runs to its end.
    for_each_member(s, [&](int32_t m) { ok = ok && put(out, m); });
    ok = ok && put(out, s.contacts != nullptr ? list_count(s.contacts) : 0);
    if (s.contacts != nullptr)
        for (ListNode* n = s.contacts->next; n != s.contacts; n = n->next) {
            const auto* c = reinterpret_cast<const SargeContact*>(n->item);
            ok = ok && world_printf(out, "%ld %ld %ld %ld %ld %ld\n", long{c->enemy}, long{c->threat},
                                    long{c->assigned_fire}, long{c->type}, long{c->last_seen}, long{c->distance});
        }
    ok = ok && put(out, s.keep_alive) && put(out, s.charge_target) && put(out, s.spare_a[0]) && put(out, s.spare_a[1]);
    ok = ok && put3(out, s.charge_pos);
    // These ten are read back one by one in exactly this sequence, some of them with range checks.
    const int32_t ten[10] = {s.charge_heading,    s.status,       s.spare_b[0], s.spare_b[1],
                             s.danger_timer,      s.orders.job_count, s.orders.current, s.spare_c,
                             s.orders.next,       s.orders.contingency_action};
    for (int32_t v : ten) ok = ok && put(out, v);
    for (const SquadOrder& o : s.orders.orders) ok = ok && save_order(out, o);
    for (const SquadEvent& e : s.orders.contingencies) ok = ok && save_event(out, e);
    ok = ok && save_event(out, s.pending) && save_event(out, s.active);
    ok = ok && put(out, s.in_transit) && put(out, s.pop_object) &&
         world_printf(out, "%s\n", symbol_name(s.pop_symbol)) && put3(out, s.pop_pos) && put3(out, s.pop_offset);
    return ok ? 1 : 0;
}

// Restores a leader in two stages: everything is read into a local copy and local lists, and only
// a complete read is moved into the object. A file that ends early returns 0 with the squad's own
// data as it was, though the parent class has by then loaded its part.
intptr_t sarge_load_state(int32_t id, intptr_t file, intptr_t, intptr_t, intptr_t) {
    if (class_chain_send2(class_a_mobile, id, file) == 0) return 0;
    SargeData* sp = sarge_data(id);
    if (sp == nullptr) return 0;
    Reader r{reinterpret_cast<FileHandle*>(file)};
    SargeData v = *sp;
    r.name(v.squad_name, SQUAD_NAME_SIZE);
    r.name(v.orders_name, SQUAD_NAME_SIZE);
    v.member_count = r.get();
    // A squad cannot have more members than the object table has entries, so this bounds the loop
    // below against a damaged count.
    const int32_t members = r.ranged("member list length", 0, object_table_size());
    std::vector<int32_t> ids;
    for (int32_t i = 0; i < members && r.ok; ++i) ids.push_back(r.get());
    const int32_t contacts = r.ranged("contact count", 0, object_table_size());
    std::vector<SargeContact> found;
    for (int32_t i = 0; i < contacts && r.ok; ++i) {
        SargeContact c{};
        c.enemy = r.get(), c.threat = r.get(), c.assigned_fire = r.get();
        c.type = r.ranged("contact type", 0, OBTYPE_COUNT - 1);
        c.last_seen = r.get(), c.distance = r.get();
        found.push_back(c);
    }
    v.keep_alive = r.get(), v.charge_target = r.get(), v.spare_a[0] = r.get(), v.spare_a[1] = r.get();
    r.get3(v.charge_pos);
    v.charge_heading = r.get();
    v.status = r.ranged("status", SARGE_NORM, SARGE_SCARED);
    v.spare_b[0] = r.get(), v.spare_b[1] = r.get();
    v.danger_timer = r.get();
    v.orders.job_count = r.ranged("job count", 0, SQUAD_JOBS_MAX);
    v.orders.current = r.ranged("current", 0, SQUAD_ORDER_RECORDS - 1);
    v.spare_c = r.get();
    v.orders.next = r.ranged("next", 0, SQUAD_ORDER_RECORDS - 1);
    v.orders.contingency_action = r.ranged("contingency_action", 0, SQUAD_ORDER_RECORDS - 1);
    if (r.ok && v.orders.contingency_action != 0) {
        // A nonzero contingency_action is a record number past the jobs. With 5 jobs, action 6 is
        // slot 1, while action 3 gives -2 and is fatal. 0 skips the check.
        const int32_t slot = v.orders.contingency_action - v.orders.job_count;
        if (slot < 0 || slot >= SQUAD_CONTINGENCY_SLOTS)
            stop("%s: contingency_action <%d> out of range", HANDLER, v.orders.contingency_action);
    }
    for (SquadOrder& o : v.orders.orders) load_order(r, o);
    for (SquadEvent& e : v.orders.contingencies) load_event(r, e);
    load_event(r, v.pending);
    load_event(r, v.active);
    v.in_transit = r.ranged("in_transit", 0, 1);
    v.pop_object = r.get();
    v.pop_symbol = r.symbol();
    r.get3(v.pop_pos);
    r.get3(v.pop_offset);
    // The last exit before the squad is touched; the lists below are cleared and refilled without
    // a way back.
    if (!r.ok) return 0;
    sp = sarge_data(id);
    // The snapshot holds the contents of the lists, not the lists themselves, so the object's own
    // list pointers are kept across the assignment of the whole structure.
    List* member_list = sp->members;
    List* contact_list = sp->contacts;
    *sp = v;
    sp->members = member_list;
    sp->contacts = contact_list;
    list_clear(sp->members);
    // Appended, not prepended, so the members return in their saved order and the first member
    // stays the same.
    for (int32_t m : ids) list_append(m, sp->members);
    while (sp->contacts->next != sp->contacts) delete reinterpret_cast<SargeContact*>(list_pop_first(sp->contacts));
    // Each contact is allocated for the list, which owns it: the loop above deletes the old ones
    // as it takes them out, so no contact may be shared with another list.
    for (const SargeContact& c : found) list_append(reinterpret_cast<ListItem>(new SargeContact(c)), sp->contacts);
    return 1;
}

// ---- the debug overlay -----------------------------------------------------------------

namespace {

// The labels stand in order-type order, so a new type needs its label at the same index. A number
// outside the table shows as a question mark.
const char* short_label(int32_t type) {
    static const char* const labels[ORDER_TYPE_COUNT] = {"STOP", "GOTO", "TREK", "TREKX", "DEFND", "FIRE",
                                                         "CHRGE", "SCOUT", "LSTOP", "LGOTO", "GFORM", "GHARI",
                                                         "TFORM", "TXFRM", "HARI", "STALT"};
    return type >= 0 && type < ORDER_TYPE_COUNT ? labels[type] : "?";
}

}  // namespace

intptr_t sarge_detail_debug_overlay(int32_t id, intptr_t x_arg, intptr_t y_arg, intptr_t, intptr_t) {
    SargeData* sp = sarge_data(id);
    if (sp == nullptr) return 0;
    const SargeData& s = *sp;
    // The log has a fixed place on the screen; only the lines below follow the x and y passed in.
    if (squad_debug_log != nullptr) draw_event_messages(squad_debug_log, 420, 30);
    const auto x = static_cast<int>(x_arg);
    int y = static_cast<int>(y_arg);
    static const char* const status_names[] = {"NORM", "WAR", "SCARED"};
    static const char* const override_names[] = {"IGNORE", "SEE", "NONE"};
    // The same fallback to record 0 as when shouting, so the order shown is the one that would be
    // shouted.
    const int32_t at = s.orders.current >= 0 && s.orders.current < SQUAD_ORDER_RECORDS ? s.orders.current : 0;
    const SquadOrder& order = s.orders.orders[at];
    char line[128];
    // Captures y by reference and moves it down 12 after each line, so the calls below must stay
    // in display order.
    auto show = [&](const char* text) {
        draw_hud_text(x, y, text, nullptr);
        y += 12;
    };
    std::snprintf(line, sizeof line, "%.31s", s.squad_name);
    show(line);
    std::snprintf(line, sizeof line, "orders: %.31s", s.orders_name);
    show(line);
    std::snprintf(line, sizeof line, "action: %s", short_label(order.type));
    show(line);
    std::snprintf(line, sizeof line, "stop ac: %s", short_label(order.completion));
    show(line);
    std::snprintf(line, sizeof line, "name: %.31s", order.name);
    show(line);
    // A status outside the table is shown as NORM, and an override outside its table as NONE,
    // instead of reading past the names.
    std::snprintf(line, sizeof line, "status: %s", status_names[s.status >= 0 && s.status <= 2 ? s.status : 0]);
    show(line);
    std::snprintf(line, sizeof line, "override: %s", override_names[ai_override >= 0 && ai_override <= 2 ? ai_override : 2]);
    show(line);
    std::snprintf(line, sizeof line, "curjob: %d", s.orders.current);
    show(line);
    std::snprintf(line, sizeof line, "nextjob: %d", s.orders.next);
    show(line);
    std::snprintf(line, sizeof line, "shocked, it %d %d", s.danger_timer, s.in_transit);
    show(line);
    if (s.contacts != nullptr)
        for (ListNode* n = s.contacts->next; n != s.contacts; n = n->next) {
            const auto* c = reinterpret_cast<const SargeContact*>(n->item);
            // The distance is shown in whole metres: 51200 units print as 50.
            std::snprintf(line, sizeof line, "en ID %d %d %d %d", c->enemy, c->threat, c->assigned_fire,
                          c->distance / 1024);
            show(line);
        }
    // A missing pointer and a stored 0 both count as no selection. Otherwise the selected unit
    // draws its own overlay from the y reached here, just below the squad's lines.
    const int32_t unit = grunit_selected_unit != nullptr ? *grunit_selected_unit : 0;
    if (unit != 0 && object_data(unit) != nullptr)
        send3(unit, sarge_msg.detail_debug_overlay, x, y);
    else
        show("No grunit selected");
    return 1;
}
