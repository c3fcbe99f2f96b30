// The AI helicopters' shared parts: the type rows both type files hold, the
// three-part body drawn through one custom view element (rotors spin while
// drawn), its ray test, the engine sound and the smoke of a fatal hit.
#include "sim/ai/aiheli_body.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "dunmoss/files/fileio.h"
#include "dunmoss/files/tokens.h"
#include "dunmoss/maths/matrix.h"
#include "dunmoss/maths/trig.h"
#include "dunmoss/maths/vector.h"
#include "dunmoss/runtime/clock.h"
#include "dunmoss/runtime/fatal.h"
#include "dunmoss/runtime/symbols.h"
#include "dunmoss/scene/projection.h"
#include "dunmoss/scene/ray.h"
#include "dunmoss/scene/shape.h"
#include "dunmoss/scene/view.h"
#include "dunmoss/scene/view_draw.h"
#include "dunmoss/world/objects.h"
#include "dunmoss/world/world.h"
#include "dunmoss/world/world_local.h"
#include "sim/common/geometry.h"
#include "sim/common/readers.h"
#include "sim/common/user_config.h"
#include "sim/ai/aimodes.h"
#include "sim/heli/drawbits.h"
#include "sim/heli/flier.h"
#include "sim/heli/vortak.h"
#include "sim/objects/a_mobile.h"
#include "sim/objects/common.h"
#include "sim/objects/datawidg.h"
#include "sim/objects/emitters.h"
#include "sim/objects/game_sounds.h"
#include "sim/terrain/terrain.h"
#include "sim/weapons/bsmoke.h"

