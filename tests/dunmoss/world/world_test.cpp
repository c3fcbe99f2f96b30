// Base, World and Mobile, the world passes with their countdowns and the
// kill list, the engine's random numbers and the distance operations.
#include "dunmoss/world/world.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "dunmoss/files/tokens.h"
#include "dunmoss/graphics/surface.h"
#include "dunmoss/maths/trig.h"
#include "dunmoss/runtime/clock.h"
#include "dunmoss/runtime/symbols.h"
#include "dunmoss/scene/view.h"
#include "dunmoss/scene/view_draw.h"
#include "dunmoss/world/objects.h"
#include "support/files.h"

namespace {

// Runs the world passes on a small class whose handlers write a line such as "update:12" into this
// log and then act on other objects as the globals below tell them to. A test creates objects,
// attaches them, runs a pass or the flush, and compares the log and the world, update and kill
// lists with what it expects. The log and the handler settings are global, so the set-up puts them
// back before each test. The geometry tests build on the same set-up with objects placed at known
// points, a hand-made shape, the view and state texts.
std::vector<std::string> events;

void note(const char* what, int32_t id) { events.push_back(std::string(what) + ":" + std::to_string(id)); }

// What a test's update handler does to other objects: by id, set per test.
int32_t detach_on_update = 0;
// Zero means no object, here and for the detach setting. A test sets either one after creating its
// objects, since the ids are not known earlier.
int32_t kill_on_update = 0;
// Written into the countdown of each updated object. At 0 the object is due again on the very next
// pass.
int32_t new_countdown = 0;

// Adds the wish for updates on top of World's own reset. The flag has to be there before the
// object is attached, because attaching is what puts it on the update list; a plain World object,
// which lacks the flag, joins only the world list.
intptr_t probe_reset(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    class_chain_send1(class_world, id);
    world_data(id)->base.flags |= OBJ_WANTS_UPDATES;
    return 1;
}

// Notes the update first, so the log shows it even when the object then detaches or kills itself.
// Writing the countdown last is still valid in that case: neither a detach nor a kill frees the
// record, which lives until the object is deleted.
intptr_t probe_update(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    note("update", id);
    if (detach_on_update != 0) send1(detach_on_update, getsym("detach"));
    if (kill_on_update != 0) kill_object(kill_on_update);
    world_data(id)->countdown = new_countdown;
    return 1;
}

intptr_t probe_collide(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    note("collide", id);
    return 0;
}

// Answers 0 and makes no view element, so probes leave the view's pools alone. The detach lets a
// test change the world list while the draw pass is walking it.
intptr_t probe_draw(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    note("draw", id);
    if (detach_on_update != 0) send1(detach_on_update, getsym("detach"));
    return 0;
}

// Notes the call before handing on to World, whose destroy does the real removal. Counting these
// notes shows how often an object was deleted.
intptr_t probe_destroy(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    note("destroy", id);
    return class_chain_send1(class_world, id);
}

class WorldPasses : public ::testing::Test {
protected:
    void SetUp() override {
        // The comma expression runs the three set-ups once per process, when the first test
        // starts. Later set-ups reuse the symbols and tables.
        static const bool symbols_ready = (setup_symbols(), setup_symbol_t(), setup_trig_tables(), true);
        (void)symbols_ready;
        // Class records live for the whole run; a new set-up forgets them.
        for (ClassRecord* c : {class_base, class_world, class_mobile, probe}) retired.push_back(c);
        setup_objects();
        setup_world();
        // These globals outlive a test, so a leftover id could detach or kill an unrelated object
        // in the next one.
        events.clear();
        detach_on_update = kill_on_update = new_countdown = 0;
        // With a delta of 1, each pass takes 1 off a countdown, so countdowns can be read as
        // numbers of passes.
        frame_delta = 1;
        // Made again after each set-up, since its parent class_world is made again too. The
        // instance size is that of WorldData: probes add handlers but no fields.
        probe = create_class(sizeof(ClassRecord), "Probe", sizeof(WorldData), class_world);
        declare_method(probe, "reset", 1, probe_reset);
        declare_method(probe, "update", 1, probe_update);
        declare_method(probe, "check_collide", 1, probe_collide);
        declare_method(probe, "draw", 1, probe_draw);
        declare_method(probe, "destroy", 1, probe_destroy);
    }

