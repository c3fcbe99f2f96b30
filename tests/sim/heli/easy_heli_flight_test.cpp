// The flight model flying a helicopter over a terrain window made in the
// test: sub-steps, the trial step, lift, the destroyed rotors, ground
// contact, water, buildings, rotor strikes, blasts, force feedback and the
// impact sounds.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "../objects/objects_fixture.h"
#include "dunmoss/runtime/clock.h"
#include "dunmoss/scene/view.h"
#include "dunmoss/scene/view_draw.h"
#include "sim/ai/ai_placeholder.h"
#include "sim/ai/threat.h"
#include "sim/common/flight_axes.h"
#include "sim/common/placeholder_log.h"
#include "sim/heli/contact.h"
#include "sim/heli/easy_heli.h"
#include "sim/heli/easy_heli_local.h"
#include "sim/heli/vortak.h"
#include "sim/objects/wrecks.h"
#include "sim/weapons/shatter.h"
#include "sim/terrain/terrain.h"
#include "support/graphics.h"
#include "support/shape_files.h"

namespace {

constexpr int32_t M = 1024;
constexpr int32_t CELL = 102400;            // 100 m samples
constexpr int32_t HERE = 100 * CELL + 40000;  // well inside the window
const char* const DEMO = "MAX_G 3.5\nGND_EFFECT_MULT 0.2\nMAX_SPEED 160\nDRAFT_SPEED 3000\nGND_EFFECT_HEIGHT 20\n"
                         "BOUNCE_TORQUE 0\n";

std::vector<int32_t> struck;  // rotor_strike, by receiver
std::vector<intptr_t> special_blasts;

intptr_t record_strike(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    struck.push_back(id);
    return id;
}
intptr_t record_blast(int32_t, intptr_t offer, intptr_t, intptr_t, intptr_t) {
    special_blasts.push_back(offer);
    return 1;
}
intptr_t answer_element(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t);

// One square face of half side `half` across y and z at x = 0, facing +x
// or -x, as a shape.
struct Wall {
    std::vector<Vector> points;
    std::vector<int32_t> indices;
    ShapePolygon polygon{};
    ShapePolygon* table[1]{};
    ViewShape shape{};
    explicit Wall(int32_t half, bool facing_plus_x) {
        points = {{0, -half, -half}, {0, half, -half}, {0, half, half}, {0, -half, half}};
        indices = facing_plus_x ? std::vector<int32_t>{0, 1, 2, 3} : std::vector<int32_t>{3, 2, 1, 0};
        polygon = {nullptr, 4, indices.data(), {facing_plus_x ? 4096 : -4096, 0, 0}, nullptr};
        table[0] = &polygon;
        shape = {4, points.data(), 1, table, nullptr, {-1, -half, -half}, {1, half, half}, 0, 2 * half};
    }
};
std::vector<std::pair<int32_t, ViewElement*>> building_elements;
intptr_t answer_element(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    for (const auto& [building, element] : building_elements)
        if (building == id) return reinterpret_cast<intptr_t>(element);
    return 0;
}

class FlightTest : public objects_test::ObjectsFixture {
protected:
    void SetUp() override {
        ObjectsFixture::SetUp();
        write("data/easyheli.dat", DEMO);
        for (const char* name : {"splash.wav", "land1.wav", "hitsoft.wav", "hithard.wav"})
            write(std::string("wavs/fx/") + name, soundkit::encode_adpcm_wav(std::vector<int16_t>(2000, 800), 22050));
        // The helicopter's part shapes (loaded at its first reset): one
        // triangle under every name.
        const std::string triangle = shapekit::write_fsd(test_shapes::one_level(test_shapes::triangle_level(100, 100)));
        for (const VortakPartRow& row : vortak_part_rows)
            for (const char* name : {row.normal, row.spinning, row.alternative})
                if (name != nullptr) {
                    write(std::string("shapes/") + name, triangle);
                    write(std::string("shapes/s") + name, triangle);
                }
        // The shadows a breaking part swaps in.
        for (int mask = 0; mask < 16; ++mask) write("shapes/vkshad" + std::string(mask < 10 ? "0" : "") +
                                                    std::to_string(mask) + ".fsd", triangle);
        saved_lookup_ = fileio_lookup_mode;
        fileio_lookup_mode = 4;
        saved_shape_dir_ = set_shape_dir(fileio_new_path("shapes", root_));
        ASSERT_EQ(init_vortak_class(), 1);
        heli_class_ = create_class(sizeof(ClassRecord), "TestHeli", sizeof(VortakData), class_vortak);
        declare_method(heli_class_, "rotor_strike", 1, record_strike);
        declare_method(heli_class_, "special_accept_blast", 2, record_blast);
        building_class_ = derive_class(class_a_world, "TestHouse");
        declare_method(building_class_, "colln_elem", 1, answer_element);
        declare_method(building_class_, "rotor_strike", 1, record_strike);
        flat_ground(0, 0);
        mission_clock = 1000;
        mission_area = 1;
        // Buildings are found through the threat model's blocks.
        ASSERT_EQ(init_Threat_class(), 1);
        setup_world_blocks(mission_area);
        threater_ = new_threater();
        frame_ms = 20;
        user_settings = USER_SETTINGS_START;
        building_collisions = rotor_strikes = 1;
        frame_controls = FrameControls{0, 0, 0, CONTROL_FULL_SCALE};
        reset_placeholders();
        // One piece a throw from the ground; each throw logged as one call.
        write("shatter/ground.sha", "1\n\"clod.fsd\" \"NOT_TOP\" \"NOT_DISAPPEAR\"\n");
        write("shatter/rotors.sha", "0\n");
        shatter_debris_maker = [](const char*, const int32_t*, const Matrix*, const int32_t*, const int32_t*, int32_t,
                                  int32_t, int32_t, int32_t) -> int32_t {
            placeholder_call("throw_shatter_pieces");
            return 0;
        };
        struck.clear();
        special_blasts.clear();
        building_elements.clear();
        ff_previous_velocity = {0, 0, 0};
        set_viewer_object(0);
    }
    void TearDown() override {
        for (ClassRecord* c : {class_vortak, heli_class_, building_class_}) retired().push_back(c);
        shatter_debris_maker = new_debris;
        free_shatter_files();
        retired().push_back(class_threat);
        kill_all_objects();
        if (threat_data(threater_) != nullptr) delete_object(threater_);
        getsym("Threater")->value = make_int_value(0);
        if (view_ready_) clear_view();
        fileio_free_path(set_shape_dir(saved_shape_dir_));
        fileio_lookup_mode = saved_lookup_;
        ObjectsFixture::TearDown();
    }
    // The window over samples 0..255, every height `metres`, every block of
    // texture `texture`.
    static void flat_ground(int16_t metres, uint16_t texture) {
        if (terrain.window.heights == nullptr) alloc_terrain_grid(terrain.window, WINDOW_SAMPLES, WINDOW_SAMPLES);
        terrain.gap = 100;
        terrain.spacing = CELL;
        terrain.origin_x = terrain.origin_z = 0;
        for (int i = 0; i < 4; ++i) terrain.ring_sizes[i] = 12;
        for (int i = 0; i < WINDOW_SAMPLES * WINDOW_SAMPLES; ++i) terrain.window.heights[i] = metres;
        for (int i = 0; i < WINDOW_SAMPLES * WINDOW_SAMPLES / 16; ++i) terrain.window.types[i] = texture;
    }
    // A helicopter as its reset leaves it (level, its contact points
    // active), already placed at (x, y, z).
    int32_t make_heli(int32_t x, int32_t y, int32_t z) {
        const int32_t id = new_object(heli_class_);
        BaseData* at = base_data(id);
        at->x = x, at->y = y, at->z = z;
        easyheli_data(id)->placed = 1;
        easyheli_data(id)->splash_armed = 1;
        return id;
    }
    static VortakData& heli(int32_t id) { return *vortak_data(id); }
    static EasyHeliData& widget(int32_t id) { return *easyheli_data(id); }
    static void fly(int32_t id, int32_t ms) {
        frame_ms = ms;
        send2(id, getsym("player_fly"), reinterpret_cast<intptr_t>(heli(id).main_rotor_attitude));
    }
    // A flight step record for one sub-step of contact resolution.
    static FlightStep step_of(int32_t id) {
        FlightStep s{};
        s.id = id;
        const VortakData& v = heli(id);
        s.terrain_class = v.terrain_class;
        s.water_height = v.ground_height;
        for (int i = 0; i < 21; ++i) s.levels[i] = v.components[i].level;
        const int32_t ground = get_terrain_height(v.amobile.mobile.world.base.x, v.amobile.mobile.world.base.z);
        s.height_above_ground = v.amobile.mobile.world.base.y - ground;
        return s;
    }
    int count_emitters(const char* sample_name) {
        const int sample = get_sound_sample(sample_name);
        int n = 0;
        List* list = object_sound_list();
        for (ListNode* node = list->next; node != list; node = node->next)
            if (reinterpret_cast<ObjectSound*>(node->item)->sample == sample) ++n;
        return n;
    }
    static std::vector<std::string> active_labels(int32_t id) {
        std::vector<std::string> labels;
        List* list = widget(id).active_points;
        for (ListNode* n = list->next; n != list; n = n->next)
            labels.emplace_back(reinterpret_cast<ContactPoint*>(n->item)->label, CONTACT_LABEL_SIZE);
        return labels;
    }
    static int calls_named(const char* prefix) {
        int n = 0;
        for (const std::string& line : placeholder_calls()) n += line.rfind(prefix, 0) == 0 ? 1 : 0;
        return n;
    }
    void set_up_view() {
        test_graphics::reset_3d();
        init_view();
        Matrix m = identity_matrix;
        move_viewer({HERE, 0, HERE}, &m);
        view_ready_ = true;
    }
    // A building at (x, y, z) whose collision element is a wall through it.
    int32_t make_building(const Wall& wall, int32_t x, int32_t y, int32_t z) {
        const int32_t id = new_object(building_class_);
        BaseData* at = base_data(id);
        at->x = x, at->y = y, at->z = z;
        world_data(id)->radius = 8 * M;
        ViewElement* e = new_shape_instance(const_cast<ViewShape*>(&wall.shape), {x, y, z}, nullptr, 0, 0);
        building_elements.emplace_back(id, e);
        add_obj_to_block(id, get_block_index(x, z), 0);
        return id;
    }

