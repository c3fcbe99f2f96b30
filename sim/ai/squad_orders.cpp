// The squad orders file, in its current form (first word
// "SARGE_ORDERS_VERSION": ACTION sections for jobs, then CONTINGENCY
// sections each with its ACTION) and its older form (a job count, quoted
// "Job" entries and a COMBAT_ACTIVITY entry).
#include <strings.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "dunmoss/files/tokens.h"
#include "dunmoss/runtime/fatal.h"
#include "dunmoss/runtime/symbols.h"
#include "sim/ai/squad_orders.h"
#include "sim/ai/squad_orders_local.h"
#include "sim/common/game_setup.h"
#include "sim/objects/common.h"

// Fills a SquadOrders record from a text file, token by token, and ends in stop when a word or
// number does not fit. read_squad_orders clears the record, picks and opens the file and passes it
// to read_squad_orders_file, which chooses the format by the first word. In the current format one
// word of lookahead travels between the readers: an action or contingency reads until a word that
// is not its own and leaves it for its caller. Formations named in the file are looked up in the
// formation table, which must be loaded beforehand. These names are indexed by SquadOrderType, so
// both must keep the same order.
const char* const squad_order_names[ORDER_TYPE_COUNT] = {
    "STOP",         "GOTO_POINT",     "TREK",           "TREK_EXACT",     "DEFEND",
    "FIRE_AT",      "CHARGE_E",       "SCOUT",          "LIMITED_STOP",   "LIMITED_GOTO",
    "GOTO_FORMATION", "GOTO_HARI_KARI", "TREK_FORMATION", "TREK_EXACT_FORMATION", "HARI_KARI",
    "STOP_ALT"};

// Indexed by SquadContingencyType, so the order must match that enum; contingency_by_name returns
// the position found here as the type.
const char* const squad_contingency_names[CONTINGENCY_TYPE_COUNT] = {
    "NONE", "UNIT_CLOSE", "UNDER_FIRE", "SURVIVORS", "MESSAGE", "CONTINUE", "RESCUE"};

namespace squad_files {

// Returns false both when no token is left and at the word END, so either one ends the loops built
// on it. After END the word still holds "END", so callers should go by the result and not by the
// text.
bool next_word(FileHandle* file, Word& word) {
    word[0] = '\0';
    if (!sfread_token(file, word.data(), WORD_SIZE)) return false;
    return std::strcmp(word.data(), "END") != 0;
}

// Keywords match in any case, while END and the names of orders and contingencies are compared
// exactly.
bool is(const Word& word, const char* keyword) { return strcasecmp(word.data(), keyword) == 0; }

// Returns 64 bits so that a caller can multiply by 1024, 182 or 100 without overflow and leave the
// range check of the product to fit().
int64_t read_unsigned(FileHandle* file, const char* file_name, const char* keyword) {
    unsigned value = 0;
    if (!sfread_uint(file, &value)) stop("%s: a number should follow %s", file_name, keyword);
    return value;
}

int64_t read_signed(FileHandle* file, const char* file_name, const char* keyword) {
    int value = 0;
    if (!sfread_int(file, &value)) stop("%s: a number should follow %s", file_name, keyword);
    return value;
}

// Checks the value after scaling: a WHERE of 3000000 gives 3072000000, which is beyond 32 bits and
// is fatal rather than wrapped.
int32_t fit(int64_t value, const char* file_name, const char* keyword) {
    if (value < INT32_MIN || value > INT32_MAX) stop("%s: %s value out of range <%lld>", file_name, keyword, static_cast<long long>(value));
    return static_cast<int32_t>(value);
}

// Fractions are cut towards zero: 2.5 at scale 1024 gives 2560, and -0.3 gives -307.
int32_t scaled(double value, double scale, const char* file_name, const char* keyword) {
    const double v = std::trunc(value * scale);
    // A NaN would pass both range comparisons, so it needs the finite test; the check must come
    // before the cast, which is undefined for values outside the range.
    if (!std::isfinite(v) || v < INT32_MIN || v > INT32_MAX)
        stop("%s: %s value out of range <%g>", file_name, keyword, value);
    return static_cast<int32_t>(v);
}

// Reads one token into a buffer of `size` bytes. The token goes through a full Word first, so a
// name that is too long is reported instead of being cut or written past the buffer.
void read_name(FileHandle* file, char* name, int size, const char* file_name, const char* keyword) {
    Word text{};
    if (!sfread_token(file, text.data(), WORD_SIZE)) stop("%s: a name should follow %s", file_name, keyword);
    // Equal length is refused too, because the terminator needs the last byte.
    if (std::strlen(text.data()) >= static_cast<size_t>(size))
        stop("%s: %s longer than %d characters <%s>", file_name, keyword, size - 1, text.data());
    std::memcpy(name, text.data(), std::strlen(text.data()) + 1);
}

}  // namespace squad_files

