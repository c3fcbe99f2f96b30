// The cameras a world file may make: Track riding at its offset with its
// clearance and turned copy of the followed matrix, TrackB's aim, Rotate's
// dead zone, automatic aim and dead reckoning, the look they take as viewer
// and their saved state.
#include <cmath>

#include "dunmoss/files/tokens.h"
#include "sim/heli/track.h"
#include "sim/terrain/terrain.h"
#include "terrain_fixture.h"
#include "vortak_fixture.h"

namespace {

using namespace vortak_test;

// This is sample 100 plus 40000 units, a little over a third of the way to sample 101. The ridge
// test relies on it when it raises sample 102.
constexpr int32_t HERE = 100 * 102400 + 40000;  // well inside the terrain window

// Makes the camera classes anew for each test, with one helicopter, player_, 50 m up at HERE.
// Tests create a camera that follows an object, move that object by writing its position, send
// update and read back the camera's position, matrix or angles. No terrain is laid here, so a test
// that depends on the ground lays its own.
class TrackTest : public VortakFixture {
protected:
    void SetUp() override {
        VortakFixture::SetUp();
        ASSERT_EQ(init_track_class(), 1);
        ASSERT_EQ(init_rotate_class(), 1);
        player_ = make_vortak("Vortak1", ":Type VORTAK 2", HERE, HERE);
        base_data(player_)->y = 50 * 1024;
    }
    void TearDown() override {
        // The classes are handed over for retirement before the globals that point to them are
        // cleared; the other way round the list would receive nulls.
        for (ClassRecord* c : {class_track, class_trackb, class_rotate}) retired().push_back(c);
        class_track = class_trackb = class_rotate = nullptr;
        set_viewer_object(0);
        reset_terrain_window();
        VortakFixture::TearDown();
    }
    int32_t camera(ClassRecord* c, int32_t followed) {
        const int32_t id = new_object(c);
        // Used for Rotate cameras too, whose data holds a TrackData as its track member.
        track_data(id)->followed = followed;
        return id;
    }
    static Vector at(int32_t id) { return {base_data(id)->x, base_data(id)->y, base_data(id)->z}; }
    static void place(int32_t id, const Vector& p) { base_data(id)->x = p.x, base_data(id)->y = p.y, base_data(id)->z = p.z; }
    static const Matrix& matrix(int32_t id) { return world_data(id)->matrix; }
    // The cosine (x 4096) between the camera's forward axis and the way to the point.
    static int32_t facing(int32_t id, const Vector& point) {
        // Worked in doubles because the squares of these distances overflow 32 bits. A result of
        // 4096 is dead on, 5 degrees off gives about 4080 and 3 degrees off about 4090, which is
        // how the limits in the tests are to be read.
        const Vector from = at(id);
        const double d[3] = {double(point.x) - from.x, double(point.y) - from.y, double(point.z) - from.z};
        const double length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        const auto& m = matrix(id).m;
        return static_cast<int32_t>((m[6] * d[0] + m[7] * d[1] + m[8] * d[2]) / length);
    }
    void update(int32_t id, int frames = 1) {
        for (int i = 0; i < frames; ++i) send1(id, getsym("update"));
    }

