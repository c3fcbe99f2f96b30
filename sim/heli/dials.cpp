// The instrument dials: the table, the class Dial, the needle angles of each
// frame and the panel needles' drawing.
#include "sim/heli/dials.h"

#include <algorithm>
#include <cstdlib>

#include "dunmoss/graphics/graphics.h"
#include "dunmoss/maths/matrix.h"
#include "dunmoss/maths/trig.h"
#include "dunmoss/runtime/fatal.h"
#include "dunmoss/runtime/symbols.h"
#include "dunmoss/scene/projection.h"
#include "dunmoss/scene/shape.h"
#include "dunmoss/scene/view.h"
#include "dunmoss/scene/view_window.h"
#include "dunmoss/world/objects.h"
#include "dunmoss/world/world.h"
#include "sim/common/geometry.h"
#include "sim/common/mode_state.h"
#include "sim/heli/cockpit_draw.h"
#include "sim/heli/easy_heli.h"
#include "sim/heli/hud.h"
#include "sim/heli/vortak_placeholder.h"

// Split placements for dials 6 and 7 are unused (the strip has no compass
// needle); their needle lines are unused too.
const std::array<DialRow, DIAL_COUNT> dial_table = {{
    {DIAL_AIRSPEED, DIAL_FACE_NEEDLE, {{{186, 279, 19}, {232, 349, 25}, {290, 436, 29}}}, {-3645, 785, 8000},
     {-805, 1800, 0, 135}},
    {DIAL_ALTIMETER, DIAL_FACE_NEEDLE, {{{325, 312, 18}, {406, 390, 23}, {508, 488, 28}}}, {2070, -560, 10000},
     {1040, 1050, 0, 180}},
    {DIAL_CLOCK_HOURS, DIAL_FACE_NEEDLE, {{{384, 278, 7}, {480, 351, 10}, {600, 438, 11}}}, {10020, 4490, 21000},
     {1630, 360, 0, 80}},
    {DIAL_CLOCK_MINUTES, DIAL_FACE_NEEDLE, {{{384, 278, 11}, {480, 351, 16}, {600, 438, 17}}}, {7630, 3400, 16000},
     {1630, 360, 0, 107}},
    {DIAL_RADAR_ALTIMETER, DIAL_FACE_NEEDLE, {{{328, 268, 16}, {410, 335, 20}, {512, 418, 26}}}, {2775, 2380, 12600},
     {1030, 1795, 0, 135}},
    {DIAL_VERTICAL_SPEED, DIAL_FACE_NEEDLE, {{{325, 356, 15}, {406, 445, 20}, {507, 556, 26}}}, {2300, -3300, 11000},
     {1075, 405, 0, 175}},
    {DIAL_COMPASS, DIAL_FACE_COMPASS, {}, {-690, -1770, 6300}, {}},
    {DIAL_WAYPOINT, DIAL_FACE_BEARING, {}, {-850, -2190, 7800}, {}},
}};

// Indexed by table row. The rows stand in the order of kinds 0 to 7, so a DIAL_ constant below
// DIAL_COUNT also finds its object here.
std::array<int32_t, DIAL_COUNT> dial_ids{};
// Doubles as the set-up mark: update_dials and draw_cockpit_dials do nothing while it is 0.
// init_dials sets it after all of dial_ids is filled, so a non-zero value means the needles exist
// too.
int32_t horizon_dial = 0;
int32_t altimeter_thousands = 0;
int32_t compass_value = 0;
ClassRecord* class_dial = nullptr;

