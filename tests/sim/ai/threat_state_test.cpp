// The Threat's results file and snapshot text: "result.dat" byte for byte in
// the user directory, snapshots that load back into the same state, and the
// snapshots a loader refuses.
#include <fstream>
#include <iterator>

#include "sim/ai/threat_fixture.h"

namespace threat_test {
namespace {

class ThreatStateTest : public ThreatFixture {
protected:
    // A Threat in use: two helicopters with threats, men, radars, results.
    void fill() {
        const int32_t heli = unit(mover_, 2, 0, 0, 0);
        const int32_t wingman = unit(mover_, 2, 100, 0, 0);
        send("setup_heli_list", heli);
        send("setup_heli_list", wingman);
        const int32_t tank = unit(stander_, 1, 50000, 0, 0);
        send("inform", tank, 1);
        send("set_weapon_selected", wingman, 2);
        game_time = 3000;
        send("vortak_assigned_threat", heli, tank);
        send("setup_man_list", 12);
        send("setup_man_list", -5);
        send("radar_inform", tank, 1);
        ThreatResults& r = threat().results;
        r.header = 77;
        r.rows[2][0] = 9;
        r.rows[2][5] = 4;
        threat().reserved2 = 3;
    }
    std::string save(int32_t id, const char* name = "threat.txt") {
        FileHandle* out = sfopen(data_path, name, "w");
        EXPECT_NE(out, nullptr);
        EXPECT_EQ(send2(id, getsym("save_state"), reinterpret_cast<intptr_t>(out)), id);
        sfclose(out);
        return read_text(temp_.path() / "data" / name);
    }
    // Loads a snapshot text into a new Threat; its answer.
    intptr_t load(int32_t id, const std::string& text) {
        write("data/load.txt", text);
        FileHandle* in = sfopen(data_path, "load.txt", "r");
        char class_name[32];
        EXPECT_EQ(sfread_token(in, class_name, sizeof class_name), 1);
        const intptr_t answer = send2(id, getsym("load_state"), reinterpret_cast<intptr_t>(in));
        sfclose(in);
        return answer;
    }
    // The snapshot with the value on line `line` (counted from the first line
    // after the A_world part) replaced.
    static std::string with_line(const std::string& text, size_t first, size_t line, const std::string& value) {
        size_t start = first;
        for (size_t i = 0; i < line; ++i) start = text.find('\n', start) + 1;
        const size_t end = text.find('\n', start);
        return text.substr(0, start) + value + text.substr(end);
    }
    int32_t fresh() {
        const int32_t id = new_object(class_threat);
        loose_.push_back(id);
        return id;
    }
};

TEST_F(ThreatStateTest, ResultsFileByteForByte) {
    ThreatResults& r = threat().results;
    r.header = 5;
    for (int row = 0; row < THREAT_RESULT_ROWS; ++row)
        for (int c = 0; c < THREAT_RESULT_COLUMNS; ++c) r.rows[row][c] = row * 100 + c;
    game_time = 200;
    threat_add_active_squad(31);
    threat_add_active_squad(32);
    game_time = 450;
    write_results_file(threater_, "result.dat");

    // The file layer ends lines as the game's text files do: CR LF.
    std::string expected = "\"RESULTS\"\r\n5\r\n";
    for (int row = 0; row < THREAT_RESULT_ROWS; ++row)
        for (int c = 0; c < THREAT_RESULT_COLUMNS; ++c) expected += std::to_string(row * 100 + c) + "\r\n";
    expected += "2\r\n32\r\n31\r\n";  // the active squads, newest first
    expected += "250\r\n450\r\n";     // the open period counted up to now
    const auto user = temp_.path() / "user";
    EXPECT_EQ(read_text(user / "result.dat"), expected);
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(user)) files += entry.is_regular_file();
    EXPECT_EQ(files, 1u) << "no temporary file is left behind";
    EXPECT_FALSE(std::filesystem::exists(temp_.path() / "result.dat")) << "nothing in the working tree";
    EXPECT_FALSE(std::filesystem::exists(temp_.path() / "data" / "result.dat"));

