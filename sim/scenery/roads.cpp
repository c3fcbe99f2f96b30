// Minimal, Groundob, Wpt and Road, and the road damage of road_hit.
#include "sim/scenery/roads.h"

#include <algorithm>
#include <cstddef>
#include <cmath>
#include <cstdlib>

#include "dunmoss/files/tokens.h"
#include "dunmoss/runtime/fatal.h"
#include "dunmoss/runtime/symbols.h"
#include "dunmoss/scene/shape.h"
#include "dunmoss/world/world_local.h"
#include "dunmoss/world/worldfile.h"
#include "sim/ai/ai_placeholder.h"
#include "sim/common/geometry.h"
#include "sim/scenery/scenery_words.h"

// Keeps roads as chained waypoints with a piece per segment, moves both between records and world
// files or saved states, and reshapes them when a piece is hit. A waypoint without a previous one
// goes on start_list, which road_starts offers to the path network. A hit runs from road_hit into
// split_at, crater_at or cut_road_segment, which create or relink objects by id. Creating an
// object may move the records, so pointers are looked up again after it. Classes must be set up
// parent first: Minimal before Wpt, Groundob before Road.
ClassRecord* class_minimal = nullptr;
ClassRecord* class_groundob = nullptr;
ClassRecord* class_wpt = nullptr;
ClassRecord* class_road = nullptr;