namespace {

// Turns a helicopter type's file rows into a three-part body, then draws, hit-tests, sounds and
// steers it. read_aiheli_type_head fills an AiHeliType and aiheli_apply_type makes the parts from
// it. aiheli_draw places the view elements and leaves the draw order and clip plane in the body
// record; draw_parts, the custom element's callback, finds that record again by the element's
// owner id and draws from it. aiheli_remove_body gives up the elements and the sound. Steering
// stands apart: aiheli_formation_steer fills an AiHeliSteer, and aiheli_fly sends it to the
// object.
constexpr int NAME_SIZE = 256;  // names of any practical length; longer ones are refused
// Angle units in one degree, a full turn being 65536. The fraction is dropped, so 360 * 182 =
// 65520 falls 16 units short of a turn.
constexpr int32_t DEGREE = 182;
constexpr int32_t ROTORS_FIRST[] = {1, 2, 0, -1};
constexpr int32_t BODY_FIRST[] = {0, 1, 2, -1};
constexpr int32_t ABOVE = 3072;  // a viewer 3 m above sees the body first
constexpr int32_t SMOKE_TIME = 30000;
constexpr int32_t SMOKE_SIZE = 64;
constexpr int32_t SMOKE_STYLE = 20000;
// Tested with >, so an offset of exactly 204800 units (200 * 1024) already counts as far.
constexpr int32_t FORMATION_FAR = 204799;  // 200 m in x or z
constexpr int32_t FACE_AHEAD = 100;        // x (0, 10240) turned: 1000 m

// One matrix for each part slot, shared by all helicopters. draw_parts fills a slot just before
// drawing from it, so an element's pointer into it holds the right rotation only until another
// helicopter draws a turned part in the same slot.
Matrix part_matrix[3];

// Keeps the low 16 bits and reads them as signed, so angles wrap at half a turn: 32767 + 1 becomes
// -32768, and 40000 becomes -25536.
int32_t angle16(int64_t angle) { return static_cast<int16_t>(static_cast<uint16_t>(angle & 0xFFFF)); }

// Reads shape, offsets and tail flag in file order; `r` counts from 0 while the labels count from
// 1. The label buffer is reused for each row, so a stop message names the row being read at that
// moment.
void read_rotor(FileHandle* file, AiHeliType& t, size_t r, const char* file_name) {
    char label[EXPECT_WORD_SIZE];
    std::snprintf(label, sizeof label, "Rotor %d Shape Name('NONE' if not got):", static_cast<int>(r + 1));
    t.rotor_shape[r] = read_labelled_name(file, label, file_name);
    std::snprintf(label, sizeof label, "Rotor %d x,y,z Offsets(mm):", static_cast<int>(r + 1));
    expect_word(file, label, file_name);
    for (int32_t& v : t.rotor_offset[r]) {
        int value = 0;
        if (!sfread_int(file, &value)) stop("No number after <%s> in %s", label, file_name);
        v = value;
    }
    std::snprintf(label, sizeof label, "Is Rotor %d Tail?(Yes/No):", static_cast<int>(r + 1));
    const std::string tail = read_labelled_name(file, label, file_name);
    if (tail != "Yes" && tail != "No") stop("Is Tail should be Yes or No, not <%s>,in %s", tail.c_str(), file_name);
    t.rotor_is_tail[r] = tail == "Yes" ? 1 : 0;
}

// Starts from a cleared record: the angles return to 0 and the element pointer is dropped without
// removing the element. Setting `changed` makes place_part smooth the next element it gets, even
// if the level of detail is the same.
void set_part(AiHeliPart& p, const std::string& shape, const std::array<int32_t, 3>& offset, int32_t spin,
              int32_t smooth) {
    p = AiHeliPart{};
    p.changed = 1;
    p.shape = get_shape(shape.c_str());
    for (size_t i = 0; i < 3; ++i) p.offset[i] = offset[i];
    p.spin = spin;
    p.smooth = smooth;
}

int draw_parts(ViewElement* element, int32_t, int32_t) {
    const int32_t id = element->owner;
    AiHeliBody* b = aiheli_body(id);
    const WorldData* w = world_data(id);
    if (b == nullptr || w == nullptr) return 1;
    matrix_push();
    matrix_transpose(&view_state.viewer_matrix, current_matrix());
    matrix_set_translation(0, 0, 0);
    // The step is taken once for each call and applied to the stored angles, so rotors advance
    // only when the body is drawn.
    const int32_t step = drawbits_spin_step(id, frame_ms);
    // BODY_FIRST stands in until aiheli_draw has chosen an order. Both lists end in -1, which
    // stops the loop along with the range test.
    const int32_t* order = b->parts.order != nullptr ? b->parts.order : BODY_FIRST;
    for (int i = 0; i < 3 && order[i] >= 0 && order[i] <= 2; ++i) {
        AiHeliPart& part = b->parts.part[order[i]];
        if (part.element == nullptr) continue;
        // Bit n of `spin` turns the part about axis n, so 2 turns it about y. The part in slot 2
        // turns the opposite way to the one in slot 1.
        for (int axis = 0; axis < 3; ++axis)
            if ((part.spin & (1 << axis)) != 0)
                part.angles[axis] = angle16(part.angles[axis] + (order[i] == 2 ? -step : step));
        if (part.angles[0] != 0 || part.angles[1] != 0 || part.angles[2] != 0) {
            Matrix& m = part_matrix[order[i]];
            // The rotation is applied to a copy; turning the helicopter's own orientation would
            // swing the whole body with the rotor and add up from frame to frame.
            m = w->orientation != nullptr ? *w->orientation : identity_matrix;
            matrix_rotate_angles(&m, Angles{part.angles[0], part.angles[1], part.angles[2]});
            part.element->matrix = &m;
        } else {
            part.element->matrix = w->orientation;
        }
        if (b->water_clip != 0) cull_draw_clipped_instance(part.element, b->clip_plane);
        else cull_draw_instance(part.element);
    }
    matrix_pop();
    return 1;
}

// Puts one part's element at the helicopter's position plus the part's offset turned by its
// orientation. A part without a shape, such as a rotor the type lacks, loses any element it still
// has.
void place_part(int32_t id, const WorldData& w, AiHeliPart& part, bool smooth) {
    if (part.shape == nullptr) {
        if (part.element != nullptr) remove_view_element(part.element);
        part.element = nullptr;
        return;
    }
    Vector turned{part.offset[0], part.offset[1], part.offset[2]};
    if (w.orientation != nullptr) vector_times_matrix(turned, turned, w.orientation);
    // The sums are made in 64 bits before view_saturate brings them back, so a helicopter near the
    // edge of the coordinate range does not wrap to the other side.
    const Vector at{view_saturate(int64_t{w.base.x} + turned.x), view_saturate(int64_t{w.base.y} + turned.y),
                    view_saturate(int64_t{w.base.z} + turned.z)};
    ViewElement* before = part.element;
    // Noted before the selection, because select_lod_instance is handed the old element and may
    // return the same one with another level as its source. Comparing pointers alone would miss
    // that change.
    const ShapeLOD* level_before = before != nullptr ? before->source : nullptr;
    part.element = select_lod_instance(part.shape, at, w.orientation, part.element);
    // Leaves `changed` set, so the smoothing is still due when an element is next obtained.
    if (part.element == nullptr) return;
    const bool fresh = part.element != before || part.element->source != level_before || part.changed;
    if (smooth && part.smooth && fresh) smooth_view_element(part.element);
    part.changed = 0;
    part.element->owner = id;
    // The low eight bits follow the object's render flags and the higher ones stay the element's
    // own. Rotors are set up with `smooth` 0, so the smooth flag is taken off them even when the
    // body has it.
    uint32_t flags = (part.element->flags & ~0xFFu) | (w.render_flags & 0xFFu);
    if (!part.smooth) flags &= ~ELEMENT_SMOOTH;
    part.element->flags = flags;
    move_view_element(part.element, at, w.orientation);
}

}  // namespace