    write_results_file(0, "result.dat");  // no Threat: nothing written
    EXPECT_EQ(read_text(user / "result.dat"), expected);
}

TEST_F(ThreatStateTest, ResultsInitialisationKeepsHeaderAndRowValues) {
    ThreatResults& r = threat().results;
    r.header = 8;
    r.rows[1][0] = 6;
    r.rows[1][1] = 3;
    r.active_total = 99;
    init_threater(threater_);
    EXPECT_EQ(r.header, 8);
    EXPECT_EQ(r.rows[1][0], 6);
    EXPECT_EQ(r.rows[1][1], 0);
    EXPECT_EQ(r.active_total, 0);
    EXPECT_EQ(live_object("Threater"), threater_);
}

TEST_F(ThreatStateTest, SnapshotLoadsBackIntoTheSameState) {
    fill();
    const std::string text = save(threater_);
    const int32_t copy = fresh();
    ASSERT_EQ(load(copy, text), copy);
    const ThreatData& a = threat();
    const ThreatData& b = *threat_data(copy);
    EXPECT_EQ(b.heli_count, 2);
    EXPECT_EQ(b.reserved2, 3);
    for (int i = 0; i < THREAT_SLOTS; ++i) {
        EXPECT_EQ(b.heli[i], a.heli[i]);
        EXPECT_EQ(b.assigned_threat[i], a.assigned_threat[i]);
        EXPECT_EQ(b.assigned_distance[i], a.assigned_distance[i]);
        EXPECT_EQ(b.weapon_technology[i], a.weapon_technology[i]);
        EXPECT_EQ(items(b.threat_list[i]), items(a.threat_list[i])) << i;
    }
    EXPECT_EQ(b.assigned_time[0], 3000);
    EXPECT_EQ(b.man_count, 2);
    EXPECT_EQ(items(b.radar_list), items(a.radar_list));
    EXPECT_EQ(b.results.header, 77);
    EXPECT_EQ(b.results.rows[2][5], 4);
    EXPECT_TRUE(items(get_threat_all_list()).empty()) << "loading empties the world lists";
    // From the matrix on (the engine attaches a loaded object afresh, so its
    // flags differ), the loaded state saves the same text.
    const std::string again = save(copy, "again.txt");
    const size_t from = text.find("4096 0 0 0 4096");
    ASSERT_NE(from, std::string::npos);
    EXPECT_EQ(again.substr(again.find("4096 0 0 0 4096")), text.substr(from));
}

TEST_F(ThreatStateTest, SnapshotsTheLoaderRefuses) {
    fill();
    const std::string text = save(threater_);
    // The Threat's own values follow the A_world part: reserved 1 (0),
    // reserved 2 (3) and the helicopter count (2).
    const size_t own = text.find("\n0\r\n3\r\n2\r\n") + 1;
    ASSERT_NE(own, 0u);
    struct Case {
        const char* value;
        const char* fatal;
    };
    for (const Case& c : {Case{"7", "error in threat_load"}, Case{"-1", "error in threat_load"}}) {
        const std::string bad = with_line(text, own, 2, c.value);
        EXPECT_EXIT(load(fresh(), bad), fatal_exit, c.fatal) << c.value;
    }
    // The man count stands after the six slots (eight values and a list each).
    const size_t men_at = text.find("\n2\r\n0\r\n12\r\n");
    ASSERT_NE(men_at, std::string::npos);
    const std::string negative = text.substr(0, men_at + 1) + "-2" + text.substr(men_at + 2);
    EXPECT_EXIT(load(fresh(), negative), fatal_exit, "error in threat_load");
    std::string label = text;
    label.replace(label.find("\"RESULTS\""), 9, "\"RESULTZ\"");
    EXPECT_EXIT(load(fresh(), label), fatal_exit, "results file error,should be <RESULTS> is <RESULTZ>");
    // A cut snapshot is refused without a fault.
    const int32_t cut = fresh();
    EXPECT_EQ(load(cut, text.substr(0, text.size() / 2)), 0);
}

}  // namespace
}  // namespace threat_test