namespace {

// Ids of the waypoints that start a chain. Null once the last of them is destroyed; the next
// function that needs to add to it or hand it out makes a new one.
std::vector<int32_t>* start_list = nullptr;

// Checks the class before casting, so a wrong id or a class not yet created gives null instead of
// a misread record. Derived classes pass too: minimal_data works on a Wpt because WptData begins
// with MinimalData. Don't keep the pointer across new_object or load_symbolic_id.
template <typename T>
T* data_of(int32_t id, ClassRecord* c) {
    const ObjectRecord* record = object_record(id);
    if (record == nullptr || c == nullptr || !class_is_a(record->object_class, c)) return nullptr;
    return instance_as<T>(id);
}

// Removes the id before inserting it at the front, so reading a waypoint twice leaves one entry: 4
// put on the list 7, 4 gives 4, 7.
void put_on_start_list(int32_t id) {
    if (start_list == nullptr) start_list = new std::vector<int32_t>;
    start_list->erase(std::remove(start_list->begin(), start_list->end(), id), start_list->end());
    start_list->insert(start_list->begin(), id);
}

// ---- Minimal ------------------------------------------------------------------------

[[noreturn]] void bad_record(int32_t id, FileHandle* file) {
    // Closed here because stop doesn't return to the caller that holds the handle.
    sfclose(file);
    stop("Error during World file read (object id = %d)", id);
}

// Collects the text between the outer parentheses and passes it to the object as fd_read, so a
// derived class such as Wpt parses its keys from memory and never touches the file. If the file
// ends before any parenthesis opens, fd_read still runs, on an empty body.
intptr_t minimal_file_read(int32_t id, intptr_t handle, intptr_t, intptr_t, intptr_t) {
    auto* file = reinterpret_cast<FileHandle*>(handle);
    RecordBody body{};
    int c = sfgetc(file);
    while (c != -1 && c != '(') c = sfgetc(file);
    if (c == '(') {
        int depth = 1;
        for (;;) {
            c = sfgetc(file);
            if (c == -1) bad_record(id, file);
            if (c == '(') ++depth;
            // Inner parentheses stay in the text and the outer pair doesn't: for (a(b)c) the depth
            // goes 1, 2, 1, 0 and the body is a(b)c.
            if (c == ')' && --depth == 0) break;
            // A body of exactly MINIMAL_BODY_MAX characters is accepted; one more ends the
            // program.
            if (body.size >= MINIMAL_BODY_MAX) bad_record(id, file);
            body.text[body.size++] = static_cast<char>(c);
        }
    }
    body.text[body.size] = '\0';
    send2(id, world_messages.fd_read, reinterpret_cast<intptr_t>(&body));
    return id;
}

// The mirror of minimal_file_read: the object's fd_write fills the body, which is then written in
// parentheses after base_value. Gives 0 if either write fails.
intptr_t minimal_file_write(int32_t id, intptr_t handle, intptr_t, intptr_t, intptr_t) {
    MinimalData* data = minimal_data(id);
    if (data == nullptr) return 0;
    auto* file = reinterpret_cast<FileHandle*>(handle);
    RecordBody body{};
    send2(id, world_messages.fd_write, reinterpret_cast<intptr_t>(&body));
    // The size comes back from the object's handler, so it is bounded before it serves as an
    // index.
    body.size = std::clamp(body.size, 0, RECORD_BODY_MAX);
    body.text[body.size] = '\0';
    return world_printf(file, "%d", data->base_value) && world_printf(file, "( %s )\n", body.text) ? id : 0;
}

// The parent's part goes first and minimal_load_state reads in the same order; a value added to
// one must be added to the other at the same place.
intptr_t minimal_save_state(int32_t id, intptr_t file, intptr_t, intptr_t, intptr_t) {
    if (class_chain_send2(class_base, id, file) == 0) return 0;
    MinimalData* data = minimal_data(id);
    if (data == nullptr) return 0;
    return world_printf(reinterpret_cast<FileHandle*>(file), "%ld\n", long{data->base_value}) ? id : 0;
}

intptr_t minimal_load_state(int32_t id, intptr_t file, intptr_t, intptr_t, intptr_t) {
    if (class_chain_send2(class_base, id, file) == 0) return 0;
    MinimalData* data = minimal_data(id);
    int value = 0;
    if (data == nullptr || !sfread_int(reinterpret_cast<FileHandle*>(file), &value)) return 0;
    data->base_value = value;
    return id;
}

// ---- Wpt ----------------------------------------------------------------------------

int32_t next_metres(RecordBody* body, int32_t id, const char* key) {
    int64_t metres = 0;
    int32_t units = 0;
    // A missing number counts as 0 without complaint, while one too large for world units stops
    // the program and names the waypoint and key. 3 metres come back as 3072 units.
    if (!body_next_number(body, metres)) return 0;
    if (!metres_fit(metres, units))
        stop("Wpt %d: %s <%lld> m out of range", id, key, static_cast<long long>(metres));
    return units;
}

// Parses positions and links from the body text. Either key may be absent, and the fields it
// covers then keep their values, which is why the start-list test below looks at the stored
// previous id and not at what was just read.
intptr_t wpt_fd_read(int32_t id, intptr_t reader, intptr_t, intptr_t, intptr_t) {
    WptData* data = wpt_data(id);
    auto* body = reinterpret_cast<RecordBody*>(reader);
    if (data == nullptr || body == nullptr) return 0;
    if (reader_find_key(body, ":BaseData")) {
        BaseData& base = data->minimal.base;
        base.x = next_metres(body, id, ":BaseData");
        base.y = next_metres(body, id, ":BaseData");
        base.z = next_metres(body, id, ":BaseData");
        int32_t v = 0;
        // Unlike the coordinates, a missing value here leaves the old one in place.
        if (body_next_int(body, &v)) data->minimal.base_value = v;
    }
    if (reader_find_key(body, ":WptData")) {
        // A name not loaded yet reserves its id; new_object may grow the
        // table, so the record is looked up again after each.
        int32_t previous = 0, next = 0, road = 0;
        // Read into locals, because storing straight into the record could write through a pointer
        // that the next load has made stale.
        load_symbolic_id(body, &previous);
        load_symbolic_id(body, &next);
        load_symbolic_id(body, &road);
        data = wpt_data(id);
        if (data == nullptr) return 0;
        data->previous = previous;
        data->next = next;
        data->road = road;
        data->first_distance = next_metres(body, id, ":WptData");
        int32_t value = 0;
        if (body_next_int(body, &value)) data->link_value = value;
        data->chain_distance = next_metres(body, id, ":WptData");
    }
    if (data->previous == 0) put_on_start_list(id);
    // Links belong to a built network and are set again by wpt_pnet_join.
    data->link = nullptr;
    return id;
}

// first_distance and the link pointer aren't part of the saved state; the five values here must
// keep the order in which wpt_load_state takes them.
intptr_t wpt_save_state(int32_t id, intptr_t file, intptr_t, intptr_t, intptr_t) {
    if (minimal_save_state(id, file, 0, 0, 0) == 0) return 0;
    WptData* data = wpt_data(id);
    if (data == nullptr) return 0;
    return world_printf(reinterpret_cast<FileHandle*>(file), "%ld\n%ld\n%ld\n%ld\n%ld\n", long{data->previous},
                        long{data->next}, long{data->road}, long{data->link_value}, long{data->chain_distance})
               ? id
               : 0;
}

// All five numbers are read before any is stored, so a file that ends early leaves the waypoint's
// own fields unchanged. The parent's part has been loaded by then.
intptr_t wpt_load_state(int32_t id, intptr_t file, intptr_t, intptr_t, intptr_t) {
    if (minimal_load_state(id, file, 0, 0, 0) == 0) return 0;
    WptData* data = wpt_data(id);
    if (data == nullptr) return 0;
    int v[5] = {};
    for (int& value : v)
        if (!sfread_int(reinterpret_cast<FileHandle*>(file), &value)) return 0;
    // Ids below zero become 0, the value that stands for no object; a negative previous id
    // therefore makes this waypoint the start of a chain.
    data->previous = std::max(v[0], 0);
    data->next = std::max(v[1], 0);
    data->road = std::max(v[2], 0);
    data->link_value = v[3];
    data->chain_distance = v[4];
    data->link = nullptr;
    if (data->previous == 0) put_on_start_list(id);
    return id;
}

intptr_t wpt_reset(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    WptData* data = wpt_data(id);
    if (data == nullptr) return 0;
    data->minimal.base.x = data->minimal.base.y = data->minimal.base.z = 0;
    data->minimal.base_value = 0;
    data->link = nullptr;
    data->previous = data->next = data->road = 0;
    data->first_distance = data->link_value = data->chain_distance = 0;
    return id;
}

// Takes the id off the start list before the parent's destroy runs, so the list doesn't keep the
// id of a destroyed waypoint. An emptied list is deleted, which makes a pointer from road_starts
// invalid.
intptr_t wpt_destroy(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    if (start_list != nullptr) {
        start_list->erase(std::remove(start_list->begin(), start_list->end(), id), start_list->end());
        if (start_list->empty()) {
            delete start_list;
            start_list = nullptr;
        }
    }
    return class_chain_send1(class_minimal, id);
}

// The path network joins the waypoint to a link at a distance along its
// road (none forgets the link): the next waypoint.
intptr_t wpt_pnet_join(int32_t id, intptr_t link, intptr_t distance, intptr_t, intptr_t) {
    WptData* data = wpt_data(id);
    if (data == nullptr) return 0;
    auto* joined = reinterpret_cast<PnetLink*>(link);
    data->link = joined;
    // Forgetting the link leaves chain_distance as it was; the next id is still returned so that a
    // caller can go on along the chain.
    if (joined == nullptr) return data->next;
    data->chain_distance = static_cast<int32_t>(distance);
    // The waypoint at the start of the link supplies the link's value; the others on it don't
    // change it.
    if (joined->start_waypoint == id) joined->link_value = data->link_value;
    return data->next;
}

intptr_t wpt_pnet_next(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    const WptData* data = wpt_data(id);
    return data != nullptr ? data->next : 0;
}

// Creates the list if wpt_destroy has deleted it, so the path network never receives null.
std::vector<int32_t>* road_starts() {
    if (start_list == nullptr) start_list = new std::vector<int32_t>;
    return start_list;
}

intptr_t wpt_pnet_previous(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    const WptData* data = wpt_data(id);
    return data != nullptr ? data->previous : 0;
}

// ---- Groundob -----------------------------------------------------------------------

intptr_t groundob_fd_read(int32_t id, intptr_t reader, intptr_t, intptr_t, intptr_t) {
    // The parent parses its own keys from the same body first, and the extents are set after it. A
    // record without :GrobData is still accepted.
    class_chain_send2(class_a_world, id, reader);
    set_object_extents(id);
    GroundobData* data = groundob_data(id);
    auto* body = reinterpret_cast<RecordBody*>(reader);
    if (data == nullptr || body == nullptr) return id;
    if (reader_find_key(body, ":GrobData")) {
        int32_t value = 0;
        if (body_next_int(body, &value)) data->count = static_cast<int16_t>(value);
        // A short record fills the leading values and leaves the rest as they were.
        for (int32_t& v : data->values)
            if (body_next_int(body, &value)) v = value;
    }
    return id;
}

// Writes the count, then the twelve values in four rows of three; loading takes them one by one in
// that order.
intptr_t groundob_save_state(int32_t id, intptr_t file, intptr_t, intptr_t, intptr_t) {
    if (class_chain_send2(class_a_world, id, file) == 0) return 0;
    GroundobData* data = groundob_data(id);
    if (data == nullptr) return 0;
    auto* out = reinterpret_cast<FileHandle*>(file);
    int ok = world_printf(out, "%ld\n", long{data->count});
    for (int i = 0; i < GROUND_DATA_VALUES; i += 3)
        ok = ok && world_printf(out, "%ld %ld %ld\n", long{data->values[i]}, long{data->values[i + 1]},
                                long{data->values[i + 2]});
    return ok ? id : 0;
}

intptr_t groundob_load_state(int32_t id, intptr_t file, intptr_t, intptr_t, intptr_t) {
    if (class_chain_send2(class_a_world, id, file) == 0) return 0;
    GroundobData* data = groundob_data(id);
    if (data == nullptr) return 0;
    auto* in = reinterpret_cast<FileHandle*>(file);
    int value = 0;
    if (!sfread_int(in, &value)) return 0;
    data->count = static_cast<int16_t>(value);
    for (int32_t& v : data->values) {
        if (!sfread_int(in, &value)) return 0;
        v = value;
    }
    return id;
}

// ---- Road ---------------------------------------------------------------------------

intptr_t road_fd_read(int32_t id, intptr_t reader, intptr_t, intptr_t, intptr_t) {
    // Sent to class_a_world although Road's parent is Groundob. RoadData puts its own fields
    // directly after aworld, where GroundobData has count and values, so Groundob's handlers would
    // treat road fields as ground data. Saving and loading skip Groundob for the same reason.
    class_chain_send2(class_a_world, id, reader);
    set_object_extents(id);
    auto* body = reinterpret_cast<RecordBody*>(reader);
    if (road_data(id) == nullptr || body == nullptr) return id;
    if (!reader_find_key(body, ":RoadData")) return id;
    int32_t v = 0;
    // Clears v first, so a number missing from the record reads as 0 and doesn't repeat the one
    // before it.
    auto next = [&]() {
        v = 0;
        body_next_int(body, &v);
        return v;
    };
    RoadData& road = *road_data(id);
    road.point_count = static_cast<int16_t>(next());
    for (int32_t& c : road.start) c = next();
    for (int32_t& c : road.end) c = next();
    road.corner_count = static_cast<int16_t>(next());
    for (auto& corner : road.corners)
        for (int32_t& c : corner) c = next();
    int32_t start = 0;
    load_symbolic_id(body, &start);
    // Looked up again because load_symbolic_id may have reserved an object and moved the record;
    // the reference above must not be used past that call.
    if (RoadData* data = road_data(id)) data->start_waypoint = start;
    return id;
}

intptr_t road_save_state(int32_t id, intptr_t file, intptr_t, intptr_t, intptr_t) {
    if (class_chain_send2(class_a_world, id, file) == 0) return 0;
    RoadData* data = road_data(id);
    if (data == nullptr) return 0;
    auto* out = reinterpret_cast<FileHandle*>(file);
    auto triple = [&](const int32_t* p) { return world_printf(out, "%ld %ld %ld\n", long{p[0]}, long{p[1]}, long{p[2]}); };
    // Each write runs only if the ones before it succeeded, so a single failure makes the whole
    // save return 0.
    int ok = world_printf(out, "%ld\n", long{data->point_count}) && triple(data->start) && triple(data->end) &&
             world_printf(out, "%ld\n", long{data->corner_count});
    for (const auto& corner : data->corners) ok = ok && triple(corner);
    ok = ok && world_printf(out, "%ld\n", long{data->start_waypoint});
    return ok ? id : 0;
}

intptr_t road_load_state(int32_t id, intptr_t file, intptr_t, intptr_t, intptr_t) {
    if (class_chain_send2(class_a_world, id, file) == 0) return 0;
    RoadData* data = road_data(id);
    if (data == nullptr) return 0;
    auto* in = reinterpret_cast<FileHandle*>(file);
    // Two counts, six end coordinates, twelve corner coordinates and the start waypoint: 21
    // numbers, read in full before any is stored. v[0] is the point count, v[7] the corner count
    // and v[20] the waypoint.
    int v[2 + 6 + 12 + 1] = {};
    for (int& value : v)
        if (!sfread_int(in, &value)) return 0;
    int k = 0;
    data->point_count = static_cast<int16_t>(v[k++]);
    for (int32_t& c : data->start) c = v[k++];
    for (int32_t& c : data->end) c = v[k++];
    data->corner_count = static_cast<int16_t>(v[k++]);
    for (auto& corner : data->corners)
        for (int32_t& c : corner) c = v[k++];
    data->start_waypoint = std::max(v[k], 0);
    return id;
}

// ---- road damage --------------------------------------------------------------------

struct P3 {
    int32_t v[3];
};

P3 position_of(const BaseData& base) { return P3{{base.x, base.y, base.z}}; }

// Sums in 64 bits and saturates, so a point near the edge of the world stays at the limit and
// doesn't wrap to the opposite side.
P3 add(const P3& a, const P3& b) {
    P3 out{};
    for (int i = 0; i < 3; ++i) out.v[i] = saturate_int32(int64_t{a.v[i]} + b.v[i]);
    return out;
}

P3 sub(const P3& a, const P3& b) {
    P3 out{};
    for (int i = 0; i < 3; ++i) out.v[i] = saturate_int32(int64_t{a.v[i]} - b.v[i]);
    return out;
}

P3 centre(const P3& a, const P3& b) {
    P3 out{};
    for (int i = 0; i < 3; ++i) out.v[i] = static_cast<int32_t>((int64_t{a.v[i]} + b.v[i]) / 2);
    return out;
}

// v x g / d, each component in floating point, truncated.
P3 part_of(const P3& v, double g, double d) {
    // The offset that lies g along a segment v of length d; d must not be 0. For v = (10240, 0,
    // 0), g = 2560 and d = 10240 the ratio is 0.25 and the result (2560, 0, 0).
    P3 out{};
    for (int i = 0; i < 3; ++i) out.v[i] = saturate_int32(static_cast<int64_t>(v.v[i] * (g / d)));
    return out;
}

void set_position(BaseData& base, const P3& p) {
    base.x = p.v[0];
    base.y = p.v[1];
    base.z = p.v[2];
}

// Keeps a point relative to the piece's position; load is the inverse. Moving a piece therefore
// means storing all its points again.
void store(int32_t* out, const P3& world, const P3& origin) {
    const P3 r = sub(world, origin);
    for (int i = 0; i < 3; ++i) out[i] = r.v[i];
}

P3 load(const int32_t* rel, const P3& origin) { return add(P3{{rel[0], rel[1], rel[2]}}, origin); }

// A piece's geometry in world coordinates.
struct PieceWorld {
    P3 corners[4];
};

PieceWorld corners_of(const RoadData& road) {
    const P3 origin = position_of(road.aworld.world.base);
    PieceWorld w{};
    for (int i = 0; i < 4; ++i) w.corners[i] = load(road.corners[i], origin);
    return w;
}

// Places the piece from a to b with the given corners (world).
void lay_piece(int32_t id, const P3& a, const P3& b, const P3& c0, const P3& c1, const P3& c2, const P3& c3) {
    // The position becomes the midpoint and everything else is stored against it: from x = 0 to x
    // = 4096 the piece sits at 2048, with start -2048 and end 2048. The arguments must be world
    // points computed beforehand, since the old position is lost here.
    RoadData* road = road_data(id);
    if (road == nullptr) return;
    const P3 at = centre(a, b);
    set_position(road->aworld.world.base, at);
    store(road->start, a, at);
    store(road->end, b, at);
    store(road->corners[0], c0, at);
    store(road->corners[1], c1, at);
    store(road->corners[2], c2, at);
    store(road->corners[3], c3, at);
}

// Duplicates a piece's placement and geometry but not its shape or its waypoint; the caller must
// set start_waypoint and lay the copy in its final place. Gives 0 if either record is unavailable.
int32_t copy_road(int32_t source) {
    const int32_t id = new_object(class_road);
    RoadData* copy = road_data(id);
    const RoadData* from = road_data(source);  // looked up after new_object
    if (copy == nullptr || from == nullptr) return 0;
    const WorldData& fw = from->aworld.world;
    WorldData& cw = copy->aworld.world;
    cw.base.x = fw.base.x;
    cw.base.y = fw.base.y;
    cw.base.z = fw.base.z;
    cw.matrix = fw.orientation != nullptr ? *fw.orientation : fw.matrix;
    // Points at the copy's own matrix, so that it doesn't depend on the source's storage.
    cw.orientation = &cw.matrix;
    cw.class_word = fw.class_word;
    object_strength(cw) = fw.saved_word;
    copy->point_count = from->point_count;
    copy->corner_count = from->corner_count;
    std::copy(std::begin(from->start), std::end(from->start), std::begin(copy->start));
    std::copy(std::begin(from->end), std::end(from->end), std::begin(copy->end));
    for (int i = 0; i < 4; ++i) std::copy(std::begin(from->corners[i]), std::end(from->corners[i]), copy->corners[i]);
    cw.shape = nullptr;
    copy->start_waypoint = 0;
    // Attached after the position and matrix are filled in.
    attach_object(id);
    return id;
}

// A waypoint after `from` in its chain: the new id, 0 when none was made.
int32_t new_waypoint_after(int32_t from) {
    const int32_t id = new_object(class_wpt);
    // Both lookups follow new_object, which may have moved the record of `from`.
    WptData* w = wpt_data(id);
    WptData* p = wpt_data(from);
    if (w == nullptr || p == nullptr) return 0;
    // Starts at the position of `from`; the caller moves it once the offset is known. Sharing its
    // link keeps the new waypoint on the same network link, which cut_road_segment requires to be
    // set.
    w->minimal.base.x = p->minimal.base.x;
    w->minimal.base.y = p->minimal.base.y;
    w->minimal.base.z = p->minimal.base.z;
    w->minimal.base_value = p->minimal.base_value;
    w->first_distance = p->first_distance;
    w->link_value = p->link_value;
    w->link = p->link;
    w->road = 0;
    w->previous = from;
    // Takes over the old next id before `from` is pointed at the new waypoint; in the other order
    // the rest of the chain would be lost.
    w->next = p->next;
    p->next = id;
    return id;
}

void clear_shape(int32_t id) {
    if (RoadData* road = road_data(id)) road->aworld.world.shape = nullptr;
}

// Splits R at g from S: R runs S..W, a new piece W..E.
void split_at(int32_t r, int32_t s, int32_t e, const P3& v, double g, double d) {
    // Objects are created before any geometry changes, so if one can't be made R keeps its
    // position and corners.
    const int32_t n = copy_road(r);
    if (n == 0) return;
    const int32_t w = new_waypoint_after(s);
    if (w == 0) return;
    wpt_data(w)->road = n;
    road_data(n)->start_waypoint = w;
    // With S at x = 0, E at 40960 and g = 10240, the offset is 10240: W lands there, R is centred
    // on 5120 and the new piece on 25600.
    const P3 t = part_of(v, g, d);
    const P3 ps = position_of(wpt_data(s)->minimal.base);
    const P3 pe = position_of(wpt_data(e)->minimal.base);
    const P3 pw = add(ps, t);
    set_position(wpt_data(w)->minimal.base, pw);
    // Must be taken before R is laid again, because lay_piece overwrites the corners that both
    // halves are built from.
    const PieceWorld old = corners_of(*road_data(r));
    // The start edge, corners 0 and 3, is shifted by the offset to form the shared edge. R ends on
    // it and the new piece begins on it, so the two meet without a gap.
    lay_piece(r, ps, pw, old.corners[0], add(old.corners[0], t), add(old.corners[3], t), old.corners[3]);
    lay_piece(n, pw, pe, add(old.corners[0], t), old.corners[1], old.corners[2], add(old.corners[3], t));
    // R's shape no longer matches its shorter length. Without one, a later cut treats the piece as
    // not intact and leaves the network alone.
    clear_shape(r);
}

// Three pieces: R S..W1, a crater W1..W2 (32 m about h) and W2..E.
void crater_at(int32_t r, int32_t s, int32_t e, const P3& v, double h, double d) {
    // Both copies are made before a waypoint is added, so a failed copy leaves the chain as it
    // was.
    const int32_t n1 = copy_road(r);
    const int32_t n2 = n1 != 0 ? copy_road(r) : 0;
    if (n2 == 0) return;
    const int32_t w1 = new_waypoint_after(s);
    if (w1 == 0) return;
    wpt_data(w1)->road = n1;
    road_data(n1)->start_waypoint = w1;
    // Inserted after W1, not after S, to give the order S, W1, W2, E.
    const int32_t w2 = new_waypoint_after(w1);
    if (w2 == 0) return;
    wpt_data(w2)->road = n2;
    road_data(n2)->start_waypoint = w2;
    const double half = pathnet_distances.crater_half;
    // For a segment of 131072 units hit at h = 65536 with a half width of 16384, the ratios are
    // 0.375 and 0.625: the crater piece runs from 49152 to 81920.
    const P3 t1 = part_of(v, h - half, d);
    const P3 t2 = part_of(v, h + half, d);
    const P3 ps = position_of(wpt_data(s)->minimal.base);
    const P3 pe = position_of(wpt_data(e)->minimal.base);
    const P3 p1 = add(ps, t1), p2 = add(ps, t2);
    set_position(wpt_data(w1)->minimal.base, p1);
    set_position(wpt_data(w2)->minimal.base, p2);
    const PieceWorld old = corners_of(*road_data(r));
    // Copied from R's old geometry, as in split_at; every new edge is the old start edge moved by
    // t1 or t2.
    const P3 c0 = old.corners[0], c3 = old.corners[3];
    lay_piece(r, ps, p1, c0, add(c0, t1), add(c3, t1), c3);
    lay_piece(n1, p1, p2, add(c0, t1), add(c0, t2), add(c3, t2), add(c3, t1));
    lay_piece(n2, p2, pe, add(c0, t2), old.corners[1], old.corners[2], add(c3, t2));
    clear_shape(r);
}

// Looks at no more than the two first detail levels; one polygon pointer that isn't null is
// enough. Levels without geometry are passed over but still count towards the two.
bool shape_intact(const ShapeLOD* shape) {
    int level = 0;
    for (const ShapeLOD* l = shape; l != nullptr && level < 2; l = l->next, ++level) {
        const ViewShape* g = l->geometry;
        if (g == nullptr || g->polygons == nullptr) continue;
        for (int32_t i = 0; i < g->polygon_count; ++i)
            if (g->polygons[i] != nullptr) return true;
    }
    return false;
}

// Forgets the link along the chain from a waypoint.
void unlink_chain(int32_t from) {
    // The step limit ends the walk even if the next ids form a loop.
    for (int steps = 0; from != 0 && steps < (1 << 20); ++steps) {
        WptData* w = wpt_data(from);
        if (w == nullptr) return;
        w->link = nullptr;
        from = w->next;
    }
}

// Removes the segment S..E from the path network and builds a link for each side. Returns the link
// that starts at E, or 0 when nothing was cut or a link could not be made.
intptr_t cut_road_segment(int32_t r, int32_t s, int32_t e) {
    RoadData* road = road_data(r);
    WptData* ws = wpt_data(s);
    // No network built yet: nothing to cut.
    if (road == nullptr || ws == nullptr || ws->link == nullptr) return 0;
    const bool intact = road->aworld.world.shape != nullptr && shape_intact(road->aworld.world.shape);
    PnetLink* link = ws->link;
    // Saved now, since the link is gone after delete_pnet_link.
    const int32_t chain_start = link->start_waypoint;
    // The waypoint and the piece let go of each other even when the piece isn't intact and the
    // network stays as it is.
    ws->road = 0;
    road->start_waypoint = 0;
    if (!intact) return 0;
    delete_pnet_link(link);
    // Clears the pointers to the deleted link while the chain is still whole, then the chain is
    // parted between S and E. The new links are created after that, so each follows just its own
    // side.
    unlink_chain(chain_start);
    ws = wpt_data(s);
    ws->next = 0;
    if (WptData* we = wpt_data(e)) we->previous = 0;
    unlink_chain(e);
    if (create_pnet_link(chain_start) == nullptr) return 0;
    return reinterpret_cast<intptr_t>(create_pnet_link(e));
}

intptr_t road_hit(int32_t r, intptr_t weapon, intptr_t, intptr_t, intptr_t) {
    const RoadData* road = road_data(r);
    const BaseData* shot = base_data(static_cast<int32_t>(weapon));
    if (road == nullptr || shot == nullptr) return 0;
    const int32_t s = road->start_waypoint;
    const WptData* ws = wpt_data(s);
    if (ws == nullptr) return 0;
    const int32_t e = ws->next;
    const WptData* we = wpt_data(e);
    if (we == nullptr) return 0;
    // Positions are copied out because the split helpers create objects, after which the waypoint
    // pointers may be stale.
    const P3 ps = position_of(ws->minimal.base), pe = position_of(we->minimal.base);
    const P3 impact = position_of(*shot);
    const int64_t d = road_distance(ps.v, pe.v);
    const P3 v = sub(pe, ps);
    const PathnetDistances& net = pathnet_distances;
    // A segment this short isn't divided further, only cut.
    if (d <= net.cut_reach) return cut_road_segment(r, s, e);
    const int64_t a = road_distance(ps.v, impact.v);
    const int64_t b = road_distance(impact.v, pe.v);
    // Estimates how far along the segment the hit lies from the share of the two distances, so a
    // hit beside the road still falls between the ends: a = b = 30000 with d = 40000 gives 20000.
    // The zero test avoids dividing by 0.
    const double h = a + b > 0 ? std::trunc(static_cast<double>(a) * d / static_cast<double>(a + b)) : 0.0;
    const double dd = static_cast<double>(d);
    const double reach = net.cut_reach;
    // On a long segment, a hit near S, or farther from E than S is, splits at reach from S; one
    // well inside makes a crater; the rest split at reach from E. With reach 10000, d = 40000, a =
    // 30000 and b = 10000, h is 30000 and 40000 - 30000 isn't above reach, so the split falls at
    // 30000.
    if (d > net.split_minimum) {
        if (h <= reach || b > d)
            split_at(r, s, e, v, reach, dd);
        else if (dd - h > reach && a <= d)
            crater_at(r, s, e, v, h, dd);
        else
            split_at(r, s, e, v, dd - reach, dd);
    } else {
        // Too short for a crater: split near the closer end, with a tie going to S.
        split_at(r, s, e, v, a <= b ? reach : dd - reach, dd);
    }
    return 0;
}

}  // namespace