// ---- the type rows

int32_t read_labelled_int(FileHandle* file, const char* label, const char* file_name) {
    expect_word(file, label, file_name);
    int value = 0;
    if (!sfread_int(file, &value)) stop("No number after <%s> in %s", label, file_name);
    return value;
}

std::string read_labelled_name(FileHandle* file, const char* label, const char* file_name) {
    expect_word(file, label, file_name);
    char name[NAME_SIZE];
    if (!sfread_string(file, name, NAME_SIZE)) stop("No name after <%s> in %s", label, file_name);
    return name;
}

int32_t read_labelled_scaled(FileHandle* file, const char* label, int32_t unit, const char* file_name) {
    return scale_labelled_value(read_labelled_int(file, label, file_name), unit, label, file_name);
}

int32_t scale_labelled_value(int32_t value, int32_t unit, const char* label, const char* file_name) {
    // Multiplied in 64 bits so the range test sees the true product. With a unit of 182, 5 gives
    // 910, while 12000000 would give 2184000000, above the 32-bit limit, and stops the program.
    const int64_t product = int64_t{value} * unit;
    if (product < INT32_MIN || product > INT32_MAX) stop("Value <%d> after <%s> out of range in %s", value, label, file_name);
    return static_cast<int32_t>(product);
}

// The calls follow the order of the rows in the file and can't be rearranged. `flier_type` and
// `spare` are not read here and stay as the caller has them.
void read_aiheli_type_head(FileHandle* file, AiHeliType& t, const char* kind, const char* file_name,
                           bool (*known)(const char* name)) {
    char label[EXPECT_WORD_SIZE];
    std::snprintf(label, sizeof label, "Name Of %s Type(Max 8 chars):", kind);
    t.name = read_labelled_name(file, label, file_name);
    // Checked as soon as the name is read, before the caller can add this type to its table;
    // later, the name would match itself.
    if (known(t.name.c_str())) stop("Used <%s> more than once for %s Type in %s", t.name.c_str(), kind, file_name);
    // The label is matched against the text of the file, so its spelling must stay as the files
    // have it.
    std::snprintf(label, sizeof label, "Catagory Of %s:", kind);
    t.category = obtype_by_name(read_labelled_name(file, label, file_name).c_str());
    t.strength = read_labelled_int(file, "Strength(kp):", file_name);
    t.shape = read_labelled_name(file, "Shape:", file_name);
    t.centre_height = read_labelled_int(file, "Height Of Centre(mm):", file_name);
    if (t.centre_height < 0) stop("Invalid Height Of Centre for %s", t.name.c_str());
    t.landed_pitch = read_labelled_scaled(file, "Landed Backward Pitch Angle(degs):", DEGREE, file_name);
    t.dead_shape = read_labelled_name(file, "Dead Shape:", file_name);
    t.shadow = read_labelled_name(file, "Shadow:", file_name);
    read_rotor(file, t, 0, file_name);
    read_rotor(file, t, 1, file_name);
}