    void TearDown() override { retired.push_back(probe); }

    int32_t attached_probe() {
        const int32_t id = new_object(probe);
        attach_object(id);
        return id;
    }

    // The list is a ring whose head carries no item: the walk starts after the head and ends on
    // coming back to it, so an empty list gives an empty vector. The order is kept, which lets
    // tests check the order of attaching.
    static std::vector<int32_t> ids_of(const List* list) {
        std::vector<int32_t> out;
        for (const ListNode* n = list->next; n != list; n = n->next) out.push_back(static_cast<int32_t>(n->item));
        return out;
    }

    ClassRecord* probe = nullptr;
    // Never destroyed, so the leak check at exit still sees the records.
    static inline std::vector<ClassRecord*>& retired = *new std::vector<ClassRecord*>;
};

// Only a real change answers 1. A repeated attach answers 0 and must not add a second entry, which
// would show up as {id, id}.
TEST_F(WorldPasses, AttachAndDetachOnlyOnce) {
    const int32_t id = new_object(class_world);
    EXPECT_EQ(send1(id, getsym("attach")), 1);
    EXPECT_EQ(send1(id, getsym("attach")), 0);
    EXPECT_EQ(ids_of(world_list()), std::vector<int32_t>{id});
    EXPECT_TRUE(ids_of(update_list()).empty());  // World does not ask for updates
    EXPECT_EQ(send1(id, getsym("detach")), 1);
    EXPECT_EQ(send1(id, getsym("detach")), 0);
    EXPECT_TRUE(ids_of(world_list()).empty());
    EXPECT_EQ(base_data(id)->flags & (OBJ_ATTACHED | OBJ_DYING | OBJ_WANTS_UPDATES), 0u);
}

TEST_F(WorldPasses, CountdownRunsOutOnItsFrameThenEveryFrame) {
    const int32_t id = attached_probe();
    world_data(id)->countdown = 25;
    std::vector<int> updated_on;
    for (int frame = 1; frame <= 28; ++frame) {
        // Clearing before each pass makes a non-empty log mean "updated on this pass". That holds
        // because collision checks are off after set-up and add no notes.
        events.clear();
        update_world_objects();
        if (!events.empty()) updated_on.push_back(frame);
    }
    // The countdown of 25 is used up on pass 25, not on the pass after it. The handler then leaves
    // 0 behind, so each later pass updates as well.
    EXPECT_EQ(updated_on, (std::vector<int>{25, 26, 27, 28}));

    // A handler that sets a countdown waits that long again; longer frames
    // count for more.
    new_countdown = 10;
    // The countdown is 0 here, so pass 1 updates at once and sets 10. Passes 2 and 3 bring it to 6
    // and 2, pass 4 uses it up and sets 10 again, and pass 7 does the same.
    frame_delta = 4;
    updated_on.clear();
    for (int frame = 1; frame <= 7; ++frame) {
        events.clear();
        update_world_objects();
        if (!events.empty()) updated_on.push_back(frame);
    }
    EXPECT_EQ(updated_on, (std::vector<int>{1, 4, 7}));
}

// A pass walks a list that its own handlers may shorten. Removing the object being updated, or the
// one about to be visited, must not lose the walk's place. Each update in a round sends the detach
// to the same object, and the repeats change nothing.
TEST_F(WorldPasses, DetachDuringAPassSkipsNothingElse) {
    struct Case {
        const char* what;
        int detached;  // index of the object the first update detaches
        std::vector<int> updated;
    };
    const std::vector<Case> cases = {
        {"the next one", 1, {0, 2}},
        {"itself", 0, {0, 1, 2}},
        {"the last one", 2, {0, 1}},
    };
    for (const Case& c : cases) {
        // Gives each case a fresh world and an empty log. It also clears detach_on_update, so the
        // target is chosen after this call.
        SetUp();
        const std::vector<int32_t> ids = {attached_probe(), attached_probe(), attached_probe()};
        detach_on_update = ids[static_cast<size_t>(c.detached)];
        update_world_objects();
        std::vector<std::string> expected;
        for (int i : c.updated) expected.push_back("update:" + std::to_string(ids[static_cast<size_t>(i)]));
        EXPECT_EQ(events, expected) << c.what;
        EXPECT_FALSE(list_contains(detach_on_update, world_list())) << c.what;
        EXPECT_FALSE(list_contains(detach_on_update, update_list())) << c.what;
    }
}

// Each object leaves the world list it was attached to, whichever list is
// the world list when it was attached; a kill list entry goes with its
// object however the object was deleted.
TEST_F(WorldPasses, ObjectsLeaveTheListsTheyJoined) {
    List* first = world_list();
    const int32_t a = attached_probe();
    const int32_t b = attached_probe();
    List* second = list_new();
    set_world_list(second);
    const int32_t c = attached_probe();
    set_world_list(first);
    const int32_t d = attached_probe();
    EXPECT_EQ(ids_of(first), (std::vector<int32_t>{a, b, d}));
    EXPECT_EQ(ids_of(second), std::vector<int32_t>{c});
    // There is one update list for all, in order of attaching, whichever world list an object went
    // to.
    EXPECT_EQ(ids_of(update_list()), (std::vector<int32_t>{a, b, c, d}));

    EXPECT_EQ(send1(b, getsym("detach")), 1);
    set_world_list(second);
    EXPECT_EQ(send1(c, getsym("detach")), 1);
    // The earlier detach took away the wish for updates that the reset had set, and attaching does
    // not bring it back. So b returns to a world list but not to the update list, which stays {a,
    // d}.
    EXPECT_EQ(attach_object(b), 1);  // now on the second list, no longer updated
    set_world_list(first);
    EXPECT_EQ(ids_of(first), (std::vector<int32_t>{a, d}));
    EXPECT_EQ(ids_of(second), std::vector<int32_t>{b});
    EXPECT_EQ(ids_of(update_list()), (std::vector<int32_t>{a, d}));

    kill_object(a);
    kill_object(d);
    // The kill list has to drop a here. If its entry stayed, the flush below would go on to an
    // object that is already gone.
    delete_object(a);  // not through the flush
    EXPECT_EQ(ids_of(kill_list()), std::vector<int32_t>{d});
    flush_world_lists();
    EXPECT_TRUE(ids_of(first).empty());
    EXPECT_TRUE(ids_of(update_list()).empty());
    set_world_list(second);
    EXPECT_EQ(send1(b, getsym("detach")), 1);
    EXPECT_TRUE(ids_of(second).empty());
    // The first list becomes the world list again before the second is freed, so the world is not
    // left holding a freed list.
    set_world_list(first);
    list_free(second);
}

// The pass starts with the last object attached. Drawing ids[2] detaches ids[1], the very object
// due next, and the pass must still reach ids[0].
TEST_F(WorldPasses, DetachDuringTheDrawPassGoesBackwards) {
    const std::vector<int32_t> ids = {attached_probe(), attached_probe(), attached_probe()};
    detach_on_update = ids[1];  // drawn after ids[2], the last attached
    draw_world_objects();
    EXPECT_EQ(events, (std::vector<std::string>{"draw:" + std::to_string(ids[2]), "draw:" + std::to_string(ids[0])}));
}

TEST_F(WorldPasses, KilledObjectsLiveUntilTheFlush) {
    const int32_t a = attached_probe();
    const int32_t b = attached_probe();
    kill_on_update = b;
    // Checks are off after set-up. They are needed here because the "collide" note is the sign
    // that b still took part in the frame after being killed.
    set_collision_checks(1);
    update_world_objects();
    kill_object(b);  // twice: listed once
    EXPECT_EQ(ids_of(kill_list()), std::vector<int32_t>{b});
    EXPECT_NE(base_data(b)->flags & OBJ_DYING, 0u);
    // Still in the world during the frame: its collision check ran.
    EXPECT_NE(std::find(events.begin(), events.end(), "collide:" + std::to_string(b)), events.end());
    EXPECT_EQ(std::count(events.begin(), events.end(), "destroy:" + std::to_string(b)), 0);

    flush_world_lists();
    EXPECT_EQ(std::count(events.begin(), events.end(), "destroy:" + std::to_string(b)), 1);
    EXPECT_TRUE(ids_of(kill_list()).empty());
    EXPECT_EQ(ids_of(world_list()), std::vector<int32_t>{a});
    EXPECT_EQ(ids_of(update_list()), std::vector<int32_t>{a});
    // A message to the id of a deleted object answers 0, and looking up its record gives null, so
    // a stale id can be detected.
    EXPECT_EQ(send1(b, getsym("attach")), 0);
    EXPECT_EQ(object_record(b), nullptr);
    // Base's remove keeps the id out of use.
    EXPECT_NE(new_object(probe), b);
}

// The detach takes the object out of the world but not off the kill list, so the flush still
// deletes it. Since the second kill finds no dying flag, only a check of the list itself prevents
// a second entry and a second delete.
TEST_F(WorldPasses, KilledThenDetachedIsDeletedOnce) {
    const int32_t a = attached_probe();
    kill_object(a);
    send1(a, getsym("detach"));
    kill_object(a);  // the dying flag went with the detach; the list keeps one entry
    EXPECT_EQ(ids_of(kill_list()), std::vector<int32_t>{a});
    flush_world_lists();
    EXPECT_EQ(std::count(events.begin(), events.end(), "destroy:" + std::to_string(a)), 1);
}

// The pass also has to cope with an attached object that has no handler for the check, which is
// why a plain World object is in the world.
TEST_F(WorldPasses, CollisionChecksFollowTheSwitch) {
    const int32_t a = attached_probe();
    const int32_t plain = new_object(class_world);  // no check_collide handler
    attach_object(plain);
    const int32_t mobile = new_object(class_mobile);
    attach_object(mobile);
    update_world_objects();
    EXPECT_EQ(std::count(events.begin(), events.end(), "collide:" + std::to_string(a)), 0);
    set_collision_checks(1);
    update_world_objects();
    EXPECT_EQ(std::count(events.begin(), events.end(), "collide:" + std::to_string(a)), 1);
    EXPECT_TRUE(responds_to(mobile, getsym("check_collide")));
    EXPECT_FALSE(responds_to(plain, getsym("check_collide")));
}

// No flush is called here: killing all objects also deletes them and leaves the kill list empty.
TEST_F(WorldPasses, KillAllEmptiesTheWorld) {
    for (int i = 0; i < 5; ++i) attached_probe();
    kill_all_objects();
    EXPECT_TRUE(ids_of(world_list()).empty());
    EXPECT_TRUE(ids_of(update_list()).empty());
    EXPECT_TRUE(ids_of(kill_list()).empty());
    // A search with rfind from position 0 can match only at the start, so this counts notes that
    // begin with "destroy", whatever the id.
    EXPECT_EQ(std::count_if(events.begin(), events.end(), [](const std::string& e) { return e.rfind("destroy", 0) == 0; }),
              5);
}

TEST_F(WorldPasses, MobileResetAndMessages) {
    const int32_t id = new_object(class_mobile);
    EXPECT_NE(base_data(id)->flags & OBJ_MOBILE, 0u);
    // The orientation points into the object's own record, so turning this object does not turn
    // another.
    EXPECT_EQ(world_data(id)->orientation, &world_data(id)->matrix);
    EXPECT_EQ(world_data(id)->matrix, identity_matrix);
    EXPECT_EQ(send1(id, getsym("draw")), 0);  // no shape
    EXPECT_EQ(send1(id, getsym("video_silent")), 1);
    // A hit that names the object itself as its first argument counts for nothing. With a
    // different id there, the second argument comes back unchanged, here 7.
    EXPECT_EQ(send3(id, getsym("hit"), id, 7), 0);
    EXPECT_EQ(send3(id, getsym("hit"), id + 1, 7), 7);
    // Mobile's fd_read is World's: the object joins the world.
    EXPECT_EQ(send2(id, getsym("fd_read"), 0), id);
    EXPECT_TRUE(list_contains(id, world_list()));
}

TEST_F(WorldPasses, PrintNameStaysInsideTheBuffer) {
    const int32_t id = new_object(class_world);
    char buffer[8];
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(send3(id, getsym("print_name"), reinterpret_cast<intptr_t>(buffer), 4), 0);  // no name yet
    base_data(id)->symbolic_name = getsym("watchtower_north");
    // A size of 4 leaves room for three characters and the terminator, so "watchtower_north" is
    // cut to "wat". The byte at index 4 is the first one outside that size and must keep its 'x'.
    // Success answers the object's id; a missing name or a null buffer answers 0.
    EXPECT_EQ(send3(id, getsym("print_name"), reinterpret_cast<intptr_t>(buffer), 4), id);
    EXPECT_STREQ(buffer, "wat");
    EXPECT_EQ(buffer[4], 'x');
    EXPECT_EQ(send3(id, getsym("print_name"), 0, 4), 0);
}

TEST(WorldRandom, FirstValuesFromStartUp) {
    random_seed = 0;
    // A range of 0 answers 0 without drawing, so the seed does not move and the next value is
    // still the first of the sequence.
    EXPECT_EQ(random_int(0), 0);
    EXPECT_EQ(random_seed, 0u);
    // The value fits the new seed with its low 8 bits dropped, taken modulo the range: 1013904223
    // >> 8 is 3960563, which gives 63 for 100 and 563 for 1000. The low 7 bits of the same number
    // are 115, the draw that random_percent refuses below; the next, 1196435762 >> 8 = 4673577,
    // gives 41.
    EXPECT_EQ(random_int(100), 63);
    random_seed = 0;
    EXPECT_EQ(random_percent(), 41);  // 115 drawn first and refused
    EXPECT_EQ(random_seed, 1196435762u);

    random_seed = 0;
    // The seeds are checked beside the values because a changed generator could still hit a small
    // value by chance. Each call must advance the seed by exactly one step.
    const uint32_t seeds[] = {1013904223u, 1196435762u, 3519870697u, 2868466484u,
                              1649599747u, 2670642822u, 1476291629u, 2748932008u};
    const int32_t thousands[] = {563, 577, 494, 947, 749, 198, 764, 15};
    for (size_t i = 0; i < std::size(seeds); ++i) {
        EXPECT_EQ(random_int(1000), thousands[i]) << i;
        EXPECT_EQ(random_seed, seeds[i]) << i;
    }
}

class WorldGeometry : public WorldPasses {
protected:
    // Creates the object without attaching it, so a test that needs it in a pass attaches it
    // itself.
    int32_t placed(ClassRecord* object_class, int32_t x, int32_t y, int32_t z, int32_t radius = 0) {
        const int32_t id = new_object(object_class);
        world_data(id)->base.x = x;
        world_data(id)->base.y = y;
        world_data(id)->base.z = z;
        world_data(id)->radius = radius;
        return id;
    }
};

TEST_F(WorldGeometry, DeltaDistance) {
    const int32_t a = placed(class_world, 100, 200, 300);
    const int32_t b = placed(class_world, 100 + 3000, 200 + 4000, 300 + 12000);
    Vector delta{};
    // The distance is an estimate without a square root: the longest axis plus a quarter of each
    // of the other two. Here that is 13750, where the true length is 13000. The delta runs from
    // the first object to the second.
    EXPECT_EQ(object_delta_distance(a, b, &delta), 12000 + 750 + 1000);
    EXPECT_EQ(delta, (Vector{3000, 4000, 12000}));
    // Opposite ends of the world saturate rather than wrap.
    const int32_t far = placed(class_world, INT32_MIN, 0, 0);
    const int32_t near = placed(class_world, INT32_MAX, 0, 0);
    EXPECT_EQ(object_delta_distance(far, near, &delta), INT32_MAX);
    // The true difference is 4294967295, which does not fit in 32 bits; wrapped, it would come out
    // as -1.
    EXPECT_EQ(delta.x, INT32_MAX);
}

TEST_F(WorldGeometry, NearestObjectToRay) {
    // Looking along +z from the origin object.
    const int32_t origin = placed(class_world, 0, 0, 0);
    // Nearest means nearest to the line, not to the origin. This object lies 3000 off the line and
    // loses to the next one, although that is twice as far along it.
    const int32_t off_line = placed(class_world, 3000, 0, 20000);
    const int32_t close = placed(class_world, 1000, 0, 40000, 200);
    const int32_t behind = placed(class_world, 0, 500, -10000);
    // Lies exactly on the line and would win at distance 0, but it is beyond the limit of 100000
    // along it.
    const int32_t too_far = placed(class_world, 0, 0, 900000);
    List* candidates = list_new();
    for (int32_t id : {origin, off_line, close, behind, too_far}) list_append(id, candidates);

    int32_t distance = 0;
    Vector point{};
    EXPECT_EQ(nearest_object_to_ray(origin, 0, &identity_matrix, candidates, 100000, 5000, &distance, &point),
              behind);  // the line runs behind the origin too
    EXPECT_EQ(distance, 500);
    // The point returned is the spot on the line beside the object, not the object's own position,
    // which has y at 500.
    EXPECT_EQ(point, (Vector{0, 0, -10000}));
    // The second argument is an object to leave out. Without the one behind, the candidates are
    // 800 and 3000 from the line.
    EXPECT_EQ(nearest_object_to_ray(origin, behind, &identity_matrix, candidates, 100000, 5000, &distance, &point),
              close);
    EXPECT_EQ(distance, 800);  // 1000 from the line less its radius
    // The tighter limit of 500 rules out the remaining candidates. Finding nothing answers 0 and
    // sets the distance to its largest value, so a caller comparing distances does not take it for
    // a hit.
    EXPECT_EQ(nearest_object_to_ray(origin, behind, &identity_matrix, candidates, 100000, 500, &distance, &point), 0);
    EXPECT_EQ(distance, INT32_MAX);
    list_free(candidates);
}

// A one-level shape made in the test: a square of side 200 at height 0..300.
struct SquareShape {
    Vector points[4] = {{-100, 0, -50}, {100, 0, -50}, {100, 300, 50}, {-100, 300, 50}};
    int32_t indices[4] = {0, 1, 2, 3};
    ShapePolygon polygon{};
    // The table, the polygon, the geometry and the level point at members of this same struct. A
    // copy would still point into the first one, so pass it by reference and keep it alive while
    // an object or view element uses it.
    ShapePolygon* table[1] = {&polygon};
    ViewShape geometry{};
    ShapeLOD lod{};