// Avoids a square root and works in 64 bits, so differences between extreme coordinates don't
// overflow. Differences of 4096, 1024 and 0 give 4096 + 1024 / 4 = 4352.
int64_t road_distance(const int32_t* a, const int32_t* b) {
    int64_t d[3];
    for (int i = 0; i < 3; ++i) d[i] = std::llabs(int64_t{a[i]} - b[i]);
    const int64_t largest = std::max({d[0], d[1], d[2]});
    return largest + (d[0] + d[1] + d[2] - largest) / 4;
}

MinimalData* minimal_data(int32_t id) { return data_of<MinimalData>(id, class_minimal); }
WptData* wpt_data(int32_t id) { return data_of<WptData>(id, class_wpt); }
GroundobData* groundob_data(int32_t id) { return data_of<GroundobData>(id, class_groundob); }
RoadData* road_data(int32_t id) { return data_of<RoadData>(id, class_road); }

// Gives a shared empty list when there is none, so reading doesn't create one. The reference to a
// real list lasts until wpt_destroy deletes it.
const std::vector<int32_t>& wpt_start_list() {
    static const std::vector<int32_t> none;
    return start_list != nullptr ? *start_list : none;
}

int init_minimal_class() {
    class_minimal = create_class(sizeof(ClassRecord), "Minimal", sizeof(MinimalData), class_base);
    ClassRecord* c = class_minimal;
    declare_method(c, "save_state", 2, minimal_save_state);
    declare_method(c, "load_state", 2, minimal_load_state);
    // file_read and file_write handle the parentheses here once; derived classes supply fd_read
    // for the text inside.
    declare_method(c, "file_read", 2, minimal_file_read);
    declare_method(c, "file_write", 2, minimal_file_write);
    declare_method(c, "reset", 1, nullptr);
    return 1;
}