// ---- the body

void declare_aiheli_body(ClassRecord* object_class, int32_t offset) {
    declare_field(object_class, AIHELI_BODY_FIELD, offset);
}

AiHeliBody* aiheli_body(int32_t id) {
    static Symbol* const field = getsym(AIHELI_BODY_FIELD);
    return static_cast<AiHeliBody*>(get_field(id, field));
}

void aiheli_apply_type(int32_t id, const AiHeliType& t, AMobileData& a, DataWidget& dead, AiHeliBody& b,
                       int32_t* has_rotor) {
    WorldData& w = a.mobile.world;
    // The shape goes in before set_object_extents, which is given only the id and so has to work
    // from the object's record.
    w.shape = get_shape(t.shape.c_str());
    set_object_extents(id);
    std::snprintf(dead.dead_shape, sizeof dead.dead_shape, "%s", t.dead_shape.c_str());
    send3(id, getsym("new_shadow"), reinterpret_cast<intptr_t>(t.shadow.c_str()), reinterpret_cast<intptr_t>("genshad.fsd"));
    for (size_t r = 0; r < 2; ++r) has_rotor[r] = t.rotor_shape[r] != "NONE" ? 1 : 0;
    set_part(b.parts.part[0], t.shape, {0, 0, 0}, 0, 1);
    // Both rotors are cleared first, so a type with "NONE" leaves a part with a null shape, which
    // place_part skips.
    b.parts.part[1] = b.parts.part[2] = AiHeliPart{};
    if (has_rotor[0]) set_part(b.parts.part[1], t.rotor_shape[0], t.rotor_offset[0], t.rotor_is_tail[0] ? 0 : 2, 0);
    // Spin bit 2 turns a main rotor about y, and bit 1 turns a tail rotor in this second slot
    // about x.
    if (has_rotor[1]) set_part(b.parts.part[2], t.rotor_shape[1], t.rotor_offset[1], t.rotor_is_tail[1] ? 1 : 2, 0);
    b.parts.changed = 1;
    a.common.type = t.category;
    object_strength(w) = t.strength;
    send4(id, getsym("setup_my_flier_data"), reinterpret_cast<intptr_t>(t.flier_type.c_str()), t.centre_height,
          t.landed_pitch);
}

void aiheli_draw(int32_t id, WorldData& w, AiHeliBody& b, int32_t ground) {
    // The viewer's height in the helicopter's frame chooses the order.
    const Vector& eye = view_state.viewer_position;
    const Matrix& m = w.orientation != nullptr ? *w.orientation : identity_matrix;
    // The offset from helicopter to viewer is projected on the helicopter's up axis, whose 4096 =
    // 1.0 scale is divided out below. For a level helicopter and a viewer 5120 units higher, the
    // result is 5120, above 3072, so the body is drawn first and the rotors over it. A banked
    // helicopter is judged by its own up, not the world's.
    const int64_t up = (int64_t{eye.x} - w.base.x) * m.m[3] + (int64_t{eye.y} - w.base.y) * m.m[4] +
                       (int64_t{eye.z} - w.base.z) * m.m[5];
    b.parts.order = up / 4096 > ABOVE ? BODY_FIRST : ROTORS_FIRST;
    aiheli_set_water_clip(b, w.base, ground);
    const Vector position{w.base.x, w.base.y, w.base.z};
    // Only a new element takes its position here. An existing one stays where aiheli_move_element
    // last put it.
    if (b.element == nullptr) {
        b.element = new_custom_element(draw_parts, position, w.orientation, w.radius, DRAWBITS_ELEMENT_VALUE,
                                       DRAWBITS_ELEMENT_SHIFT);
    }
    if (b.element != nullptr) {
        // draw_parts is given nothing but the element, and gets back to the helicopter through
        // this id.
        b.element->owner = id;
        b.element->flags = (b.element->flags & ~0xFFu) | (w.render_flags & 0xFFu);
    }
    const bool smooth = (w.render_flags & ELEMENT_SMOOTH) != 0;
    for (AiHeliPart& part : b.parts.part) place_part(id, w, part, smooth);
}

