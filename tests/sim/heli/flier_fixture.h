// Shared by the FLIER widget's tests: the text of a "new_heli.dat" made in
// the test (any value or label replaced), and a small helicopter class with
// the widget over a flat terrain window.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "../objects/objects_fixture.h"
#include "dunmoss/runtime/clock.h"
#include "sim/heli/flier.h"
#include "sim/heli/vortak.h"
#include "sim/terrain/terrain.h"

namespace flier_test {

using Row = std::pair<std::string, std::string>;

// One type's rows after its name, as the demo helicopter has them.
inline std::vector<Row> type_rows() {
    // Values are held as text and written to the file in this order. Speeds are in knots here but
    // in world units once read: the 30 of the vertical speed is the 15360 that the sink test
    // expects, 30 x 512.
    return {{"Max ground speed in Knots(Limit 300):", "160"},
            {"Ground 0-100 Knots in ? secs at max acceleration:", "8"},
            {"Time to get maximum ground acceleration:", "2"},
            {"Max sidewards speed in Knots(Limit 300):", "60"},
            {"Max backwards speed in Knots(Limit 300):", "40"},
            {"Max vertical speed in Knots(Limit 100):", "30"},
            {"Vertical 0-100 Knots in ? secs at max acceleration:", "4"},
            {"Time to get maximum vertical acceleration:", "1"},
            {"Max rate of yaw rotation in degs/sec:", "45"},
            {"Time to get max rate of yaw rotation in secs:", "1"},
            {"Max pitch angle in degs:", "30"},
            {"Pitch offset range for targetting in degs (Limit 20):", "10"},
            {"Max rate of pitch rotation in degs/sec:", "30"},
            {"Time to get max rate of pitch rotation in secs:", "1"},
            {"Max roll angle in degs:", "40"},
            {"Max rate of roll rotation in degs/sec:", "45"},
            {"Time to get max rate of roll rotation in secs:", "1"}};
}

// The rows with the value after `label` replaced.
inline std::vector<Row> with(std::vector<Row> rows, const std::string& label, const std::string& value) {
    // The label has to match to the last character, its colon included; one that matches no row
    // leaves the rows as they were, with no error. The rows come in by value, so the caller's own
    // list keeps its values.
    for (Row& r : rows)
        if (r.first == label) r.second = value;
    return rows;
}

// Labels and the name get their quotes here, but a row's value is written bare, so a replacement
// value that needs quotes must bring them itself.
inline std::string type_text(int index, const std::string& name, const std::vector<Row>& rows) {
    std::string s = "\"AutoFlier Type " + std::to_string(index) + "\"\n\"Name Of AutoFlier Type(Max 8 chars):\" \"" +
                    name + "\"\n";
    for (const Row& r : rows) s += "\"" + r.first + "\" " + r.second + "\n";
    return s;
}

// The count line is taken from the list itself, so it agrees with the blocks that follow; an empty
// list gives a count of 0 and no blocks.
inline std::string file_text(const std::vector<std::pair<std::string, std::vector<Row>>>& types) {
    std::string s = "# flight types\n\"AutoFlier Data File v1\"\n\"Number Of AutoFlier Types:\" " +
                    std::to_string(types.size()) + "\n";
    // Types are numbered from 1 in the file, so the first entry is headed "AutoFlier Type 1".
    for (size_t i = 0; i < types.size(); ++i) s += type_text(static_cast<int>(i + 1), types[i].first, types[i].second);
    return s;
}

inline constexpr int32_t M = 1024;
inline constexpr int32_t CELL = 102400;             // 100 m samples
// Sample 100 plus 40000 of the 102400 units to the next, so a helicopter starts between samples
// and not on one.
inline constexpr int32_t HERE = 100 * CELL + 40000;  // well inside the window
// Velocities are world units per 1024 ms, so a knot counts as half a metre in that time.
inline constexpr int32_t KNOT = 512;

class FlierFixture : public objects_test::ObjectsFixture {
protected:
    void SetUp() override {
        ObjectsFixture::SetUp();
        // Types loaded earlier are dropped first, and the file has to be written before the read
        // below, so that each test starts with VORTAK alone.
        free_heli_data();
        write("data/new_heli.dat", file_text({{"VORTAK", type_rows()}}));
        new_read_heli_data();
        // Room for the widget after the object's own record.
        heli_class_ = create_class(sizeof(ClassRecord), "FlierHeli",
                                   static_cast<int32_t>(sizeof(AMobileData) + sizeof(FlierData)), class_a_mobile);
        // The offset given here must equal the size of the object's own record used in the class
        // size above, or the widget's data would overlap that record or run past the end.
        setup_flier_widget(heli_class_, static_cast<int32_t>(sizeof(AMobileData)));
        flat_ground(0);
        // Fifty frames make a second; the tests' frame counts rely on it, as 3000 frames for 60 s.
        frame_ms = 20;
        set_viewer_object(0);
        terrain_class_probe = [](int32_t, int32_t) { return 0; };
    }
    void TearDown() override {
        // The message goes to the helicopters themselves, so it must be sent before
        // kill_all_objects.
        for (int32_t id : made_) send1(id, getsym("remove_from_avoidance_handler"));
        made_.clear();
        terrain_class_probe = nullptr;
        retired().push_back(heli_class_);
        kill_all_objects();
        free_heli_data();
        ObjectsFixture::TearDown();
    }
    // The window over samples 0..255, every height `metres`.
    static void flat_ground(int16_t metres) {
        // The grid is allocated only once and then reused, which is why the loops below rewrite
        // every height and type: a ridge raised by one test would otherwise stay for the next.
        if (terrain.window.heights == nullptr) alloc_terrain_grid(terrain.window, WINDOW_SAMPLES, WINDOW_SAMPLES);
        terrain.gap = 100;
        terrain.spacing = CELL;
        // With the origin at 0 a sample's index is its coordinate divided by CELL, which lets a
        // test place a ridge at 103 * CELL.
        terrain.origin_x = terrain.origin_z = 0;
        for (int i = 0; i < 4; ++i) terrain.ring_sizes[i] = 12;
        for (int i = 0; i < WINDOW_SAMPLES * WINDOW_SAMPLES; ++i) terrain.window.heights[i] = metres;
        for (int i = 0; i < WINDOW_SAMPLES * WINDOW_SAMPLES / 16; ++i) terrain.window.types[i] = 0;
    }
    // A helicopter of the demo type at (x, y, z), heading 0, level.
    int32_t make(int32_t x, int32_t y, int32_t z, const char* type = "VORTAK", int32_t clearance = 1100,
                 int32_t rest_pitch = 910) {
        const int32_t id = new_object(heli_class_);
        BaseData* at = base_data(id);
        at->x = x, at->y = y, at->z = z;
        // With a type name that isn't loaded, the widget's type and clearance stay 0 and later
        // orders leave the helicopter where it is. The default rest pitch of 910 is 5 degrees, at
        // 182 units a degree.
        send4(id, getsym("setup_my_flier_data"), reinterpret_cast<intptr_t>(type), clearance, rest_pitch);
        made_.push_back(id);
        return id;
    }
    static FlierData& f(int32_t id) { return *flier_data(id); }
    static BaseData& at(int32_t id) { return *base_data(id); }
    static int32_t fly(int32_t id, const FlierOrder& order) {
        // The order travels as an address inside an integer argument; the answer is the distance
        // left to the destination, or 0 for a helicopter without a known type.
        return static_cast<int32_t>(send2(id, getsym("new_auto_fly"), reinterpret_cast<intptr_t>(&order)));
    }
    static const FlierType& demo() { return *flier_type(flier_type_handle("VORTAK")); }

    ClassRecord* heli_class_ = nullptr;
    std::vector<int32_t> made_;
};

}  // namespace flier_test