int init_groundob_class() {
    init_pathnet();
    class_groundob = create_class(sizeof(ClassRecord), "Groundob", sizeof(GroundobData), class_a_world);
    ClassRecord* c = class_groundob;
    declare_method(c, "save_state", 2, groundob_save_state);
    declare_method(c, "load_state", 2, groundob_load_state);
    declare_method(c, "fd_read", 2, groundob_fd_read);
    return 1;
}

int init_wpt_class() {
    init_pathnet();
    if (start_list == nullptr) start_list = new std::vector<int32_t>;
    // Hands over the function and not the list, because the list can be deleted and made again.
    pathnet_road_starts = road_starts;
    class_wpt = create_class(sizeof(ClassRecord), "Wpt", sizeof(WptData), class_minimal);
    ClassRecord* c = class_wpt;
    declare_method(c, "save_state", 2, wpt_save_state);
    declare_method(c, "load_state", 2, wpt_load_state);
    declare_method(c, "fd_read", 2, wpt_fd_read);
    declare_method(c, "reset", 1, wpt_reset);
    declare_method(c, "destroy", 1, wpt_destroy);
    declare_method(c, "pnet_join", 3, wpt_pnet_join);
    declare_method(c, "pnet_next", 1, wpt_pnet_next);
    declare_method(c, "pnet_previous", 1, wpt_pnet_previous);
    return 1;
}

int init_road_class() {
    init_pathnet();
    // Being a Groundob, a road also passes groundob_data's class check, though its fields are laid
    // out differently; use road_data for roads.
    class_road = create_class(sizeof(ClassRecord), "Road", sizeof(RoadData), class_groundob);
    ClassRecord* c = class_road;
    declare_method(c, "vk_hit", 4, road_hit);
    declare_method(c, "save_state", 2, road_save_state);
    declare_method(c, "load_state", 2, road_load_state);
    declare_method(c, "fd_read", 2, road_fd_read);
    return 1;
}