namespace {

// Filled by load_needle_shape, which has to run before new_dial or init_dials: both copy this
// pointer into the objects, and dial_draw skips a dial whose shape is null.
ShapeLOD* needle_shape = nullptr;

// A piecewise-linear gauge: below each row's limit the angle is
// (value - from) x span / width + start.
struct Segment {
    int32_t limit, from, span, width, start;
};

// Rows must ascend by limit, since the first row whose limit exceeds the value wins; a value at or
// above the last limit gives `top`. Airspeed 75 falls in the second row: (75 - 50) x 15030 / 50 +
// 9350 = 16865. A value under the first row's `from` is carried on along that row's slope.
int32_t piecewise(int32_t value, const Segment* segments, int count, int32_t top) {
    for (int i = 0; i < count; ++i) {
        const Segment& s = segments[i];
        if (value < s.limit) return static_cast<int32_t>(int64_t{value - s.from} * s.span / s.width + s.start);
    }
    return top;
}

// Each row's start is the previous start plus its span (9350 + 15030 = 24380), and the last sum is
// the 60600 returned from 250 up. A changed span must be carried into every later start and the
// top, or the needle jumps at a limit.
int32_t airspeed_angle(int32_t s) {
    static constexpr Segment segments[] = {{50, 0, 9350, 50, 0},
                                           {100, 50, 15030, 50, 9350},
                                           {150, 100, 13270, 50, 24380},
                                           {200, 150, 11500, 50, 37650},
                                           {250, 200, 11450, 50, 49150}};
    return piecewise(s, segments, 5, 60600);
}

// Zero feet is half a turn (32760) and 200 feet a whole one (65520). Above that the angle runs on
// past a turn, up to 82260, and is not wrapped here.
int32_t radar_altimeter_angle(int32_t f) {
    static constexpr Segment segments[] = {{200, 0, 32760, 200, 32760},
                                           {500, 200, 4740, 300, 65520},
                                           {1000, 500, 6100, 500, 70260},
                                           {1500, 1000, 5900, 500, 76360}};
    return piecewise(f, segments, 4, 82260);
}

int32_t vertical_speed_angle(int32_t v) {
    static constexpr Segment segments[] = {{500, 0, 9800, 500, 0},
                                           {1000, 500, 2700, 500, 9800},
                                           {2000, 1000, 4100, 1000, 12500},
                                           {3000, 2000, 4700, 1000, 16000},
                                           {4000, 3000, 2600, 1000, 20700},
                                           {5000, 4000, 5300, 1000, 23300},
                                           {6001, 5000, 4100, 1000, 28600}};
    // Clamping to 6000 keeps the value under the last row's limit of 6001, so the `top` of 0
    // passed below is not reached.
    const int32_t b = std::min(std::abs(v), 6000);
    const int32_t g = piecewise(b, segments, 7, 0);
    // The scale is mirrored about zero climb, which rests at -16380. A climb of 500 gives 9800 -
    // 16380 = -6580, and -500 gives -9800 - 16380 = -26180.
    return (v < 0 ? -g : v > 0 ? g : 0) - 16380;
}

intptr_t dial_draw(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    DialData* d = dial_data(id);
    if (d == nullptr) return 0;
    WorldData& w = d->aworld.world;
    if (w.shape == nullptr) return 0;
    // Uses the place and matrix that dial_special_update left in the object, so a dial is drawn
    // where the latest update put it.
    w.instance = update_shape_instance(w.shape, {w.base.x, w.base.y, w.base.z}, w.orientation, w.instance);
    if (ViewElement* e = w.instance) {
        // The element gets no_draw as its own routine; draw_cockpit_dials draws the needles later
        // through this same instance.
        e->draw = no_draw;
        e->vertex_light = nullptr;
        e->owner = id;
        // The low byte is replaced by the object's render flags, which is how DIAL_VIEW_FLAGS from
        // new_dial reaches the instance; the bits above it are kept.
        e->flags = (e->flags & ~0xFFu) | w.render_flags;
    }
    return 1;
}

// The needle in front of the viewer: at the viewer's place plus the offset
// turned by the viewer's matrix, facing as the viewer does, rolled by its
// angle. The horizon ball's pitch shift rolls with it, about the ball's
// own centre.
intptr_t dial_special_update(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    DialData* d = dial_data(id);
    if (d == nullptr) return 0;
    WorldData& w = d->aworld.world;
    // Copied afresh each time, so that the roll added below starts from the viewer's matrix and
    // does not pile up from frame to frame.
    w.matrix = view_state.viewer_matrix;
    Vector extra{d->extra_offset[0], d->extra_offset[1], d->extra_offset[2]};
    if (d->kind == DIAL_HORIZON) {
        // Sine and cosine are fixed point with 4096 as one, hence the shifts by 12. With the
        // ball's angle at a quarter turn the sine of the negated angle is -4096, so a shift of 100
        // in y becomes 100 in x.
        const int32_t c = cos_angle(-d->angle), s = sin_angle(-d->angle);
        extra = {static_cast<int32_t>((int64_t{extra.x} * c - int64_t{extra.y} * s) >> 12),
                 static_cast<int32_t>((int64_t{extra.x} * s + int64_t{extra.y} * c) >> 12), extra.z};
    }
    const Vector local{d->base_offset[0] + extra.x, d->base_offset[1] + extra.y, d->base_offset[2] + extra.z};
    Vector turned{};
    vector_times_matrix(local, turned, &view_state.viewer_matrix);
    const Vector& eye = view_state.viewer_position;
    w.base.x = eye.x + turned.x;
    w.base.y = eye.y + turned.y;
    w.base.z = eye.z + turned.z;
    matrix_rotate_z(&w.matrix, d->angle);
    // Points at the object's own matrix, so dial_draw and the instance see the rolled copy and not
    // the viewer's.
    w.orientation = &w.matrix;
    // There is no instance before the first dial_draw; until then the new place simply waits in
    // the object.
    if (w.instance != nullptr) move_view_element(w.instance, {w.base.x, w.base.y, w.base.z}, &w.matrix);
    return id;
}

DialReadings read_helicopter(int32_t player, const WorldData& w) {
    DialReadings r{};
    const PlayerFlightReadout& f = player_flight_readout;
    r.speed = vector_length(Vector{f.velocity[0], f.velocity[1], f.velocity[2]}) / 5;
    // Heights are 1024 units to the metre, and 328 / 100 turns metres into feet: a base.y of
    // 102400 gives 335872 >> 10 = 328 feet. The product is taken in 64 bits because it can pass
    // 32.
    r.altitude_feet = static_cast<int32_t>((int64_t{w.base.y} * 328 / 100) >> 10);
    // 6000 units make a minute, so the clock counts hundredths of a second: 4320000 is minute 720,
    // noon.
    r.minutes = get_time_of_day() / 6000;
    const int32_t ground = get_height_checked(w.base.x, w.base.z);
    // NO_GROUND_HEIGHT is a marker and not a height, so it must not be subtracted; without ground
    // the reading is the height above zero.
    const int64_t height = int64_t{w.base.y} - (ground == NO_GROUND_HEIGHT ? 0 : ground);
    r.radar_feet = static_cast<int32_t>((height * 328 / 100) >> 10);
    r.climb = static_cast<int32_t>(int64_t{f.velocity[1]} * 198 / 10);
    const Matrix& m = w.orientation != nullptr ? *w.orientation : w.matrix;
    // Elements 6 and 8 are the x and z of the nose direction. The heading is negated because the
    // card turns against the helicopter.
    r.compass = -atan2_angle(m.m[6], m.m[8]);
    int32_t point[3] = {0, 0, 0};
    r.has_route_point = current_route_point(player, point) > 0;
    // Left at 0 without a route point; dial_angle looks at has_route_point before it uses the
    // bearing.
    if (r.has_route_point) r.bearing = atan2_angle(int64_t{point[0]} - w.base.x, int64_t{point[2]} - w.base.z);
    return r;
}

// For ids that must be dials: the result is never null, as stop ends the run. The text goes
// through "%s", so a percent sign in a message is not taken as a format.
DialData* dial_or_stop(int32_t id, const char* message) {
    DialData* d = dial_data(id);
    if (d == nullptr) stop("%s", message);
    return d;
}

// The ball: rolled against the helicopter, shifted by its pitch.
void update_horizon(const WorldData& w) {
    DialData* h = dial_or_stop(horizon_dial, "update_dials() : could not get data for artificial horizon");
    Angles a{};
    angles_from_matrix(w.orientation != nullptr ? w.orientation : &w.matrix, a);
    h->angle = -a.roll;
    // A pitch of 16380 moves the ball by -3630 in y, and 1638 by -363. dial_special_update then
    // turns this shift by the roll, so both must be set before the message is sent.
    h->extra_offset[1] = static_cast<int32_t>(int64_t{a.pitch} * -3630 / 16380);
    send1(horizon_dial, getsym("special_update"));
}

// The plain needle must already be loaded, while the two other faces are fetched here. A missing
// file or an unknown face is fatal.
ShapeLOD* face_shape(int32_t face) {
    switch (face) {
    case DIAL_FACE_NEEDLE: return needle_shape;
    case DIAL_FACE_COMPASS: {
        ShapeLOD* s = get_shape("compass.fsd");
        if (s == nullptr) stop("init_dials() :: Could not load \"compass.fsd\"");
        return s;
    }
    case DIAL_FACE_BEARING: {
        ShapeLOD* s = get_shape("needle2.fsd");
        if (s == nullptr) stop("init_dials() :: Could not load \"needle2.fsd\"");
        return s;
    }
    default: stop("init_dials() :: No such dial type");
    }
}

}  // namespace