    explicit SquareShape(int32_t shift) {
        polygon.colour = &system_palette.entries[10];
        polygon.point_count = 4;
        polygon.point_indices = indices;
        polygon.normal = {0, 0, 4096};
        geometry.point_count = 4;
        geometry.points = points;
        geometry.polygon_count = 1;
        geometry.polygons = table;
        // The bounds are written out by hand and must follow the points if those change. The
        // radius below is also fixed by hand, a little over the 320 or so to the farthest corner.
        geometry.bounds_min = {-100, 0, -50};
        geometry.bounds_max = {100, 300, 50};
        geometry.shift = shift;
        geometry.radius = 330;
        std::strcpy(lod.name, "square.FSD");
        lod.geometry = &geometry;
        lod.range = 100000;
    }
};

TEST_F(WorldGeometry, ExtentsFromTheShape) {
    SquareShape square(2);
    const int32_t id = placed(class_world, 0, 0, 0);
    world_data(id)->shape = &square.lod;
    set_object_extents(id);
    // Shape sizes are scaled up by the shift, here by 4: the radius 330 becomes 1320, the middle
    // height 150 becomes 600 and the half width 100 becomes 400.
    EXPECT_EQ(world_data(id)->radius, 330 << 2);
    EXPECT_EQ(world_data(id)->height_offset, 150 << 2);
    EXPECT_EQ(world_data(id)->half_width, 100 << 2);
    world_data(id)->shape = nullptr;
    set_object_extents(id);
    EXPECT_EQ(world_data(id)->radius, 0);
}

TEST_F(WorldGeometry, DrawMakesTheInstanceAndTheFlushRemovesIt) {
    init_system_palette();
    clear_view();
    init_view();
    view_state.viewer_position = {0, 0, 0};
    SquareShape square(0);
    const int32_t id = placed(class_mobile, 0, 0, 5000);
    world_data(id)->shape = &square.lod;
    world_data(id)->render_flags = 0x5;
    attach_object(id);
    draw_world_objects();
    ViewElement* element = world_data(id)->instance;
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->owner, id);
    EXPECT_EQ(element->flags & 0xFFu, 0x5u);
    EXPECT_EQ(element->source, &square.lod);
    draw_world_objects();  // same level: the same element
    // Drawing again must reuse the element; making a new one each frame would use up the pool.
    EXPECT_EQ(world_data(id)->instance, element);

