// Shared by the helicopter tests: the game object fixture with class Vortak,
// a threat model object in the world, small part shapes in "shapes", and
// helpers that read a helicopter's record and run its frames. Messages the
// helicopter sends to widgets that are not built yet are recorded on the
// class, so the tests see what it asked of them.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "dunmoss/runtime/clock.h"
#include "dunmoss/scene/shape.h"
#include "sim/common/flight_axes.h"
#include "sim/common/game_setup.h"
#include "sim/common/mode_state.h"
#include "sim/common/placeholder_log.h"
#include "sim/heli/cockpit.h"
#include "sim/heli/vortak.h"
#include "sim/heli/vortak_local.h"
#include "sim/heli/sensor.h"
#include "sim/environment/view_detail.h"
#include "sim/ai/voice_messages.h"
#include "sim/scenery/wrecks.h"
#include "sim/objects/objects_fixture.h"
#include "tools/shapetool/cockpit_shapes.h"
#include "tools/shapetool/shape_model.h"

namespace vortak_test {

using namespace objects_test;

// An inline variable, so the files that include this header share one list. SetUp empties it, and
// a test can clear it again to look only at what follows.
inline std::vector<std::string> widget_calls;

// Builds the text the tests compare against, name and two numbers with single spaces, so a change
// of format here breaks their searches. The answer 0 goes back to the sender of the message.
inline intptr_t record_widget_call(const char* name, intptr_t a, intptr_t b) {
    widget_calls.push_back(std::string(name) + " " + std::to_string(a) + " " + std::to_string(b));
    return 0;
}

// Makes a handler with the signature declare_method expects. The receiving object and the last two
// arguments are dropped, so calls from two helicopters look alike in the list.
#define VORTAK_TEST_RECORDER(message)                                                     \
    inline intptr_t record_##message(int32_t, intptr_t a, intptr_t b, intptr_t, intptr_t) { \
        return record_widget_call(#message, a, b);                                        \
    }
VORTAK_TEST_RECORDER(set_pos_contact)
VORTAK_TEST_RECORDER(set_shadow)
VORTAK_TEST_RECORDER(player_fly)
#undef VORTAK_TEST_RECORDER

// drawbits_set_shape records the part and whether it has a shape.
inline intptr_t record_set_shape(int32_t, intptr_t part, intptr_t shape, intptr_t, intptr_t) {
    // The shape is reduced to 1 or 0 because its value differs from run to run, and a test can
    // only name a fixed text.
    return record_widget_call("drawbits_set_shape", part, shape != 0 ? 1 : 0);
}

// One small shape stands in for every part, so loading succeeds without the real artwork.
inline shapekit::ShapeModel small_box() {
    shapekit::ShapeLevel level;
    level.range = 1000;
    const int32_t h = 512;
    // Four corners of a square base, 1024 wide at height 0, and as point 4 a tip 1024 above its
    // centre. Each polygon below joins two neighbouring corners to the tip; the base itself has no
    // polygon.
    level.points = {{-h, 0, -h}, {h, 0, -h}, {h, 0, h}, {-h, 0, h}, {0, 2 * h, 0}};
    level.polygons = {{0x20, {0, 1, 4}}, {0x20, {1, 2, 4}}, {0x20, {2, 3, 4}}, {0x20, {3, 0, 4}}};
    shapekit::ShapeModel m;
    m.levels.push_back(level);
    return m;
}

// SetUp lays out the files, sets the globals, then creates the classes, in that order. Derived
// fixtures call it before their own setup and call TearDown after their own cleanup.
class VortakFixture : public ObjectsFixture {
protected:
    void SetUp() override {
        // Has to come first, because the temporary directory used below belongs to the base
        // fixture.
        ObjectsFixture::SetUp();
        namespace fs = std::filesystem;
        fs::create_directories(temp_.path() / "shapes");
        const std::string box = shapekit::write_fsd(small_box());
        // A part can have up to three shapes, and a null name means it lacks that one. Each name
        // is also written with an "s" in front.
        for (const VortakPartRow& row : vortak_part_rows)
            for (const char* name : {row.normal, row.spinning, row.alternative})
                if (name != nullptr) {
                    write(std::string("shapes/") + name, box);
                    write(std::string("shapes/s") + name, box);
                }
        write("shapes/vkcol.fsd", box);
        write_plain_cockpit();
        write("shapes/vktail.fsd", box);
        write("shapes/invis.fsd", box);
        for (const char* name : {"shad_bod.fsd", "shad_rot.fsd", "genshad.fsd", "f15.fsd", "shad_f15.fsd"})
            write(std::string("shapes/") + name, box);
        // One shadow for each combination of four bits, with the number always in two digits: 5
        // gives vkshad05.fsd and 12 gives vkshad12.fsd.
        for (int mask = 0; mask < 16; ++mask)
            write("shapes/vkshad" + std::string(mask < 10 ? "0" : "") + std::to_string(mask) + ".fsd", box);
        for (const char* name : {"shatter/rotors.sha", "shatter/ground.sha"}) write(name, "0\n");
        write("data/easyheli.dat", "MAX_G 3.5\nMAX_SPEED 160\nDRAFT_SPEED 3000\nGND_EFFECT_HEIGHT 20\n");
        // Shapes still held are released before the search path is moved to this test's directory.
        release_shapes();
        shape_path_ = fileio_new_path("shapes", root_);
        set_shape_dir(shape_path_);
        set_shape_texture_dir(shape_path_);
        reset_placeholders();
        widget_calls.clear();
        mission_area = 4;
        // Ten seconds into the mission, past the two seconds in which the player's engine levels
        // are held. A test of that hold sets the clock to 0 itself.
        mission_clock = 1000;
        game_type = 0;
        // Together with frame_delta this describes one 20 ms frame, here in milliseconds and there
        // in hundredths of a second. Changing only one gives the code two different frame lengths.
        frame_ms = 20;
        frame_delta = 2;
        clock_frames = 1;
        autopilot_state = 0;
        rotor_strikes = 1;
        ControlX = ControlY = ControlZ = 0;
        ControlT = frame_collective = CONTROL_FULL_SCALE;
        // The shape and data files must be in place by now. A failed assertion ends SetUp, and the
        // test body is then not run.
        ASSERT_EQ(init_vortak_class(), 1);
        ASSERT_EQ(init_sensor_class(), 1);
        reset_sensor_failure();
        sensor_picture_flag = 1;
        sensor_last_zoom_time = 0;
        ASSERT_EQ(init_debris_class(), 1);
        ASSERT_EQ(init_dead_class(), 1);
        radio_speech_level = 2;  // every call is queued
        reset_pilot_messages(0);
        // The recorders can be declared only once class_vortak exists, and before a helicopter is
        // made, so that the messages sent while it is built reach them too.
        declare_method(class_vortak, "set_pos_contact", 3, record_set_pos_contact);
        declare_method(class_vortak, "set_shadow", 2, record_set_shadow);
        declare_method(class_vortak, "drawbits_set_shape", 3, record_set_shape);
        threat_class_ = create_class(sizeof(ClassRecord), "Threat", sizeof(AWorldData), class_a_world);
        threater_ = new_object(threat_class_);
        attach_object(threater_);
    }
    void TearDown() override {
        // Queued calls are dropped while the objects and classes of the test still exist.
        flush_voice_messages();
        // The pointers are handed to the retired list before they are cleared below; in the other
        // order the classes would be lost to the cleanup.
        for (ClassRecord* c : {class_vortak, threat_class_, class_debris, class_dead, class_sensor})
            retired().push_back(c);
        class_sensor = nullptr;
        // SetUp does not create the cockpit or weapons class itself, so each may still be null
        // here and is retired only if it exists.
        if (class_cockpit != nullptr) retired().push_back(class_cockpit);
        class_cockpit = nullptr;
        ir_view = 0;
        if (class_vrtkwpns != nullptr) retired().push_back(class_vrtkwpns);
        class_vortak = nullptr;
        class_vrtkwpns = nullptr;
        vortak_sound_fields = nullptr;
        set_shape_dir(nullptr);
        set_shape_texture_dir(nullptr);
        release_shapes();
        // The base goes last, since the steps above still use what it set up.
        ObjectsFixture::TearDown();
    }