// As the player's helicopter: over surface classes 1 and 2 (water, mud) and
// under 10 m above the ground height, nothing below the surface is drawn.
void aiheli_set_water_clip(AiHeliBody& b, const BaseData& at, int32_t ground) {
    const int32_t surface = get_terrain_class(at.x, at.z);
    b.water_clip = (surface == 1 || surface == 2) && int64_t{at.y} - ground < AIHELI_SINK_DEPTH ? 1 : 0;
    b.clip_plane[0] = 0, b.clip_plane[1] = 4096, b.clip_plane[2] = 0;
    // With the normal pointing straight up, a point's height less `ground` is its distance from
    // the plane: over ground at 2048, a point at 3072 lies 1024 above it. The plane is written
    // even when the cut is off, and draw_parts then ignores it.
    b.clip_plane[3] = -ground;
}

// Moves the custom element alone; the parts' own elements follow at the next aiheli_draw.
void aiheli_move_element(AiHeliBody& b, const WorldData& w) {
    if (b.element != nullptr) move_view_element(b.element, {w.base.x, w.base.y, w.base.z}, w.orientation);
}

// Each pointer is cleared after its release, so a second call finds no elements to remove. The
// shapes stay set, and a later aiheli_draw builds the elements again.
void aiheli_remove_body(AiHeliBody& b) {
    for (AiHeliPart& p : b.parts.part) {
        if (p.element != nullptr) remove_view_element(p.element);
        p.element = nullptr;
    }
    if (b.element != nullptr) remove_view_element(b.element);
    b.element = nullptr;
    free_object_sound(b.rotor_sound);
    b.rotor_sound = nullptr;
}

// Takes the addresses of two vectors as integers and answers nonzero for a hit. Parts are tried in
// slot order, body first, and the first hit is returned even if another part lies nearer along the
// ray.
intptr_t aiheli_collide_check(AiHeliBody& b, const BaseData& at, intptr_t start, intptr_t direction, intptr_t length) {
    const auto* point = reinterpret_cast<const Vector*>(start);
    const auto* along = reinterpret_cast<const Vector*>(direction);
    if (point == nullptr) return 0;
    bool tested = false;
    if (along != nullptr) {
        // Normalised in a copy, so the caller's direction is left as it was.
        Vector unit = *along;
        vector_normalise(unit);
        for (AiHeliPart& part : b.parts.part) {
            if (part.element == nullptr) continue;
            tested = true;
            Vector hit{};
            const int32_t got = ray_test_element(part.element, *point, unit, static_cast<int32_t>(length), hit, nullptr, 0);
            if (got != 0) return got;
        }
    }
    // Once a part has been tested, a miss is final; the distance test below serves only a body
    // with no elements or a call without a direction.
    if (tested) return 0;
    const Vector offset{at.x - point->x, at.y - point->y, at.z - point->z};
    return approx_length_3d(offset) < COLLIDE_NEAR ? 1 : 0;
}

void aiheli_engine_sound(int32_t id, AiHeliBody& b, const BaseData& at) {
    const int32_t position[3] = {at.x, at.y, at.z};
    // The handle from the last call goes in and the returned one is kept in the same field, where
    // aiheli_remove_body finds it to free.
    b.rotor_sound = set_object_sound(b.rotor_sound, id, get_sound_sample("rotors_e.wav"), 4, sfx_master_volume, 5,
                                     position, 1);
}