    const int32_t elements_before = view_pool_counts().elements.free;
    kill_object(id);
    flush_world_lists();
    // Deleting the object also gives its one view element back. The count was taken after drawing,
    // so it goes up by exactly one.
    EXPECT_EQ(view_pool_counts().elements.free, elements_before + 1);
    clear_view();
}

TEST_F(WorldGeometry, DeletingOutsideTheKillListLeavesNoTrace) {
    init_system_palette();
    clear_view();
    init_view();
    view_state.viewer_position = {0, 0, 0};
    SquareShape square(0);
    new_object(class_world);  // the mark lies above the highest id given out
    mark_object_ids();
    const int32_t drawn = placed(class_world, 0, 0, 5000);
    world_data(drawn)->shape = &square.lod;
    attach_object(drawn);
    const int32_t dying = attached_probe();
    kill_object(dying);
    draw_world_objects();
    ASSERT_NE(world_data(drawn)->instance, nullptr);
    const int32_t elements_free = view_pool_counts().elements.free;

    delete_objects_above_mark();
    // Only the object with a shape had an element, as the probe's own draw handler makes none, so
    // one comes back.
    EXPECT_EQ(view_pool_counts().elements.free, elements_free + 1);
    EXPECT_TRUE(ids_of(world_list()).empty());
    EXPECT_TRUE(ids_of(update_list()).empty());
    EXPECT_TRUE(ids_of(kill_list()).empty());
    // The ids are given out again; a later flush must not reach the new objects.
    const int32_t reused = new_object(probe);
    EXPECT_TRUE(reused == drawn || reused == dying);
    flush_world_lists();
    EXPECT_NE(object_record(reused), nullptr);
    // The new object was never attached, so this pass should find an empty world. It would stumble
    // here over any entry left by the deleted objects.
    draw_world_objects();
    clear_view();
}