// The class test keeps another object's data from being read as a DialData. Null for such an id,
// for an id without a record, and for every id before init_dial_class.
DialData* dial_data(int32_t id) {
    const ObjectRecord* record = object_record(id);
    if (record == nullptr || class_dial == nullptr || !class_is_a(record->object_class, class_dial)) return nullptr;
    return static_cast<DialData*>(object_data(id));
}

int init_dial_class() {
    class_dial = create_class(sizeof(ClassRecord), "Dial", sizeof(DialData), class_a_world);
    if (class_dial == nullptr) return 0;
    declare_method(class_dial, "draw", 1, dial_draw);
    // Declared without a handler: the dials are moved by update_dials, which sends special_update
    // itself.
    declare_method(class_dial, "update", 1, nullptr);
    declare_method(class_dial, "special_update", 1, dial_special_update);
    declare_method(class_dial, "broadcast_ghost_update", 2, nullptr);
    declare_method(class_dial, "inform_new_object", 2, nullptr);
    return 1;
}

int32_t dial_angle(int32_t kind, const DialReadings& r, int32_t previous) {
    switch (kind) {
    case DIAL_AIRSPEED: return airspeed_angle(r.speed);
    // One turn per 1000 feet, the thousands being kept apart in altimeter_thousands. 2500 feet
    // gives 163800 % 65520 = 32760, half a turn. These scales use 65520 for a turn because it
    // divides evenly by 60 and 720.
    case DIAL_ALTIMETER: return static_cast<int32_t>((int64_t{r.altitude_feet} * 65520 / 1000) % 65520);
    // 720 minutes to a turn, 91 units each. Afternoon hours run past one turn: minute 900 gives
    // 81900, a quarter turn beyond the first.
    case DIAL_CLOCK_HOURS: return static_cast<int32_t>(int64_t{r.minutes} * 65520 / 720);
    case DIAL_CLOCK_MINUTES: return (r.minutes % 60) * 1092;
    case DIAL_RADAR_ALTIMETER: return radar_altimeter_angle(r.radar_feet);
    case DIAL_VERTICAL_SPEED: return vertical_speed_angle(r.climb);
    case DIAL_COMPASS: return r.compass;
    // The compass value is minus the heading, so the sum is the bearing relative to the nose:
    // bearing 16384 with heading 8192 gives 8192.
    case DIAL_WAYPOINT: return r.has_route_point ? r.bearing + r.compass : previous;
    // The ball takes its roll and pitch shift from update_horizon instead.
    case DIAL_HORIZON: return 0;
    default: stop("update_dial() : bad dial type");
    }
}