using namespace squad_files;

namespace {

constexpr int32_t EDITOR_GAME_TYPE = 29;
constexpr int32_t ORDERS_VERSION = 1;
// With the COMBAT_ACTIVITY record behind them, 23 jobs take 24 of the 26 order records.
constexpr int32_t OLD_JOBS_MAX = 23;

// Angles read in degrees, as 1/65536 turn wrapped into -32760..32760.
int32_t angle_of(int64_t degrees, const char* file_name, const char* keyword) {
    // A full turn is 360 x 182 = 65520, hence that modulus and not 65536. 270 degrees give 49140,
    // which becomes -16380, the same as -90; 180 stays at 32760. Only the upper side is wrapped,
    // so degrees must not be negative; the callers read them unsigned.
    int64_t a = fit(degrees * SQUAD_UNITS_PER_DEGREE, file_name, keyword) % 65520;
    if (a > 32760) a -= 65520;
    return static_cast<int32_t>(a);
}

// The match is exact and the index found is the SquadOrderType. An unknown name has no value to
// return, so this relies on stop not returning.
int32_t order_by_name(const char* name) {
    for (int32_t i = 0; i < ORDER_TYPE_COUNT; ++i)
        if (std::strcmp(name, squad_order_names[i]) == 0) return i;
    stop("that aint an order <%s>", name);
}

// The state of one reading, handed to each reader of the formats. The squad and the file belong to
// the caller.
struct Reader {
    SquadOrders* squad;
    FileHandle* file;
    const char* file_name;
    // Contingency actions by slot, placed after the last job at the end.
    SquadOrder actions[SQUAD_CONTINGENCY_SLOTS];
};

// Wipes the record and sets what the type implies, so it has to run before the action's keywords,
// which may then override `when`. Types without a case here keep follow_up and completion at 0,
// which is ORDER_STOP.
void set_defaults(SquadOrder& order, int32_t type, bool contingency) {
    order = SquadOrder{};
    order.type = type;
    switch (type) {
    case ORDER_STOP:
        order.follow_up = order.completion = ORDER_STOP_ALT;
        break;
    // These types are refused as the action itself in this format. STOP_ALT still gets into a
    // record as the follow-up of STOP, and the older format accepts all of them.
    case ORDER_GOTO_POINT: case ORDER_TREK: case ORDER_TREK_EXACT: case ORDER_TREK_EXACT_FORMATION:
    case ORDER_STOP_ALT:
        stop("bad action type %s", squad_order_names[type]);
    case ORDER_CHARGE_E:
        if (!contingency) stop("CHARGE_E can only be a contingency action for now");
        // Stored as the keyword would store it, times 100: 2500 equals WHEN 25.
        order.when = 2500;
        break;
    case ORDER_SCOUT:
        order.when = 500;
        break;
    case ORDER_LIMITED_STOP:
        order.when = 5000;
        break;
    case ORDER_LIMITED_GOTO:
        order.when = 2500;
        order.follow_up = order.completion = ORDER_LIMITED_STOP;
        break;
    case ORDER_GOTO_HARI_KARI:
        // Only the follow-up changes; completion stays ORDER_STOP from the wipe above.
        order.follow_up = ORDER_HARI_KARI;
        break;
    default:
        break;
    }
}

// One keyword of an action and its value; false when the word is none.
bool action_keyword(Reader& r, SquadOrder& order, const Word& word) {
    FileHandle* f = r.file;
    const char* fn = r.file_name;
    if (is(word, "WHERE")) {
        // Takes three whole numbers, which may be negative: 3 0 -2 is stored as 3072, 0, -2048.
        for (int32_t& p : order.point) p = fit(read_signed(f, fn, "WHERE") * 1024, fn, "WHERE");
    } else if (is(word, "SYMWHERE")) {
        Word name{};
        read_name(f, name.data(), WORD_SIZE, fn, "SYMWHERE");
        order.where_symbol = getsym(name.data());
    } else if (is(word, "RADIUS")) {
        // Not wrapped like the angles: RADIUS 400 is kept as 72800, while FORMATION_ROT 400
        // becomes 7280.
        order.rotation = fit(read_unsigned(f, fn, "RADIUS") * SQUAD_UNITS_PER_DEGREE, fn, "RADIUS");
    } else if (is(word, "SPOKE_NUM")) {
        order.facing = fit(read_unsigned(f, fn, "SPOKE_NUM") * SQUAD_UNITS_PER_DEGREE, fn, "SPOKE_NUM");
    } else if (is(word, "FORMATION_ROT")) {
        order.rotation = angle_of(read_unsigned(f, fn, "FORMATION_ROT"), fn, "FORMATION_ROT");
    } else if (is(word, "PERSONAL_ROT")) {
        order.facing = angle_of(read_unsigned(f, fn, "PERSONAL_ROT"), fn, "PERSONAL_ROT");
    } else if (is(word, "FORMATION")) {
        Word name{};
        read_name(f, name.data(), WORD_SIZE, fn, "FORMATION");
        // The index is only good for the formation table as it is now, and an empty table makes
        // any name fatal here.
        order.formation = find_squad_formation(name.data());
        if (order.formation < 0) stop("failed reading formation <%s>", name.data());
    } else if (is(word, "DIR")) {
        order.formation = fit(read_unsigned(f, fn, "DIR"), fn, "DIR");
    } else if (is(word, "FIRST_SPOKE")) {
        order.first_spoke = fit(read_unsigned(f, fn, "FIRST_SPOKE"), fn, "FIRST_SPOKE");
    } else if (is(word, "WHEN") || is(word, "NOISE")) {
        const char* key = is(word, "WHEN") ? "WHEN" : "NOISE";
        order.when = fit(read_unsigned(f, fn, key) * 100, fn, key);
    } else if (is(word, "NAME")) {
        read_name(f, order.name, SQUAD_NAME_SIZE, fn, "NAME");
    } else if (is(word, "COMPSYM")) {
        Word name{};
        read_name(f, name.data(), WORD_SIZE, fn, "COMPSYM");
        order.completion_symbol = getsym(name.data());
    } else if (is(word, "COMPMESS")) {
        read_name(f, order.completion_message, SQUAD_MESSAGE_SIZE, fn, "COMPMESS");
    } else {
        return false;
    }
    return true;
}

// An action into `order`; the word after it is left in `word`.
bool read_action(Reader& r, SquadOrder& order, bool contingency, Word& word) {
    Word name{};
    if (!sfread_token(r.file, name.data(), WORD_SIZE)) stop("that aint an order <%s>", name.data());
    const int32_t type = order_by_name(name.data());
    set_defaults(order, type, contingency);
    while (next_word(r.file, word))
        if (!action_keyword(r, order, word)) return true;
    return false;
}

// Counts the job before it is read and returns its record inside the squad's fixed array. The
// check keeps job_count at 24 or below.
SquadOrder& next_job(Reader& r) {
    if (r.squad->job_count > SQUAD_JOBS_MAX - 1) stop("too many jobs <%d>", r.squad->job_count);
    return r.squad->orders[r.squad->job_count++];
}

int32_t contingency_by_name(const char* name) {
    for (int32_t i = 0; i < CONTINGENCY_TYPE_COUNT; ++i)
        if (std::strcmp(name, squad_contingency_names[i]) == 0) return i;
    stop("that aint a contigency_type <%s>", name);
}

// A contingency into the first empty slot; its number, and the word after
// it in `word` (empty at the end).
int32_t read_contingency(Reader& r, Word& word) {
    int32_t slot = 0;
    while (slot < SQUAD_CONTINGENCY_SLOTS && r.squad->contingencies[slot].type != CONTINGENCY_NONE) ++slot;
    if (slot == SQUAD_CONTINGENCY_SLOTS) stop("ran out of contingency spaces max is %d", SQUAD_CONTINGENCY_SLOTS);
    SquadEvent& c = r.squad->contingencies[slot];
    c = SquadEvent{};
    Word name{};
    if (!sfread_token(r.file, name.data(), WORD_SIZE)) stop("that aint a contigency_type <%s>", name.data());
    // A contingency named NONE leaves the slot's type at 0, so the slot still counts as empty and
    // the next contingency takes it over.
    c.type = contingency_by_name(name.data());
    FileHandle* f = r.file;
    const char* fn = r.file_name;
    while (next_word(f, word)) {
        if (is(word, "VALUE")) {
            c.value = fit(read_unsigned(f, fn, "VALUE"), fn, "VALUE");
        } else if (is(word, "DIST")) {
            c.value = fit(read_unsigned(f, fn, "DIST") * 1024, fn, "DIST");
        } else if (is(word, "NAME")) {
            read_name(f, c.name, SQUAD_NAME_SIZE, fn, "NAME");
        } else if (is(word, "SYMNAME")) {
            read_name(f, name.data(), WORD_SIZE, fn, "SYMNAME");
            c.symbol = getsym(name.data());
        } else if (is(word, "NEXT")) {
            read_name(f, c.second_name, SQUAD_NAME_SIZE, fn, "NEXT");
        } else {
            return slot;
        }
    }
    // next_word may have left "END" here. Emptied, the word cannot pass for ACTION, so a
    // contingency without an action is fatal in the caller.
    word[0] = '\0';
    return slot;
}

// The contingency actions after the last job; every record must fit.
void place_actions(Reader& r) {
    SquadOrders& s = *r.squad;
    int32_t used = 0;
    while (used < SQUAD_CONTINGENCY_SLOTS && s.contingencies[used].type != CONTINGENCY_NONE) ++used;
    if (s.job_count + used > SQUAD_ORDER_RECORDS)
        stop("%s: %d jobs and %d contingencies are more than %d orders", r.file_name, s.job_count, used,
             SQUAD_ORDER_RECORDS);
    for (int32_t slot = 0; slot < used; ++slot) s.orders[s.job_count + slot] = r.actions[slot];
}

void read_current_format(Reader& r) {
    // Starts at 0 so that a number that was not stored fails the version test.
    unsigned version = 0;
    sfread_uint(r.file, &version);
    if (version != ORDERS_VERSION) stop("SAO file You should be using version %d", ORDERS_VERSION);
    bool contingency_section = false;
    Word word{};
    bool more = next_word(r.file, word);
    while (more) {
        if (is(word, "ACTION")) {
            // Only the CONTINGENCY_ACTIONS heading closes the job list. A CONTINGENCY without that
            // heading is accepted and jobs may still follow it, which is why its action is held in
            // the Reader until the end.
            if (contingency_section)
                stop("Got an ACTION without a CONTINGENCY in the CONTINGENCY_ACTIONS section of \n  .SAO file <%s>",
                     r.file_name);
            more = read_action(r, next_job(r), false, word);
        } else if (is(word, "CONTINGENCY_ACTIONS")) {
            contingency_section = true;
            more = next_word(r.file, word);
        } else if (is(word, "CONTINGENCY")) {
            const int32_t slot = read_contingency(r, word);
            if (!is(word, "ACTION")) stop("need an ACTION after a CONTINGENCY got <%s>", word.data());
            more = read_action(r, r.actions[slot], true, word);
        } else {
            // A misspelt keyword inside an action also ends up here, because read_action takes it
            // for the start of the next section.
            stop("word not understood <%s>", word.data());
        }
    }
    // Record 0 of a file without a job would be its first contingency's
    // action, and a running action at record 0 reads as none.
    if (r.squad->job_count == 0) stop("%s: no ACTION job in the orders", r.file_name);
    place_actions(r);
}

// An older "Job" entry: three quoted order names and eleven numbers.
void read_old_job(Reader& r, SquadOrder& order) {
    Word word{};
    sfread_token(r.file, word.data(), WORD_SIZE);
    if (std::strcmp(word.data(), "Job") != 0) stop("cockup loading orders <%s>\n", word.data());
    order = SquadOrder{};
    int32_t* names[3] = {&order.type, &order.follow_up, &order.completion};
    for (int32_t* n : names) {
        // Emptied before each read so that a read storing nothing cannot match the preceding name
        // again.
        word[0] = '\0';
        sfread_token(r.file, word.data(), WORD_SIZE);
        *n = order_by_name(word.data());
    }
    const char* fn = r.file_name;
    for (int32_t& p : order.point) p = fit(read_signed(r.file, fn, "Job") * 1024, fn, "Job");
    // The angles are scaled but not wrapped: 270 stays 49140 here, where FORMATION_ROT gives
    // -16380. The formation below is a plain number, not a name to look up.
    order.rotation = fit(read_signed(r.file, fn, "Job") * SQUAD_UNITS_PER_DEGREE, fn, "Job");
    order.facing = fit(read_signed(r.file, fn, "Job") * SQUAD_UNITS_PER_DEGREE, fn, "Job");
    order.formation = fit(read_signed(r.file, fn, "Job"), fn, "Job");
    order.first_spoke = fit(read_signed(r.file, fn, "Job"), fn, "Job");
    order.when = fit(read_signed(r.file, fn, "Job") * 100, fn, "Job");
}

void read_older_format(Reader& r, const Word& first) {
    // A first word that is not a number counts as 0 jobs, and the file then fails on the missing
    // COMBAT_ACTIVITY unless that word comes next.
    const long count = std::strtol(first.data(), nullptr, 10);
    if (count < 0 || count > OLD_JOBS_MAX) stop("bad ordnum <%ld>", count);
    SquadOrders& s = *r.squad;
    for (long i = 0; i < count; ++i) read_old_job(r, s.orders[s.job_count++]);
    // The combat action takes the record after the last job. job_count does not include it, so it
    // stays out of the job loop.
    s.contingency_action = s.job_count;
    Word word{};
    sfread_token(r.file, word.data(), WORD_SIZE);
    if (std::strcmp(word.data(), "COMBAT_ACTIVITY") != 0) stop("missing keyword COMBAT_ACTIVITY <%s>", word.data());
    read_old_job(r, s.orders[s.job_count]);
}

}  // namespace