    // The virtual cockpit every player-type helicopter gets, its polygons
    // in plain colours (no textures to load without a display).
    void write_plain_cockpit() {
        for (const shapekit::DemoFile& f : shapekit::plain_cockpit_shape_files()) write("shapes/" + f.name, f.bytes);
    }

    // A helicopter read from a record named `name`, at (x, y, z).
    int32_t make_vortak(const char* name = "Vortak1", const char* record = ":Type VORTAK 2", int32_t x = 0,
                        int32_t z = 0) {
        const int32_t id = new_object(class_vortak);
        BaseData* base = base_data(id);
        base->x = x, base->z = z;
        // Name and object are linked both ways, and before the record is read, so the helicopter
        // already has its name and place at that point. The name matters: "Vortak1" is the player,
        // the others are wingmen.
        base->symbolic_name = getsym(name);
        getsym(name)->value = make_object_value(id);
        read_body(id, record);
        return id;
    }
    // Gives a reference into the live record, so a test can hold it across frames and also write
    // through it. The id must be that of a helicopter, as a null result is not caught.
    VortakData& data(int32_t id) { return *vortak_data(id); }
    // The clock moves after each update, so the first update still sees the time the test set.
    // After n frames mission_clock has grown by n times frame_delta.
    void frames(int32_t id, int32_t count) {
        for (int i = 0; i < count; ++i) {
            send1(id, getsym("update"));
            mission_clock += frame_delta;
            ++clock_frames;
        }
    }
    // Whether the radio queue holds (message, speaker type, slot); the queue
    // is emptied after, so each check sees only what came since the last.
    bool voiced(int32_t message, int32_t type, int32_t slot) {
        bool found = false;
        for (int i = 0; i < voice_queue_length(); ++i) {
            const VoiceRecord* r = voice_queue_entry(i);
            found = found || (r->message == message && r->type == type && r->slot == slot);
        }
        flush_voice_messages();
        return found;
    }
    // Looks for the exact text and leaves the log as it is, so several checks can follow one
    // event. SetUp empties the log.
    bool logged(const std::string& call) {
        const auto& log = placeholder_calls();
        return std::find(log.begin(), log.end(), call) != log.end();
    }
    // For calls that must happen exactly once, where finding one would not reveal a second.
    int count_logged(const std::string& call) {
        const auto& log = placeholder_calls();
        return static_cast<int>(std::count(log.begin(), log.end(), call));
    }

    FilePath* shape_path_ = nullptr;
    ClassRecord* threat_class_ = nullptr;
    int32_t threater_ = 0;
};

}  // namespace vortak_test