void load_needle_shape() {
    needle_shape = get_shape("needle.fsd");
    if (needle_shape == nullptr) stop("Could not load needle.fsd");
}

int32_t new_dial() {
    const int32_t id = new_object(class_dial);
    if (id == 0) stop("new_dial() :: could not create object");
    DialData* d = dial_data(id);
    if (d == nullptr) stop("new_dial() :: could not get data for new object");
    WorldData& w = d->aworld.world;
    w.orientation = &w.matrix;
    // A default only; init_dials puts the face of the table row or the ball in its place.
    w.shape = needle_shape;
    w.render_flags |= DIAL_VIEW_FLAGS;
    attach_object(id);
    return id;
}

// Needs init_dial_class and load_needle_shape first. The angles start at 0 and the objects have no
// place in the world until the first update_dials.
void init_dials() {
    if (class_dial == nullptr) return;
    for (int i = 0; i < DIAL_COUNT; ++i) {
        const DialRow& row = dial_table[static_cast<size_t>(i)];
        ShapeLOD* shape = face_shape(row.face);
        dial_ids[static_cast<size_t>(i)] = new_dial();
        DialData* d = dial_or_stop(dial_ids[static_cast<size_t>(i)], "init_dials() :: Couldn't get data for dial");
        d->aworld.world.shape = shape;
        d->kind = row.kind;
        d->angle = 0;
        std::copy(row.base_offset.begin(), row.base_offset.end(), d->base_offset);
        std::fill(d->extra_offset, d->extra_offset + 3, 0);
    }
    ShapeLOD* ball = get_shape("artif.fsd");
    if (ball == nullptr) stop("init_dials() :: Could not load \"artif.fsd\"");
    horizon_dial = new_dial();
    DialData* h = dial_or_stop(horizon_dial, "init_dials() :: Couldn't get data for dial (artif)");
    h->aworld.world.shape = ball;
    h->kind = DIAL_HORIZON;
    h->angle = 0;
    std::copy(HORIZON_BASE_OFFSET.begin(), HORIZON_BASE_OFFSET.end(), h->base_offset);
    std::fill(h->extra_offset, h->extra_offset + 3, 0);
}