// Appends to what the squad holds: job_count must be 0 and the contingency slots empty beforehand,
// as read_squad_orders leaves them.
void read_squad_orders_file(SquadOrders* squad, FileHandle* file, const char* file_name) {
    Reader r{squad, file, file_name, {}};
    Word first{};
    next_word(file, first);
    if (is(first, "SARGE_ORDERS_VERSION")) read_current_format(r);
    else read_older_format(r, first);
    const int32_t jobs = squad->job_count;
    // `current` is the caller's and may be negative or beyond the new job list; the second modulus
    // brings a negative remainder back into range. With 4 jobs, -1 gives 0, 3 gives 0 and -3 gives
    // 2.
    squad->next = jobs > 0 ? ((squad->current + 1) % jobs + jobs) % jobs : 0;
}

// Returns either the caller's own pointer or a literal, so a kept name lives only as long as the
// caller's string.
const char* squad_orders_file_name(const char* orders_name, std::span<const int32_t> member_types) {
    if (std::strcmp(orders_name, "default") != 0) return orders_name;
    const auto in_group = [](int32_t type, const char* low, const char* high) {
        return type >= obtype_by_name(low) && type <= obtype_by_name(high);
    };
    int32_t tanks = 0, sams = 0, men = 0;
    for (int32_t type : member_types) {
        if (in_group(type, "TANK", "TANK_END")) ++tanks;
        else if (in_group(type, "SAM", "SAM_END")) ++sams;
        else if (in_group(type, "MAN", "MAN_END")) ++men;
    }
    // Five members give 2, so a group needs three. Two groups can never both exceed the half, so
    // the order of the tests does not matter. Without members nothing exceeds 0 and the name stays
    // "default".
    const auto half = static_cast<int32_t>(member_types.size() / 2);
    if (tanks > half) return "deftank";
    if (sams > half) return "defsam";
    if (men > half) return "defman";
    return "default";
}

void read_squad_orders(SquadOrders* squad, const char* orders_name, std::span<const int32_t> member_types) {
    // Both must be reset before reading: jobs are added at job_count, and contingencies go to the
    // first empty slot. `current` is kept, and the next job is worked out from it.
    squad->job_count = 0;
    for (SquadEvent& c : squad->contingencies) c = SquadEvent{};
    const std::string name = std::string(squad_orders_file_name(orders_name, member_types)) + ".sao";
    const FilePath* path = game_type == EDITOR_GAME_TYPE ? mission_path : data_path;
    FileHandle* file = sfopen(path, name.c_str(), "r");
    if (file == nullptr) stop("couldn't find %s\n", name.c_str());
    read_squad_orders_file(squad, file, name.c_str());
    sfclose(file);
}
