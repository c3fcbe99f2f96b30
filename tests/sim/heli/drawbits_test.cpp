// The parts widget: setters and their index checks, poses and spin, detail
// levels, draw orders, smooth shading, drawing through the custom element,
// and the saved parts and changes.
#include "sim/heli/drawbits.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "sim/heli/drawbits_fixture.h"

namespace {

using namespace drawbits_test;

// Adds one helper to the shared fixture; the tests send messages to an object by id and then read
// its part records, the recorded polygons or the saved text.
class Drawbits : public DrawbitsFixture {
protected:
    // Two parts set with every field.
    void set_up_parts(int32_t id) {
        const int32_t offset[3] = {10, -20, 30};
        const int32_t rot[3] = {100, 200, -300};
        // Part 0 gets a shape and nothing else, so its other fields stay zero and the saved text
        // can be checked from its very first line.
        send(id, "drawbits_set_shape", 0, ptr(get_shape("square.fsd")));
        send(id, "drawbits_set_shape", 5, ptr(get_shape("other.fsd")));
        send(id, "drawbits_set_offset", 5, ptr(offset));
        send(id, "drawbits_set_rot", 5, ptr(rot));
        // The spin axes are kept as a bit mask; the Z bit shows up as 4 in the saved text.
        send(id, "drawbits_auto_rot", 5, DRAWBITS_SPIN_Z);
        send(id, "drawbits_set_smoothable", 5, 1);
    }
};

// Valid indices are 0 to 32. The bad ones lie just past either end and far out, and each must
// answer 0 and leave the record untouched.
TEST_F(Drawbits, SettersIgnorePartsOutsideTheTable) {
    const int32_t id = make_parts();
    ShapeLOD* square = get_shape("square.fsd");
    const int32_t three[3] = {1, 2, 3};
    struct Setter {
        const char* message;
        intptr_t value;
    };
    // The order matters: the shape is set on part 32 first, so that drawbits_get_shape has
    // something other than 0 to answer.
    const Setter setters[] = {{"drawbits_set_shape", ptr(square)}, {"drawbits_get_shape", 0},
                              {"drawbits_auto_rot", DRAWBITS_SPIN_Y}, {"drawbits_set_offset", ptr(three)},
                              {"drawbits_set_rot", ptr(three)},   {"drawbits_set_smoothable", 1},
                              {"drawbits_set_reflective", 1}};
    for (const Setter& s : setters) {
        for (intptr_t index : {intptr_t{-1}, intptr_t{-33}, intptr_t{33}, intptr_t{1000}}) {
            // The whole record around the parts stays as it was: nothing is
            // written before the first part or after the last.
            const PartsRecord before = *static_cast<PartsRecord*>(object_data(id));
            EXPECT_EQ(send(id, s.message, index, s.value), 0) << s.message << " " << index;
            // Comparing the bytes of the whole record also catches a stray write to a neighbouring
            // field, which checks of single parts would miss.
            EXPECT_EQ(std::memcmp(&before, object_data(id), sizeof before), 0) << s.message << " " << index;
        }
        EXPECT_NE(send(id, s.message, 32, s.value), 0) << s.message;
        // This holds for drawbits_get_shape too: asking for the shape marks the part and the
        // widget as changed.
        EXPECT_EQ(bits(id).parts[32].changed, 1) << s.message;
        EXPECT_EQ(bits(id).changed, 1) << s.message;
        // Both flags are cleared so that the next message has to raise them itself.
        bits(id).parts[32].changed = bits(id).changed = 0;
    }
    EXPECT_EQ(bits(id).parts[32].shape, square);
    // The answer 1 means that the index was accepted, not that something changed; the flag below
    // stays 0.
    EXPECT_EQ(send(id, "drawbits_set_shape", 32, ptr(square)), 1);  // the same shape: unchanged
    EXPECT_EQ(bits(id).parts[32].changed, 0);
}

TEST_F(Drawbits, SpinningAxesKeepTheirAnglesAgainstSetRot) {
    const int32_t id = make_parts();
    // Only the low 16 bits count, read as signed: 0x1FFFF becomes 0xFFFF, which is -1, and 0xC000
    // is 49152 - 65536 = -16384.
    const int32_t angles[3] = {100, 0x1FFFF, 0xC000};
    ASSERT_EQ(send(id, "drawbits_set_rot", 4, ptr(angles)), 1);
    EXPECT_EQ(bits(id).parts[4].rotation[0], 100);
    EXPECT_EQ(bits(id).parts[4].rotation[1], -1);       // 16 bits, sign-extended
    EXPECT_EQ(bits(id).parts[4].rotation[2], -0x4000);
    // With X and Z spinning, Y is the one axis that drawbits_set_rot may still write.
    send(id, "drawbits_auto_rot", 4, DRAWBITS_SPIN_X | DRAWBITS_SPIN_Z);
    const int32_t others[3] = {7, 8, 9};
    send(id, "drawbits_set_rot", 4, ptr(others));
    EXPECT_EQ(bits(id).parts[4].rotation[0], 100);
    EXPECT_EQ(bits(id).parts[4].rotation[1], 8);
    EXPECT_EQ(bits(id).parts[4].rotation[2], -0x4000);
    send(id, "drawbits_set_rot", 4, 0);  // none: the free axis to zero
    EXPECT_EQ(bits(id).parts[4].rotation[1], 0);
    EXPECT_EQ(bits(id).parts[4].rotation[0], 100);
}

TEST_F(Drawbits, SpinSpeedDependsOnTheIdAndTurnsAboutOnceASecond) {
    // The low four bits of the id choose the speed: 16 gives 180, 17 gives 181, 31 gives 195 and
    // 100 gives 184.
    for (int32_t id : {16, 17, 31, 100}) {
        const int32_t factor = (id & 15) + 180;
        EXPECT_GE(factor, 180);
        EXPECT_LE(factor, 195);
        // The product is taken before the shift: for id 16, 180 * 20 * 182 = 655200, and shifted
        // right by 9 that is 1279.
        EXPECT_EQ(drawbits_spin_step(id, 20), factor * 20 * 182 >> 9) << id;
        // A full turn is 65536. Over 1000 ms the slowest factor gives 63984 and the fastest 69316,
        // both inside the bounds below.
        const int32_t turn = drawbits_spin_step(id, 1000);
        EXPECT_GT(turn, 0xF000) << id;
        EXPECT_LT(turn, 0x11000) << id;
    }
    // A spinning part turns by the step at every drawing of the view.
    const int32_t id = make_parts();
    send(id, "drawbits_set_shape", 1, ptr(get_shape("square.fsd")));
    send(id, "drawbits_auto_rot", 1, DRAWBITS_SPIN_Y);
    frame(id);
    frame(id);
    // The sum of two 20 ms steps is wrapped to a signed 16-bit angle, the form in which rotations
    // are kept.
    const int32_t expected = static_cast<int16_t>(static_cast<uint16_t>(2 * drawbits_spin_step(id, 20)));
    EXPECT_EQ(bits(id).parts[1].rotation[1], expected);
    EXPECT_EQ(bits(id).parts[1].rotation[0], 0);
    // The element points at the matrix inside the part record, so a new angle reaches it without a
    // copy, and the record must outlive the element.
    EXPECT_EQ(bits(id).parts[1].element->matrix, &bits(id).parts[1].matrix);
}

TEST_F(Drawbits, DrawOrderListsEndAtAnIndexOutsideTheTableOrAfter33Entries) {
    struct Case {
        std::vector<int32_t> list;
        std::vector<int32_t> drawn;
    };
    // Forty valid entries without an end mark: only the limit of 33 stops the walk, which also
    // keeps it inside the output array. Repeated indices are allowed.
    std::vector<int32_t> long_list(40, 5);
    const Case cases[] = {
        {{3, 5, -1, 7}, {3, 5}},
        {{3, 33, 4}, {3}},
        {{32, 0, 100}, {32, 0}},
        {{-2}, {}},
        {long_list, std::vector<int32_t>(33, 5)},
    };
    DrawbitsData d{};
    for (const Case& c : cases) {
        // The order is a borrowed pointer into the case's vector, which has to stay alive during
        // the call.
        d.order = c.list.data();
        int32_t out[DRAWBITS_PARTS];
        const int n = drawbits_order(d, out);
        EXPECT_EQ(std::vector<int32_t>(out, out + n), c.drawn);
    }
    // Without a list, all 33 parts come out in index order.
    d.order = nullptr;
    int32_t out[DRAWBITS_PARTS];
    ASSERT_EQ(drawbits_order(d, out), DRAWBITS_PARTS);
    for (int32_t i = 0; i < DRAWBITS_PARTS; ++i) EXPECT_EQ(out[i], i);

    // Parts left out of the list are not drawn.
    const int32_t id = make_parts();
    for (int32_t part : {2, 6}) send(id, "drawbits_set_shape", part, ptr(get_shape("square.fsd")));
    frame(id);
    EXPECT_EQ(polygons(), 2);  // one face of each square faces the eye
    // The -1 ends the list after part 6, so part 2 keeps its shape but is not drawn.
    const int32_t only_six[] = {6, -1};
    send(id, "drawbits_set_order", ptr(only_six));
    frame(id);
    EXPECT_EQ(polygons(), 1);
}

TEST_F(Drawbits, PartsAreDrawnOnceThroughTheObjectsElement) {
    const int32_t id = make_parts();
    const int32_t up[3] = {0, 3000, 0};
    send(id, "drawbits_set_shape", 0, ptr(get_shape("square.fsd")));
    send(id, "drawbits_set_shape", 1, ptr(get_shape("square.fsd")));
    send(id, "drawbits_set_offset", 1, ptr(up));
    frame(id);
    EXPECT_EQ(polygons(), 2);
    // A reference into the live record, so the checks after later frames see the current instance
    // and position.
    const WorldData& w = static_cast<PartsRecord*>(object_data(id))->world;
    ASSERT_NE(w.instance, nullptr);
    EXPECT_EQ(w.instance->kind, E_CUSTOM);
    EXPECT_EQ(w.instance->owner, id);
    const DrawbitsPart& still = bits(id).parts[0];
    const DrawbitsPart& raised = bits(id).parts[1];
    ASSERT_NE(still.element, nullptr);
    EXPECT_EQ(still.element->bucket, 0);  // drawn by the object's element only
    // A part without an offset sits at the object's own position, 20 m ahead at 1024 units a
    // metre; the raised part adds its 3000 to y.
    EXPECT_EQ(still.element->position, (Vector{0, 0, 20480}));
    EXPECT_EQ(raised.element->position, (Vector{0, 3000, 20480}));
    // Parts without a shape get no element at all.
    for (int32_t part = 2; part < DRAWBITS_PARTS; ++part) EXPECT_EQ(bits(id).parts[part].element, nullptr);

    // The object moves: its element and parts follow.
    base_data(id)->x = 1000;
    // Positions are brought up to date by drawing, so the move shows only after a frame.
    frame(id);
    EXPECT_EQ(w.instance->position.x, 1000);
    EXPECT_EQ(raised.element->position, (Vector{1000, 3000, 20480}));
    // A part that loses its shape loses its instance.
    send(id, "drawbits_set_shape", 1, 0);
    frame(id);
    EXPECT_EQ(bits(id).parts[1].element, nullptr);
    EXPECT_EQ(polygons(), 1);
}

TEST_F(Drawbits, DetailLevelFollowsDistanceAndZoomClass) {
    const int32_t id = make_parts(0, 0, 80 * 1024);  // 80 m: beyond the 50 m level
    ShapeLOD* lod = get_shape("lod.fsd");
    ASSERT_NE(lod->next, nullptr);
    send(id, "drawbits_set_shape", 0, ptr(lod));
    frame(id);
    ViewElement* far = bits(id).parts[0].element;
    ASSERT_NE(far, nullptr);
    // The head of the level list is the far shape, and next leads to the nearer, finer one.
    EXPECT_EQ(far->source, lod);
    frame(id);
    EXPECT_EQ(bits(id).parts[0].element, far);  // the same level keeps its instance
    // Halving takes the 80 m to 40 m, inside the 50 m level, so the instance must be swapped for
    // one of the next shape.
    set_view_zoom(4.0f);  // zoom class 2: distances halved
    frame(id);
    EXPECT_EQ(bits(id).parts[0].element->source, lod->next);
    // The replacement must also stay out of the buckets, or it would be drawn a second time beside
    // the object's element.
    EXPECT_EQ(bits(id).parts[0].element->bucket, 0);
    set_view_zoom(1.0f);
    base_data(id)->z = 2000 * 1024;  // out of the shape's reach
    frame(id);
    EXPECT_EQ(bits(id).parts[0].element, nullptr);
}

TEST_F(Drawbits, SmoothNormalsAreComputedOnlyForANewInstance) {
    const int32_t id = make_parts();
    // Smoothing needs both this flag on the object and the part's own smoothable setting; part 1
    // lacks the latter.
    static_cast<PartsRecord*>(object_data(id))->world.render_flags = ELEMENT_SMOOTH;
    send(id, "drawbits_set_shape", 0, ptr(get_shape("tent.fsd")));
    send(id, "drawbits_set_smoothable", 0, 1);
    send(id, "drawbits_set_shape", 1, ptr(get_shape("other.fsd")));
    send(id, "drawbits_set_reflective", 1, 1);
    frame(id);
    ViewElement* smooth = bits(id).parts[0].element;
    ViewElement* flat = bits(id).parts[1].element;
    ASSERT_NE(smooth, nullptr);
    ASSERT_NE(flat, nullptr);
    EXPECT_NE(smooth->flags & ELEMENT_SMOOTH, 0u);
    EXPECT_EQ(flat->flags & ELEMENT_SMOOTH, 0u);  // the object is smooth, the part not
    EXPECT_EQ(flat->flags & 0xC0u, 0xC0u);        // reflective
    ViewPoint* point = smooth->instance->polygons->points[0];
    EXPECT_NE(point->normal, (Vector{0, 0, 0}));
    // A planted normal that no calculation would give: if it survives the next frame, the normals
    // were not computed again.
    point->normal = {1, 2, 3};
    frame(id);
    EXPECT_EQ(point->normal, (Vector{1, 2, 3}));  // same instance: left alone
    // A different shape forces a new instance, whose normals must be computed afresh.
    send(id, "drawbits_set_shape", 0, ptr(get_shape("tent2.fsd")));
    frame(id);
    ViewPoint* fresh = bits(id).parts[0].element->instance->polygons->points[0];
    EXPECT_NE(fresh->normal, (Vector{1, 2, 3}));
    EXPECT_NE(fresh->normal, (Vector{0, 0, 0}));
}

TEST_F(Drawbits, ClipPlaneCutsThePartsWhileSet) {
    const int32_t id = make_parts();
    send(id, "drawbits_set_shape", 0, ptr(get_shape("square.fsd")));
    // The plane is a normal with 4096 as one, then a distance; points where y - 5000 is negative
    // are cut away, which here is the whole square.
    const int32_t above_all[4] = {0, 4096, 0, -5000};  // keeps y >= 5000
    send(id, "set_clipplane", 1, ptr(above_all));
    frame(id);
    EXPECT_EQ(polygons(), 0);
    const int32_t middle[4] = {0, 4096, 0, 0};
    send(id, "set_clipplane", 1, ptr(middle));
    frame(id);
    ASSERT_EQ(polygons(), 1);
    const auto cut = recording_driver::of(recording_driver::Call::POLYGON);
    // Screen y grows downwards, so the kept upper half lies at or above the centre line; the 2
    // allows for rounding.
    for (const DriverVertex& v : cut[0].vertices) EXPECT_LE(v.y, test_graphics::VIEW_CENTRE_QY + 2);
    send(id, "set_clipplane", 0, 0);
    frame(id);
    ASSERT_EQ(polygons(), 1);
    const auto whole = recording_driver::of(recording_driver::Call::POLYGON);
    int below = 0;
    for (const DriverVertex& v : whole[0].vertices) below += v.y > test_graphics::VIEW_CENTRE_QY + 2;
    // Two corners below the centre show that the full square is back once the plane is cleared.
    EXPECT_EQ(below, 2);
}

// ---- saved parts

void expect_same_parts(const DrawbitsData& a, const DrawbitsData& b) {
    // Only the fields that are saved are compared. Elements, matrices and changed flags belong to
    // the running object and may differ.
    for (int32_t i = 0; i < DRAWBITS_PARTS; ++i) {
        const DrawbitsPart &x = a.parts[i], &y = b.parts[i];
        // Pointers can be compared because loading by name must find the very shape that the
        // source uses.
        EXPECT_EQ(x.shape, y.shape) << i;
        EXPECT_EQ(std::memcmp(x.offset, y.offset, sizeof x.offset), 0) << i;
        EXPECT_EQ(std::memcmp(x.rotation, y.rotation, sizeof x.rotation), 0) << i;
        EXPECT_EQ(x.spin, y.spin) << i;
        EXPECT_EQ(x.smoothable, y.smoothable) << i;
    }
}

TEST_F(Drawbits, SaveAndChangesRoundTrip) {
    const int32_t source = make_parts();
    set_up_parts(source);
    const int32_t order[] = {5, 0, -1};
    send(source, "drawbits_set_order", ptr(order));

    FileHandle* out = open("full.txt", "w");
    EXPECT_EQ(send2(source, getsym("drawbits_save"), ptr(out)), source);
    sfclose(out);
    // Saving also drops the draw order and clears the changed flags, so later change files start
    // from this save.
    EXPECT_EQ(bits(source).order, nullptr);
    for (const DrawbitsPart& part : bits(source).parts) EXPECT_EQ(part.changed, 0);
    const std::string full = saved("full.txt");
    // Searching backwards from position 0 makes this a test of the prefix: part 0, then the empty
    // part 1 with "" for its name.
    EXPECT_EQ(full.rfind("\"square.fsd\"\n0 0 0\n0 0 0\n0\n0\n\"\"\n0 0 0\n", 0), 0u) << full;
    // The fields of a part are written as shape, offset, rotation, spin and smoothable.
    EXPECT_NE(full.find("\"other.fsd\"\n10 -20 30\n100 200 -300\n4\n1\n"), std::string::npos) << full;

    const int32_t copy = make_parts();
    FileHandle* in = open("full.txt", "r");
    EXPECT_EQ(send2(copy, getsym("drawbits_load"), ptr(in)), copy);
    sfclose(in);
    expect_same_parts(bits(source), bits(copy));

    // After a full save the changes are none at all.
    out = open("none.txt", "w");
    EXPECT_EQ(send2(source, getsym("drawbits_save_changes"), ptr(out)), 0);
    sfclose(out);
    EXPECT_EQ(saved("none.txt"), "0\n");

    // One change goes over on its own, and only once.
    const int32_t moved[3] = {1, 2, 3};
    // Two setters on the same part still make one record, written as the count, the index and then
    // all of the part's fields.
    send(source, "drawbits_set_offset", 7, ptr(moved));
    send(source, "drawbits_set_shape", 7, ptr(get_shape("square.fsd")));
    out = open("one.txt", "w");
    EXPECT_EQ(send2(source, getsym("drawbits_save_changes"), ptr(out)), 1);
    sfclose(out);
    EXPECT_EQ(saved("one.txt"), "1\n7\n\"square.fsd\"\n1 2 3\n0 0 0\n0\n0\n");
    in = open("one.txt", "r");
    EXPECT_EQ(send2(copy, getsym("drawbits_load_changes"), ptr(in)), 0);
    sfclose(in);
    expect_same_parts(bits(source), bits(copy));
    out = open("again.txt", "w");
    // Writing the changes cleared their flags, so a second save at once has nothing to write.
    EXPECT_EQ(send2(source, getsym("drawbits_save_changes"), ptr(out)), 0);
    sfclose(out);
    EXPECT_EQ(saved("again.txt"), "0\n");
}

TEST_F(Drawbits, LoadingAPartByNameReplacesItsInstance) {
    const int32_t id = make_parts();
    send(id, "drawbits_set_shape", 3, ptr(get_shape("square.fsd")));
    // A frame has to be drawn first, or there would be no instance for the load to replace.
    frame(id);
    ASSERT_NE(bits(id).parts[3].element, nullptr);
    write_save("swap.txt", "2\n3\n\"other.fsd\"\n0 0 0\n0 0 0\n0\n0\n4\n\"\"\n0 0 0\n0 0 0\n0\n0\n");
    FileHandle* in = open("swap.txt", "r");
    send2(id, getsym("drawbits_load_changes"), ptr(in));
    sfclose(in);
    EXPECT_EQ(bits(id).parts[3].shape, get_shape("other.fsd"));
    // No frame runs between the load and this check, so the load itself must have let go of the
    // old instance.
    EXPECT_EQ(bits(id).parts[3].element, nullptr);
    EXPECT_EQ(bits(id).parts[4].shape, nullptr);
}

TEST_F(Drawbits, MalformedChangesAreFatalNamingTheHandler) {
    // A well-formed part body, so that the cases using it fail on the count or the index alone.
    const char* const part = "\"\"\n0 0 0\n0 0 0\n0\n0\n";
    struct Case {
        std::string text;
        const char* message;
    };
    // The messages are patterns. They cover counts outside 0 to 33, indices outside 0 to 32, an
    // index missing at the end of the file, an offset of two numbers and a name without quotes.
    const Case cases[] = {
        {"34\n", "drawbits_load_changes: 34 changed parts"},
        {"-1\n", "drawbits_load_changes: -1 changed parts"},
        {"", "drawbits_load_changes: the count"},
        {"1\n33\n" + std::string(part), "drawbits_load_changes: changed part 0 .* no index"},
        {"1\n-1\n" + std::string(part), "drawbits_load_changes: changed part 0 .* no index"},
        {"2\n1\n" + std::string(part), "drawbits_load_changes: changed part 1 .* no index"},
        {"1\n1\n\"\"\n0 0\n", "drawbits_load_changes: part 1 .* cannot be read"},
        {"1\n1\nsquare.fsd\n0 0 0\n0 0 0\n0\n0\n", "drawbits_load_changes: part 1 .* cannot be read"},
    };
    const int32_t id = make_parts();
    for (const Case& c : cases) {
        write_save("bad.txt", c.text);
        // The load runs in a child process, so one object serves every case. If the load returned,
        // the exit with 0 would leave the expected message unprinted and the check would fail.
        EXPECT_EXIT(
            {
                FileHandle* in = open("bad.txt", "r");
                send2(id, getsym("drawbits_load_changes"), ptr(in));
                std::exit(0);
            },
            fatal_exit, c.message)
            << c.text;
    }
    // A full load needs all 33 parts; with two in the file, reading stops at index 2, and the
    // message must name drawbits_load, not the handler for changes.
    write_save("short.txt", std::string(part) + part);
    EXPECT_EXIT(
        {
            FileHandle* in = open("short.txt", "r");
            send2(id, getsym("drawbits_load"), ptr(in));
            std::exit(0);
        },
        fatal_exit, "drawbits_load: part 2 .* cannot be read");
}

}  // namespace