void aiheli_smoke_columns(int32_t id, const BaseData& at) {
    const int32_t position[3] = {at.x, at.y, at.z};
    constexpr int32_t OFFSETS[4][3] = {{0, 0, 100}, {100, 0, 0}, {0, 0, -100}, {-100, 0, 0}};
    for (int i = 0; i < 4; ++i) new_bsmoke(position, SMOKE_SIZE, SMOKE_TIME, id, OFFSETS[i], 0, i == 0 ? SMOKE_STYLE : 0);
}

// ---- steering

intptr_t aiheli_fly(int32_t id, const AiHeliSteer& s) {
    // The order is a local and points into `s`, so its addresses are good only while the message
    // is being handled. A null `dest` or `face` tells the flier that none was given.
    FlierOrder order{};
    order.dest = s.has_dest ? s.dest : nullptr;
    order.face = s.has_face ? s.face : nullptr;
    order.aim = s.aim;
    order.climb = s.climb;
    order.speed_limit = s.speed;
    order.weave = s.weave;
    static Symbol* const new_auto_fly = getsym("new_auto_fly");
    return send2(id, new_auto_fly, reinterpret_cast<intptr_t>(&order));
}

bool aiheli_formation_steer(const BaseData& at, const AiOrders& o, const int32_t* leader, AiHeliSteer& s) {
    if (!o.formation) return false;
    std::array<int32_t, 2> turned{};
    // A point straight ahead at the slot's distance is turned by bearing plus heading, then added
    // to the leader's x and z. Slot {90, 50} gives 51200 units turned by 16380, about a quarter
    // turn. The product is clamped so that a huge distance does not wrap.
    rotate_2d({0, static_cast<int32_t>(std::clamp<int64_t>(int64_t{o.slot[1]} * 1024, INT32_MIN, INT32_MAX))},
              turned, o.slot[0] * DEGREE + o.heading);
    const int32_t sx = leader[0] + turned[0], sz = leader[2] + turned[1];
    s.has_dest = s.has_face = true;
    s.dest[0] = sx, s.dest[1] = o.height, s.dest[2] = sz;
    // x and z are tested apart, so the near zone is a square: 150 m off in both still counts as
    // near, though the true distance is about 212 m.
    if (std::abs(int64_t{at.x} - sx) > FORMATION_FAR || std::abs(int64_t{at.z} - sz) > FORMATION_FAR) {
        std::copy(s.dest, s.dest + 3, s.face);
    } else {
        std::array<int32_t, 2> ahead{};
        rotate_2d({0, 10240}, ahead, o.heading);
        // Measured from the helicopter itself, not the slot, so the facing point travels with it
        // and small corrections towards the slot don't swing the nose off the formation's heading.
        s.face[0] = at.x + ahead[0] * FACE_AHEAD, s.face[1] = at.y, s.face[2] = at.z + ahead[1] * FACE_AHEAD;
    }
    return true;
}

// ---- the instance record

void aiheli_set_type_name(char* field, size_t size, const char* name) {
    // Clears the bytes behind the name too, so a shorter name leaves nothing of an earlier one.
    std::memset(field, 0, size);
    if (std::strlen(name) < size) std::strcpy(field, name);
}

// The matrix and the stored angle words describe the same attitude and are set together; changing
// one alone would leave them in disagreement.
void aiheli_set_level(AMobileData& a, int32_t heading) {
    matrix_from_angles(a.mobile.world.orientation, Angles{0, heading, 0});
    for (int i = 0; i < 3; ++i) a.mobile.words[MOBILE_ANGLE_WORD + i] = i == 1 ? heading : 0;
    for (int i = 0; i < 3; ++i) a.mobile.words[MOBILE_VELOCITY_WORD + i] = 0;
}

bool aiheli_save_values(FileHandle* out, std::initializer_list<int32_t> values) {
    for (const int32_t v : values)
        if (world_printf(out, "%ld\n", long{v}) == 0) return false;
    return true;
}

// Values carry no labels, so the list must have the order used when saving. On a failed read the
// values before it have already been stored.
bool aiheli_load_values(FileHandle* in, std::initializer_list<int32_t*> values) {
    for (int32_t* v : values) {
        int read = 0;
        if (!sfread_int(in, &read)) return false;
        *v = read;
    }
    return true;
}