    FilePath* saved_shape_dir_ = nullptr;
    int32_t saved_lookup_ = 0;
    ClassRecord* heli_class_ = nullptr;
    ClassRecord* building_class_ = nullptr;
    int32_t threater_ = 0;
    bool view_ready_ = false;
};

// ---- the step -----------------------------------------------------------------------

TEST_F(FlightTest, TheCollectiveIsTheFramesControlT) {
    const int32_t id = make_heli(HERE, 500 * M, HERE);
    struct Case {
        int32_t control_t, collective;
    };
    for (const Case& c : {Case{CONTROL_FULL_SCALE, 0}, Case{-32768, 65535}, Case{0, 128 * 384}}) {
        frame_controls = FrameControls{0, 0, 0, c.control_t};
        ControlT = 12345;  // the channel itself is not read
        fly(id, 20);
        EXPECT_EQ(easyheli_collective, c.collective) << c.control_t;
    }
    frame_controls = FrameControls{-32767, 0, 32767, 0};
    fly(id, 20);
    EXPECT_EQ(heli(id).main_rotor_attitude[0], -65279 / 80);
    EXPECT_EQ(heli(id).main_rotor_attitude[2], 65279 / 80);
}

// The shatter cache is freed on the return to the front end; the next
// mission's placing must not keep the freed ground pieces.
TEST_F(FlightTest, EachPlacingTakesTheGroundPiecesFromTheCache) {
    EasyHeliParams params = simple_flight_params;
    const int32_t first = make_heli(HERE, 900 * M, HERE);
    send3(first, getsym("set_params"), reinterpret_cast<intptr_t>(&params), 1);
    mission_clock = 0;
    fly(first, 10);
    ASSERT_EQ(widget(first).placed, 1);
    ASSERT_NE(params.ground_shatter, nullptr);
    free_shatter_files();
    const int32_t second = make_heli(HERE, 900 * M, HERE);
    send3(second, getsym("set_params"), reinterpret_cast<intptr_t>(&params), 1);
    fly(second, 10);
    ASSERT_EQ(widget(second).placed, 1);
    EXPECT_EQ(params.ground_shatter, load_shatter_file("ground.sha"));
    ASSERT_NE(params.ground_shatter, nullptr);
    EXPECT_EQ(params.ground_shatter->pieces.size(), 1u);
}

TEST_F(FlightTest, TheFirstStepPutsItOnTheGroundLevelWithIt) {
    // A slope rising along x and z; turned a little about y.
    for (int j = 0; j < WINDOW_SAMPLES; ++j)
        for (int i = 0; i < WINDOW_SAMPLES; ++i)
            terrain.window.heights[j * WINDOW_SAMPLES + i] = static_cast<int16_t>(i * 3 + j * 2);
    const int32_t id = make_heli(HERE, 900 * M, HERE);
    matrix_rotate_y(&world_data(id)->matrix, 5000);
    send3(id, getsym("set_params"), reinterpret_cast<intptr_t>(&simple_flight_params), 1);
    mission_clock = 0;
    fly(id, 10);
    EXPECT_EQ(widget(id).placed, 1);
    TerrainNormal n{};
    const int32_t ground = get_terrain_height_normal(HERE, HERE, 1, &n);
    EXPECT_NEAR(base_data(id)->y, ground + 869, 150);
    Vector local{};
    matrix_times_vector(Vector{n.x, n.y, n.z}, local, &world_data(id)->matrix);
    EXPECT_NEAR(local.x, 0, 12);    // no sideways part
    EXPECT_NEAR(local.z, 286, 12);  // 4 degrees nose up
    EXPECT_GT(local.y, 4000);
    // No terrain under it: the step ends there.
    const int32_t away = make_heli(-5 * CELL, 900 * M, HERE);
    send3(away, getsym("set_params"), reinterpret_cast<intptr_t>(&simple_flight_params), 1);
    fly(away, 10);
    EXPECT_EQ(widget(away).placed, 0);
    EXPECT_EQ(base_data(away)->y, 900 * M);
}

TEST_F(FlightTest, AFrameRunsInSubStepsOfTenMilliseconds) {
    // A 25 ms frame is the frames of 10, 10 and 5 ms; 1000 ms is a hundred
    // of 10 ms (falling level through still air, where contact is tested
    // once a frame and the orientation stays as it is).
    struct Case {
        int32_t frame;
        std::vector<int32_t> parts;
    };
    const Case cases[] = {{25, {10, 10, 5}}, {1000, std::vector<int32_t>(100, 10)}};
    for (const Case& c : cases) {
        const int32_t whole = make_heli(HERE, 800 * M, HERE);
        const int32_t parts = make_heli(HERE, 800 * M, HERE);
        fly(whole, c.frame);
        for (int32_t ms : c.parts) fly(parts, ms);
        EXPECT_EQ(std::memcmp(widget(whole).velocity, widget(parts).velocity, sizeof(float) * 3), 0) << c.frame;
        EXPECT_EQ(std::memcmp(widget(whole).position_rest, widget(parts).position_rest, sizeof(float) * 3), 0)
            << c.frame;
        EXPECT_EQ(base_data(whole)->y, base_data(parts)->y) << c.frame;
        EXPECT_LT(base_data(whole)->y, 800 * M);  // lever down: it falls
        // Split otherwise, the same time flies differently.
        const int32_t halves = make_heli(HERE, 800 * M, HERE);
        for (int32_t ms : {c.frame / 2, c.frame - c.frame / 2}) fly(halves, ms);
        if (c.frame == 25) {
            EXPECT_NE(std::memcmp(widget(whole).position_rest, widget(halves).position_rest, sizeof(float) * 3), 0);
        }
    }
}

TEST_F(FlightTest, ATouchingTrialRestoresTheStateExactly) {
    const int32_t id = make_heli(HERE, 1080 + 200, HERE);  // wheels 0.2 m up
    VortakData& v = heli(id);
    widget(id).velocity[1] = -5.0f;
    v.amobile.mobile.words[MOBILE_VELOCITY_WORD + 1] = -50;
    widget(id).blast_push[0] = 300;
    const VortakData before = v;
    FlightStep step = step_of(id);
    step.frame_ms = 100;
    EXPECT_EQ(integrate_flight_step(step, 0), 1);
    EXPECT_EQ(std::memcmp(&v.amobile.mobile, &before.amobile.mobile, sizeof before.amobile.mobile), 0);
    const EasyHeliData& w = widget(id);
    const EasyHeliData& b = before.easy_heli;
    EXPECT_EQ(std::memcmp(w.velocity, b.velocity, sizeof w.velocity), 0);
    EXPECT_EQ(std::memcmp(w.rates, b.rates, sizeof w.rates), 0);
    EXPECT_EQ(std::memcmp(w.position_rest, b.position_rest, sizeof w.position_rest), 0);
    EXPECT_EQ(std::memcmp(w.angle_rest, b.angle_rest, sizeof w.angle_rest), 0);
    EXPECT_EQ(w.blast_push[0], 300);

    // Far from the ground the trial's result stands.
    base_data(id)->y = 500 * M;
    FlightStep high = step_of(id);
    high.frame_ms = 100;
    EXPECT_EQ(integrate_flight_step(high, 0), 0);
    EXPECT_LT(widget(id).velocity[1], -5.0f);
    // The frame re-runs a touching trial committed: it lands on its wheels.
    base_data(id)->y = 1080 + 200;
    fly(id, 100);
    EXPECT_GT(widget(id).contact_count, 0);
}

TEST_F(FlightTest, LiftFallsOffWithHeightAndStopsAtTheCeiling) {
    frame_controls = FrameControls{0, 0, 0, -32768};  // full collective
    user_settings[CFG_GROUND_EFFECT] = 0;
    struct Case {
        int32_t height;
        int32_t torque;  // percent of the most lift
    };
    // 895 of 896 at full collective; at 1,024,000 + 512 m the lift left is
    // 896 - 512 x 384 / 512 = 512; above 1,024,000 + 1194 m none.
    const Case cases[] = {{500 * M, 119}, {1024000 + 512 * M, 511 * 120 / 896}, {1024000 + 1200 * M, 0}};
    for (const Case& c : cases) {
        const int32_t id = make_heli(HERE, c.height, HERE);
        FlightStep step = step_of(id);
        step.collective = 65535;
        step.frame_ms = 10;
        integrate_flight_step(step, 1);
        EXPECT_EQ(widget(id).torque_percent, c.torque) << c.height;
    }
    const int32_t id = make_heli(HERE, 2048000 - 100, HERE);
    widget(id).velocity[1] = 50.0f;
    fly(id, 10);
    EXPECT_EQ(base_data(id)->y, 2048000);
    EXPECT_FLOAT_EQ(widget(id).velocity[1], 0.0f);
}

TEST_F(FlightTest, DestroyedRotors) {
    user_settings[CFG_EXTRA_STABILITY] = 0;
    // Rolled a little: the intact helicopter levels itself, one without its
    // main rotor does not (and has no lift).
    Matrix rolled = identity_matrix;
    matrix_rotate_z(&rolled, 3000);
    const int32_t intact = make_heli(HERE, 500 * M, HERE);
    const int32_t broken = make_heli(HERE, 500 * M, HERE);
    world_data(intact)->matrix = world_data(broken)->matrix = rolled;
    heli(broken).components[COMP_MAIN_ROTOR].level = 4;
    frame_controls = FrameControls{20000, 0, 20000, -32768};
    fly(intact, 100);
    fly(broken, 100);
    EXPECT_NE(widget(intact).rates[2], 0.0f);
    EXPECT_FLOAT_EQ(widget(broken).rates[0], 0.0f);
    EXPECT_FLOAT_EQ(widget(broken).rates[2], 0.0f);
    EXPECT_EQ(widget(broken).torque_percent, 0);
    EXPECT_EQ(heli(broken).main_rotor_attitude[0], 0);

    // Without the tail rotor it spins while the engines run.
    const int32_t tail = make_heli(HERE, 500 * M, HERE);
    heli(tail).components[COMP_TAIL_ROTOR].level = 4;
    heli(tail).engine_state = ENGINES_RUNNING;
    frame_controls = FrameControls{0, 30000, 0, 0};
    fly(tail, 100);
    EXPECT_GT(widget(tail).rates[1], 0.0f);
    EXPECT_EQ(easyheli_collective, 128 * 384 / 4);
    const int32_t stopped = make_heli(HERE, 500 * M, HERE);
    heli(stopped).components[COMP_TAIL_ROTOR].level = 4;
    fly(stopped, 100);
    EXPECT_LT(std::fabs(widget(stopped).rates[1]), std::fabs(widget(tail).rates[1]));
}

// ---- contact -------------------------------------------------------------------------

TEST_F(FlightTest, LandedOnItsWheels) {
    const int32_t id = make_heli(HERE, 1080 + 50, HERE);
    frame_controls = FrameControls{0, 0, 0, CONTROL_FULL_SCALE};
    for (int i = 0; i < 200; ++i) fly(id, 20);
    const int32_t y = base_data(id)->y;
    fly(id, 20);
    EXPECT_NEAR(base_data(id)->y, y, 20);  // at rest
    EXPECT_NEAR(vortak_contacts[0].world_point[1], 0, 300);  // on its wheels
    EXPECT_GE(widget(id).contact_count, 2);
    for (int c = 0; c < VORTAK_COMPONENTS; ++c) EXPECT_LT(heli(id).components[c].level, 4) << c;
}

TEST_F(FlightTest, AWheelBreaksOnceAboveItsLimit) {
    // Only the two wheels (and their broken points) touch: level, sunk 1000
    // units, at rest: each wheel carries 6 x 10 x 1000 = 60,000, above the
    // left wheel's 50,000 and below the right wheel's 65,000.
    ContactPoint wheels[4] = {vortak_contacts[0], vortak_contacts[1], vortak_contacts[2], vortak_contacts[3]};
    EasyHeliParams params = simple_flight_params;
    params.contact_count = 4;
    params.contact_table = wheels;
    params.ground_shatter = load_shatter_file("ground.sha");
    struct Case {
        int32_t clock;
        int32_t left_level;
    };
    for (const Case& c : {Case{1000, 4}, Case{150, 0}}) {
        SCOPED_TRACE(c.clock);
        mission_clock = c.clock;
        reset_placeholders();
        const int32_t id = make_heli(HERE, 1080 - 1000, HERE);
        send3(id, getsym("set_params"), reinterpret_cast<intptr_t>(&params), 0);
        for (int part : {19, 20}) send3(id, getsym("set_pos_contact"), part, 0);
        FlightStep step = step_of(id);
        EXPECT_EQ(resolve_contacts(step, widget(id), 10, 0), 2);
        EXPECT_EQ(wheels[0].impact, 6000);
        EXPECT_EQ(heli(id).components[COMP_LEFT_WHEEL].level, c.left_level);
        EXPECT_EQ(heli(id).components[COMP_RIGHT_WHEEL].level, 0);
        // Each load over 30,000 throws debris.
        EXPECT_EQ(calls_named("throw_shatter_pieces"), 2);
        if (c.left_level == 4) {
            const std::vector<std::string> labels = active_labels(id);
            EXPECT_NE(std::find(labels.begin(), labels.end(), "L Wheel  Broken "), labels.end());
            EXPECT_EQ(std::find(labels.begin(), labels.end(), "L Wheel  OK     "), labels.end());
            // Broken once: the next step finds no intact left wheel.
            wheels[0].depth = 0;
            step = step_of(id);
            resolve_contacts(step, widget(id), 10, 0);
            EXPECT_EQ(heli(id).components[COMP_LEFT_WHEEL].level, 4);
        }
    }
}

TEST_F(FlightTest, WaterSplashesOncePerEntry) {
    flat_ground(0, 16);  // a lake of texture 16 in area 1
    const int32_t id = make_heli(HERE, 5000, HERE);
    ASSERT_EQ(get_terrain_class(HERE, HERE), 2);
    heli(id).terrain_class = 2;
    heli(id).ground_height = 0;
    const int32_t heights[] = {5000, 200, 300, 5000, 5000, 100};  // out, in, in, out, out, in
    std::vector<int> splashes;
    for (int32_t y : heights) {
        base_data(id)->y = y;
        FlightStep step = step_of(id);
        resolve_contacts(step, widget(id), 10, 0);
        splashes.push_back(count_emitters("splash.wav"));
    }
    EXPECT_EQ(splashes, (std::vector<int>{0, 1, 1, 1, 1, 2}));
    // Floating: the cabin point carries it, with no impact sounds.
    EXPECT_GE(widget(id).contact_count, 1);
    EXPECT_EQ(count_emitters("hithard.wav") + count_emitters("hitsoft.wav") + count_emitters("land1.wav"), 0);
}

TEST_F(FlightTest, BuildingsPushThePointsOut) {
    set_up_view();
    // A wall 1 m to the right of the helicopter's centre, facing its right
    // wing tip (3 m out): the tip lies 2 m past it.
    Wall wall(4 * M, true);
    make_building(wall, HERE + 1 * M, 500 * M, HERE);
    const int32_t id = make_heli(HERE, 500 * M, HERE);
    struct Case {
        int32_t switch_on;
        int32_t contacts;
    };
    for (const Case& c : {Case{1, 1}, Case{0, 0}}) {
        building_collisions = c.switch_on;
        widget(id).velocity[0] = 0.0f;
        fly(id, 10);
        EXPECT_EQ(widget(id).object_contacts > 0 ? 1 : 0, c.contacts) << c.switch_on;
        if (c.contacts) {
            EXPECT_GT(widget(id).velocity[0], 0.0f);  // pushed along the wall's normal
        }
    }
}

TEST_F(FlightTest, GroundRotorStrikesOnlyAfterTheFirstTwoSeconds) {
    // A slope of 1 in 1 rising along x, the helicopter 4 m above it: the
    // blade tip 7.5 m uphill is under the ground, the body clear of it.
    for (int j = 0; j < WINDOW_SAMPLES; ++j)
        for (int i = 0; i < WINDOW_SAMPLES; ++i)
            terrain.window.heights[j * WINDOW_SAMPLES + i] = static_cast<int16_t>((i - 95) * 100);
    const int32_t ground = get_terrain_height(HERE, HERE);
    const int32_t id = make_heli(HERE, ground + 4 * M, HERE);
    struct Case {
        int32_t clock;
        bool strikes;
    };
    for (const Case& c : {Case{150, false}, Case{201, true}}) {
        struck.clear();
        mission_clock = c.clock;
        widget(id).rotor_phase = static_cast<uint16_t>(-EASYHELI_BLADE_STEP);  // the test looks straight uphill
        fly(id, 10);
        EXPECT_EQ(!struck.empty(), c.strikes) << c.clock;
        EXPECT_EQ(widget(id).contact_count, 0);
    }
    // A destroyed main rotor strikes nothing.
    heli(id).components[COMP_MAIN_ROTOR].level = 4;
    struck.clear();
    widget(id).rotor_phase = static_cast<uint16_t>(-EASYHELI_BLADE_STEP);
    fly(id, 10);
    EXPECT_TRUE(struck.empty());
}

TEST_F(FlightTest, RotorStrikesABuildingAndItsNearestObject) {
    set_up_view();
    // A wall across the rotor disc 4 m to the right of the hub, facing it.
    Wall wall(3 * M, false);
    const int32_t id = make_heli(HERE, 500 * M, HERE);
    const int32_t house = make_building(wall, HERE + 4 * M, 500 * M + 2100, HERE - 1000);
    widget(id).rotor_phase = static_cast<uint16_t>(-EASYHELI_BLADE_STEP);  // the blade along +x
    fly(id, 10);
    EXPECT_EQ(struck, (std::vector<int32_t>{id, house}));
    // The blade turned away from it: no strike.
    struck.clear();
    widget(id).rotor_phase = static_cast<uint16_t>(0x8000 - EASYHELI_BLADE_STEP);
    fly(id, 10);
    EXPECT_TRUE(struck.empty());
    building_collisions = 0;
    widget(id).rotor_phase = static_cast<uint16_t>(-EASYHELI_BLADE_STEP);
    fly(id, 10);
    EXPECT_TRUE(struck.empty());
}

TEST_F(FlightTest, BlastPushesHalveEachSubStep) {
    user_settings[CFG_BLAST_EFFECTS] = 1;
    const int32_t id = make_heli(HERE, 500 * M, HERE);
    BlastOffer offer{};
    offer.to_centre = {10000, 0, 0};
    offer.force = 256;
    EXPECT_EQ(send2(id, getsym("accept_blast"), reinterpret_cast<intptr_t>(&offer)), 0);
    EXPECT_EQ(widget(id).blast_push[0], -4096);  // away from the blast
    EXPECT_EQ(special_blasts, (std::vector<intptr_t>{reinterpret_cast<intptr_t>(&offer)}));
    fly(id, 30);
    EXPECT_EQ(widget(id).blast_push[0], -512);
    EXPECT_LT(widget(id).velocity[0], 0.0f);  // the air it meets moves it
}

TEST_F(FlightTest, ForceFeedbackInWideIntegers) {
    const int32_t id = make_heli(HERE, 500 * M, HERE);
    heli(id).engine_level = 6000;
    // A crash: 5000 units a cs lost in 20 ms; x 500,000 passes 32 bits.
    heli(id).amobile.mobile.words[MOBILE_VELOCITY_WORD + 2] = -5000;
    ForceFeedbackForces f = compute_ff_forces(id, 20);
    EXPECT_EQ(f.damper, 7500);
    EXPECT_EQ(f.spring, 5000);
    EXPECT_EQ(f.magnitude, 10000);
    EXPECT_EQ(f.direction, 18000);  // straight ahead, backwards
    f = compute_ff_forces(id, 20);  // no change since
    EXPECT_EQ(f.magnitude, 0);
    heli(id).amobile.mobile.words[MOBILE_VELOCITY_WORD] = 100;
    heli(id).components[COMP_MAIN_ROTOR].level = 4;
    f = compute_ff_forces(id, 10);
    EXPECT_EQ(f.damper, 0);
    EXPECT_EQ(f.spring, 0);
    EXPECT_EQ(f.magnitude, 10000);
    EXPECT_GE(f.direction, 0);
    EXPECT_LT(f.direction, 36000);
    EXPECT_EQ(send1(id, getsym("do_ff")), 1);
}

TEST_F(FlightTest, ImpactSoundsByLevel) {
    const int32_t id = make_heli(HERE, 500 * M, HERE);
    mission_clock = 150;
    send2(id, getsym("do_splatter"), 3);
    EXPECT_EQ(widget(id).crunch_sound, nullptr);  // not in the first two seconds
    mission_clock = 1000;
    struct Case {
        int32_t level;
        const char* sample;  // what plays after it
        int32_t crunch_level;
    };
    const Case cases[] = {
        {1, "land1.wav", 1},
        {1, "land1.wav", 1},      // as loud as what plays: nothing new
        {2, "hitsoft.wav", 2},    // louder: replaces it
        {1, "hitsoft.wav", 2},
        {3, "hithard.wav", 3},
    };
    for (const Case& c : cases) {
        send2(id, getsym("do_splatter"), c.level);
        ASSERT_NE(widget(id).crunch_sound, nullptr);
        EXPECT_EQ(widget(id).crunch_sound->sample, get_sound_sample(c.sample)) << c.level;
        EXPECT_EQ(widget(id).crunch_level, c.crunch_level);
    }
    send1(id, getsym("easyheli_tidy"));
    EXPECT_EQ(widget(id).crunch_sound, nullptr);
    EXPECT_EQ(widget(id).active_points, nullptr);
}

}  // namespace