// The stored angle is returned as it is, so it can be negative or more than a turn; the radar
// altimeter reaches 82260.
int32_t dial_needle_angle(int32_t dial) {
    if (dial < 0 || dial >= DIAL_COUNT) return 0;
    const DialData* d = dial_ids[static_cast<size_t>(dial)] != 0 ? dial_data(dial_ids[static_cast<size_t>(dial)]) : nullptr;
    return d != nullptr ? d->angle : 0;
}

void update_dials() {
    if (horizon_dial == 0) return;  // no player's helicopter read yet
    const int32_t player = player_helicopter();
    const WorldData* w = world_data(player);
    if (w == nullptr) stop("update_dial() : Could not get data for vortak");
    const DialReadings r = read_helicopter(player, *w);
    // Whole thousands only: 2500 feet keeps 2 here, and the needle shows the other 500.
    altimeter_thousands = r.altitude_feet / 1000;
    compass_value = r.compass;
    for (const int32_t id : dial_ids) {
        DialData* d = dial_or_stop(id, "update_dials() : could not get data for dial");
        // The old angle is passed in so that the waypoint needle holds still while there is no
        // route point.
        d->angle = dial_angle(d->kind, r, d->angle);
        send1(id, getsym("special_update"));
    }
    update_horizon(*w);
}

void draw_cockpit_dials() {
    if (horizon_dial == 0) return;
    const GraphicsState& g = graphics_state;
    // The clip window, centre and zoom are shared with the rest of the view, so they are kept here
    // and must be put back after the loop.
    const int left = g.clip_left, right = g.clip_right, top = g.clip_top, bottom = g.clip_bottom;
    const int centre_x = view_projection.centre_x, centre_y = view_projection.centre_y;
    const float zoom = view_projection.zoom;
    set_clip_window(0, g.config.width - 1, 0, g.config.height - 1);
    set_view_centre(g.config.width / 2, g.config.height / 2);
    set_view_zoom(2.0f);
    // Only the eight table dials are drawn in this pass; the horizon ball is not in dial_ids.
    for (const int32_t id : dial_ids) {
        DialData* d = dial_data(id);
        if (d == nullptr) stop("Couldn't get data for dial");
        cull_draw_cockpit_instance(d->aworld.world.instance);
    }
    set_clip_window(left, right, top, bottom);
    set_view_centre(centre_x, centre_y);
    set_view_zoom(zoom);
}