TEST_F(WorldGeometry, StateTextsRoundTrip) {
    test_files::TempDir dir("world_state");
    FilePath* path = test_files::set_up_file_path(dir.path(), "");
    ASSERT_NE(path, nullptr);
    const int32_t id = placed(class_mobile, 1024, -2048, 77);
    base_data(id)->symbolic_name = getsym("tank7");
    // The attached flag is set by hand while the object is on no list, so the saved text claims
    // something that is not so. A load that believed the flag would not attach the copy.
    base_data(id)->flags |= OBJ_ATTACHED | 0x1000;
    matrix_set_angles(&world_data(id)->matrix, Angles{0, 0x2000, 0});
    world_data(id)->saved_word = 99;
    // The words run -30, -19 and so on, all different, so a swapped word or a lost sign shows up
    // in the comparison.
    for (int i = 0; i < MOBILE_WORDS; ++i) mobile_data(id)->words[i] = i * 11 - 30;

    FileHandle* out = sfopen(path, "state.txt", "w");
    ASSERT_EQ(send2(id, getsym("save_state"), reinterpret_cast<intptr_t>(out)), id);
    // Closed before the text is read back, so that all of it has reached the file.
    sfclose(out);
    const std::string text = test_files::read_file(dir.path() / "state.txt");
    EXPECT_EQ(text.rfind("Mobile tank7\r\n1024 -2048 77\r\n", 0), 0u) << text;

    const int32_t copy = new_object(class_mobile);
    FileHandle* in = sfopen(path, "state.txt", "rb");
    char word[32];
    sfread_token(in, word, sizeof word);  // the class name, as a reader takes it
    ASSERT_EQ(send2(copy, getsym("load_state"), reinterpret_cast<intptr_t>(in)), copy);
    sfclose(in);
    EXPECT_EQ(world_data(copy)->matrix.m, world_data(id)->matrix.m);
    EXPECT_EQ(world_data(copy)->saved_word, 99);
    EXPECT_EQ(std::vector<int32_t>(mobile_data(copy)->words, mobile_data(copy)->words + MOBILE_WORDS),
              std::vector<int32_t>(mobile_data(id)->words, mobile_data(id)->words + MOBILE_WORDS));
    // Loading also binds the saved name to the new object: the symbol now leads to the copy.
    EXPECT_EQ(getsym("tank7")->value.payload, copy);
    // Attached again by the load, not by the flag it read; the class's own bits stay.
    EXPECT_TRUE(list_contains(copy, world_list()));
    EXPECT_NE(base_data(copy)->flags & 0x1000, 0u);
    fileio_tidyup();
}

TEST_F(WorldGeometry, StateWithAnOverLongShapeNameIsRefused) {
    test_files::TempDir dir("world_state_long");
    FilePath* path = test_files::set_up_file_path(dir.path(), "");
    ASSERT_NE(path, nullptr);
    test_files::write_file(dir.path() / "state.txt",
                           "World x\n0 0 0\n0\n4096 0 0 0 4096 0 0 0 4096\n0\n0\n0\n"
                           "\"a_shape_name_of_more_than_31_chars.fsd\"\n");
    const int32_t id = new_object(class_world);
    FileHandle* in = sfopen(path, "state.txt", "rb");
    char word[32];
    sfread_token(in, word, sizeof word);
    // The name has 38 characters. A refused load answers 0 instead of the object's id and stops
    // before attaching, so the object does not enter the world half loaded.
    EXPECT_EQ(send2(id, getsym("load_state"), reinterpret_cast<intptr_t>(in)), 0);
    sfclose(in);
    EXPECT_FALSE(list_contains(id, world_list()));
    fileio_tidyup();
}

}  // namespace