    int32_t player_ = 0;
};

TEST_F(TrackTest, TrackRidesAtItsOffsetAboveTheGroundTurnedFromTheFollowedMatrix) {
    flat_terrain(40);
    const int32_t ground = 40 * 1024;
    Matrix& heli = world_data(player_)->matrix;
    // Points the helicopter's orientation at its own world matrix, so that the heading written
    // there is the one in force.
    world_data(player_)->orientation = &heli;
    heli = identity_matrix;
    matrix_rotate_y(&heli, 4000);
    const Matrix before = heli;
    const int32_t id = camera(class_track, player_);
    TrackData& t = *track_data(id);
    t.angles[1] = 1000;
    struct Case {
        int32_t heli_y, offset_y, camera_y;
    };
    const Case cases[] = {
        {ground + 20000, 3000, ground + 23000},
        {ground + 500, 0, ground + TRACK_CLEARANCE},   // lifted to 2 m above the terrain
        {ground - 9000, -1000, ground + TRACK_CLEARANCE},
    };
    // With no x or z offset the heading plays no part and the height stands alone. In the second
    // case 500 units above the ground is less than the clearance, so the camera is lifted; in the
    // third it would be underground.
    for (const Case& c : cases) {
        base_data(player_)->y = c.heli_y;
        t.offset[0] = 0, t.offset[1] = c.offset_y, t.offset[2] = 0;
        update(id);
        EXPECT_EQ(at(id), (Vector{HERE, c.camera_y, HERE})) << c.heli_y;
    }
    // Behind the helicopter along its own heading.
    base_data(player_)->y = ground + 20000;
    t.offset[0] = 0, t.offset[1] = 0, t.offset[2] = -10240;
    update(id);
    const double h = 4000 * 2 * M_PI / 65536;
    // The heading of 4000 is about 22 degrees, and a positive heading turns the forward axis
    // towards -x. Going back 10240 therefore moves the camera about +3831 in x and -9496 in z.
    EXPECT_NEAR(at(id).x, HERE + 10240 * std::sin(h), 8);
    EXPECT_NEAR(at(id).z, HERE - 10240 * std::cos(h), 8);
    // The camera's matrix: the helicopter's heading and its own 1000; the
    // helicopter's matrix untouched.
    Matrix expected = identity_matrix;
    // The headings add, 4000 + 1000. The tolerance of 3 allows for two fixed-point turns rounding
    // differently from one.
    matrix_rotate_y(&expected, 5000);
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(matrix(id).m[i], expected.m[i], 3) << i;
    EXPECT_EQ(heli, before);
    // Outside the terrain the ground counts as 0.
    reset_terrain_window();
    base_data(player_)->y = -50000;
    update(id);
    EXPECT_EQ(at(id).y, TRACK_CLEARANCE);
    // The followed object gone: none is followed, the camera stays.
    const Vector kept = at(id);
    // The lists are flushed so that the object is really gone before the camera looks for it. The
    // camera then clears its handle and keeps its last position.
    kill_object(player_);
    flush_world_lists();
    update(id);
    EXPECT_EQ(t.followed, 0);
    EXPECT_EQ(at(id), kept);
}

TEST_F(TrackTest, TrackBAimsFiveDegreesUnderTheObjectFromWhereItStands) {
    const int32_t id = camera(class_trackb, player_);
    place(id, {HERE, 50 * 1024, HERE});
    const Matrix before = world_data(player_)->matrix;
    struct Case {
        int32_t dx, dy, dz, pitch, heading;
    };
    // The 5 degrees are 910 units of 65536 to the turn. An object as far up as it is away lies at
    // 45 degrees, 8192, which leaves 7282. Heading 0 is +z and positive headings turn towards -x.
    const Case cases[] = {
        {0, 0, 102400, -910, 0},
        {-102400, 0, 0, -910, 16384},
        {102400, 0, 0, -910, -16384},
        {0, 102400, 102400, 8192 - 910, 0},
        {0, 0, -204800, -910, 32768},
    };
    for (const Case& c : cases) {
        place(player_, {HERE + c.dx, 50 * 1024 + c.dy, HERE + c.dz});
        update(id);
        const TrackData& t = *track_data(id);
        EXPECT_NEAR(t.aim[0], c.pitch, 2) << c.dx << " " << c.dz;
        // Headings are compared as 16-bit differences, so 32768 and -32768 count as the same
        // direction.
        EXPECT_EQ(static_cast<int16_t>(t.aim[1] - c.heading), 0) << c.dx << " " << c.dz;
        EXPECT_EQ(at(id), (Vector{HERE, 50 * 1024, HERE})) << "TrackB stays where it is";
    }
    // Its own angles turn the aim; the aim looks at the object, 5 degrees low.
    place(player_, {HERE + 300000, 50 * 1024, HERE + 400000});
    update(id);
    EXPECT_GT(facing(id, at(player_)), 4070);
    // A pitch of its own of 910 cancels the 5 degree drop, so the camera now points at the object
    // itself and passes a limit that the lowered aim, at about 4080, would miss.
    track_data(id)->angles[0] = 910;
    update(id);
    EXPECT_GT(facing(id, at(player_)), 4090);
    EXPECT_EQ(world_data(player_)->matrix, before);
    // Beyond the reach on one axis the last aim stays.
    const int32_t aim = track_data(id)->aim[1];
    // The z side is turned round as well, so a newly worked heading would differ plainly from the
    // one kept.
    place(player_, {HERE + TRACKB_REACH, 50 * 1024, HERE - 400000});
    update(id);
    EXPECT_EQ(track_data(id)->aim[1], aim);
}

TEST_F(TrackTest, RotateTurnsWithTheControlsOutsideTheirDeadZone) {
    const int32_t id = camera(class_rotate, player_);
    struct Case {
        int32_t x, y, z;
        int32_t pitch, heading, roll;
    };
    // frame_delta 2: pitch value / 61 x 2 / 4, heading / 8, roll x 2.
    const Case cases[] = {
        {4199, -4199, 4199, 0, 0, 0},
        {4200, 0, 0, 34, 0, 0},
        {-4200, 0, 0, -34, 0, 0},
        {0, 6100, 0, 0, 25, 0},
        {0, 0, 4200, 0, 0, 136},
    };
    for (const Case& c : cases) {
        TrackData& t = rotate_data(id)->track;
        // The turn is added to the angles held, so they are cleared to show one frame's share.
        t.angles[0] = t.angles[1] = t.angles[2] = 0;
        ControlX = c.x, ControlY = c.y, ControlZ = c.z;
        update(id);
        EXPECT_EQ((Angles{t.angles[0], t.angles[1], t.angles[2]}), (Angles{c.pitch, c.heading, c.roll}))
            << c.x << " " << c.y << " " << c.z;
    }
    // With the sensor view shown: (x, -z, 0) unscaled.
    send1(data(player_).sensor, getsym("cycle_sensors_symbol"));
    TrackData& t = rotate_data(id)->track;
    t.angles[0] = t.angles[1] = t.angles[2] = 0;
    // Each control gives 6100 / 61 = 100, this time without the frame time. The heading comes from
    // ControlZ instead of ControlY.
    ControlX = 6100, ControlY = 0, ControlZ = 6100;
    update(id);
    EXPECT_EQ((Angles{t.angles[0], t.angles[1], t.angles[2]}), (Angles{100, -100, 0}));
    // It drifts with the helicopter, and nothing turns it without an object.
    int32_t* velocity = data(player_).amobile.mobile.words + MOBILE_VELOCITY_WORD;
    velocity[0] = 30, velocity[2] = -10;
    // The controls are still held over, so unchanged angles show that a camera without an object
    // ignores them. The drift goes on, as it uses the player's velocity: 30 x 2 = 60 and -10 x 2 =
    // -20.
    t.followed = 0;
    const Vector from = at(id);
    update(id);
    EXPECT_EQ(at(id), (Vector{from.x + 60, from.y, from.z - 20}));
    EXPECT_EQ((Angles{t.angles[0], t.angles[1], t.angles[2]}), (Angles{100, -100, 0}));
}

TEST_F(TrackTest, RotateAimsItselfRepeatsItsLastTurnOutOfSightAndGivesUpBehindARidge) {
    flat_terrain(0);
    const int32_t target = make_vortak("Vortak3", ":Type VORTAK 2", HERE + 204800, HERE + 102400);
    base_data(target)->y = 50 * 1024;
    const int32_t id = camera(class_rotate, target);
    place(id, {HERE, 50 * 1024, HERE});
    RotateData& r = *rotate_data(id);
    r.mode = ROTATE_AUTOMATIC;
    // Several frames are allowed for the camera to come round to the target.
    update(id, 6);
    EXPECT_GT(facing(id, at(target)), 4090);
    EXPECT_EQ(r.mode, ROTATE_AUTOMATIC);
    // A jump makes a turn; out of reach, that turn goes on for 25 frames.
    place(target, {HERE - 102400, 50 * 1024, HERE + 102400});
    update(id);
    // The turn of the latest frame is what the camera repeats once the target is out of reach.
    const int32_t turn = r.last_turn[1];
    EXPECT_NE(turn, 0);
    place(target, {HERE + 4000000, 50 * 1024, HERE});
    // The differences are taken in 16 bits because the heading may wrap round while the turn is
    // repeated.
    for (int i = 0; i < ROTATE_RECKON_FRAMES; ++i) {
        const int32_t heading = r.track.angles[1];
        update(id);
        ASSERT_EQ(r.mode, ROTATE_AUTOMATIC) << i;
        EXPECT_EQ(static_cast<int16_t>(r.track.angles[1] - heading), static_cast<int16_t>(turn)) << i;
    }
    // One frame past the limit the camera falls back to manual.
    update(id);
    EXPECT_EQ(r.mode, ROTATE_MANUAL);
    // A ridge between: the controls take over at once.
    r.mode = ROTATE_AUTOMATIC;
    place(target, {HERE + 409600, 50 * 1024, HERE});
    // The wall is 300 m high and runs the full depth of the window at x sample 102. The camera is
    // in sample 100 and the target four samples further on, both 50 m up, so it cuts the line
    // between them. Unlike a target out of reach, a hidden one gets no repeated turns.
    for (int j = 0; j < WINDOW_SAMPLES; ++j) terrain.window.heights[j * WINDOW_SAMPLES + 102] = 300;
    update(id);
    EXPECT_EQ(r.mode, ROTATE_MANUAL);
}

TEST_F(TrackTest, AsViewerTheLookTurnedByTheViewAnglesBecomesTheOffset) {
    const int32_t id = camera(class_track, player_);
    TrackData& t = *track_data(id);
    t.look[0] = 0, t.look[1] = 0, t.look[2] = 10240;
    // The view angles come from the seat the player occupies, so the heading has to be set in that
    // one.
    VortakSeat& seat = data(player_).pilot != 0 ? data(player_).pilot_seat : data(player_).gunner_seat;
    seat.view_heading = 16384;  // looking left
    EXPECT_EQ(send1(id, getsym("become_viewer")), id);
    EXPECT_EQ(viewer_object(), id);
    // A quarter turn takes the look of 10240 from the z axis to the x axis. The margin of 4 covers
    // fixed-point rounding.
    EXPECT_NEAR(t.offset[0], 10240, 4);
    EXPECT_NEAR(t.offset[1], 0, 4);
    EXPECT_NEAR(t.offset[2], 0, 4);
}

TEST_F(TrackTest, SavedStateRoundTripsAndACutTextIsRefused) {
    const int32_t id = camera(class_rotate, player_);
    RotateData& r = *rotate_data(id);
    // The values differ from one another and mix signs, so a swapped or dropped field shows.
    // 1400000 does not fit in 16 bits.
    const int32_t values[] = {11, -12, 13, 1400000, -15, 16, 1000, -2000, 3000};
    for (int i = 0; i < 3; ++i) {
        r.track.look[i] = values[i];
        r.track.offset[i] = values[3 + i];
        r.track.angles[i] = values[6 + i];
        r.carried[i] = 70 + i;
    }
    r.spare = 9;
    r.mode = ROTATE_AUTOMATIC;
    FileHandle* out = sfopen(data_path, "rotate.txt", "w");
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(send2(id, getsym("save_state"), reinterpret_cast<intptr_t>(out)), id);
    sfclose(out);
    const auto load = [&](int32_t into) {
        FileHandle* in = sfopen(data_path, "rotate.txt", "r");
        char name[32];
        // The text starts with a name that load_state does not read itself, so it must be taken
        // off first.
        EXPECT_EQ(sfread_token(in, name, sizeof name), 1);
        const intptr_t result = send2(into, getsym("load_state"), reinterpret_cast<intptr_t>(in));
        sfclose(in);
        return result;
    };
    const int32_t copy = new_object(class_rotate);
    ASSERT_EQ(load(copy), copy);
    const RotateData& c = *rotate_data(copy);
    // The followed object comes back from the text too, as this camera was made without one.
    EXPECT_EQ(c.track.followed, player_);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(c.track.look[i], values[i]);
        EXPECT_EQ(c.track.offset[i], values[3 + i]);
        EXPECT_EQ(c.track.angles[i], values[6 + i]);
        EXPECT_EQ(c.carried[i], 70 + i);
    }
    EXPECT_EQ(c.spare, 9);
    EXPECT_EQ(c.mode, ROTATE_AUTOMATIC);
    // A Track reads its own part of the same text and stops there.
    const int32_t track = new_object(class_track);
    // Rotate's text begins with the fields a Track has, so a Track can load it and leave the rest
    // unread.
    ASSERT_EQ(load(track), track);
    EXPECT_EQ(track_data(track)->offset[0], 1400000);
    // Cut short: refused.
    const std::string whole = test_files::read_file(temp_.path() / "data" / "rotate.txt");
    // The search starts before the final newline and so finds the end of the last line but one.
    // Cutting there removes exactly the last line.
    write("data/rotate.txt", whole.substr(0, whole.rfind('\n', whole.size() - 2)));
    EXPECT_EQ(load(new_object(class_rotate)), 0);
}

}  // namespace