TEST_F(FlightTest, StandingOnTheGroundGathersNoFall) {
    // Engines running, lever down, on its wheels: then tipped tail down
    // (about 10 degrees) so the tail point goes some 690 units into the
    // ground, well below its break limit at rest. Standing longer first
    // must change neither the helicopter's speed nor what the tail bears.
    struct Case {
        int32_t standing_ms;
    };
    for (const Case& c : {Case{0}, Case{12000}}) {
        SCOPED_TRACE(c.standing_ms);
        kill_all_objects();
        const int32_t id = make_heli(HERE, 1080 + 50, HERE);
        heli(id).engine_state = ENGINES_RUNNING;
        frame_controls = FrameControls{0, 0, 0, CONTROL_FULL_SCALE};
        for (int i = 0; i < 100; ++i) fly(id, 20);
        for (int i = 0; i < c.standing_ms / 150; ++i) fly(id, 150);  // long frames, as on a busy machine
        EXPECT_GE(base_data(id)->y, 1000);
        EXPECT_NEAR(widget(id).velocity[1], 0.0f, 1.0f);
        matrix_rotate_x(mobile_data(id)->world.orientation, 1800);
        fly(id, 10);
        EXPECT_GT(vortak_contacts[4].depth, 600);
        EXPECT_LT(vortak_contacts[4].impact * 10, 50000);
        EXPECT_EQ(heli(id).components[COMP_TAIL_BOOM].level, 0);
        EXPECT_EQ(heli(id).components[COMP_TAIL_ROTOR].level, 0);
    }
}
