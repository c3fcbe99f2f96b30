// Cluster objects of a world file: registration, the immediate keys and
// their faults, and the mission set-up that consumes the records.
#include <filesystem>
#include <string>

#include "cluster_fixture.h"

namespace {

using namespace cluster_test;

// Builds world files of Cluster records, loads them, and checks what is queued and then what is
// placed in area 4's grid. Loading turns each ClusterFile key into an instance under its file's
// name in the pending records. setup_cluster, or a SetupCluster or Write key met during the load,
// later reads the named files and uses those records up. Cluster files therefore have to be
// written before that reading, which for the two keys means before load_world. The pending records
// and clusters_placed are global, so tests that check clusters_placed set it first.
std::string cluster_line(const char* name, const char* position, const char* angles, const std::string& body) {
    return std::string("Cluster ") + name + " " + position + " " + angles + " nil ( " + body + ")\n";
}

class ClusterTest : public ClusterFixture {};

TEST_F(ClusterTest, ClusterFilesRegisterInstancesInFirstRegistrationOrder) {
    const std::string long_name(40, 'c');  // past the old 31-character field
    // The first and third lines name the same file, so four Cluster lines give three records. A
    // record keeps the place of its first mention: town.dat stays at index 0 although its second
    // instance comes after farm.dat. Cluster names play no part in this, and "nil" is accepted.
    load_world(cluster_line("c1", "100.5 2 200", "0 0 0", "(:ClusterFile town.dat)") +
               cluster_line("c2", "-300 0 50", "0 90 0", "(:ClusterFile farm.dat)") +
               cluster_line("nil", "10 0 20", "0 90 0", "(:ClusterFile town.dat)") +
               cluster_line("c4", "0 0 0", "0 -90 0", "(:ClusterFile " + long_name + ")"));
    const auto& records = pending_cluster_records();
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].name, "town.dat");
    EXPECT_EQ(records[1].name, "farm.dat");
    EXPECT_EQ(records[2].name, long_name);
    ASSERT_EQ(records[0].instances.size(), 2u);
    const cluster_instance& a = records[0].instances[0];
    // Positions are written in metres and may have a fraction: 100.5 becomes 100 whole metres and
    // a half.
    EXPECT_EQ(a.x, 100 * METRE + METRE / 2);
    EXPECT_EQ(a.y, 2 * METRE);
    EXPECT_EQ(a.z, 200 * METRE);
    EXPECT_EQ(a.heading, 0);
    const cluster_instance& b = records[0].instances[1];
    EXPECT_EQ(b.x, 10 * METRE);
    // Headings are 16-bit angles, about 182 units to a degree. 90 * 182 is 16380 while an exact
    // quarter turn is 16384, hence the tolerance of 8. The cast reads the value as signed, so the
    // -90 of c4 compares as about -16380 and not as 49152.
    EXPECT_NEAR(static_cast<int16_t>(b.heading), 90 * 182, 8);
    EXPECT_NEAR(static_cast<int16_t>(records[2].instances[0].heading), -90 * 182, 8);
    // The Cluster objects live only while the file is read.
    EXPECT_EQ(list_count(world_list()), 0);
    EXPECT_EQ(list_count(kill_list()), 0);
}

TEST_F(ClusterTest, WithSceneryOffClustersAreKilledUnread) {
    scenery_switch = 0;
    // With scenery on, the second record would be fatal twice over: it sets an x angle and has no
    // ClusterFile. Getting past this load at all shows that the bodies and angles were not
    // examined.
    load_world(cluster_line("c1", "0 0 0", "0 0 0", "(:ClusterFile town.dat)") +
               cluster_line("c2", "0 0 0", "10 0 0", "(:Nothing)"));
    EXPECT_TRUE(pending_cluster_records().empty());
    EXPECT_EQ(list_count(kill_list()), 0);
}

TEST_F(ClusterTest, FaultyClustersAreFatal) {
    struct Case {
        std::string record;
        const char* message;
    };
    // Only the y angle may be set: the first two cases break this on x and on z, the second beside
    // a legal heading. The last two lack the key, and an unnamed cluster gets its own wording. The
    // messages are regular expressions, so literal brackets are escaped.
    const Case cases[] = {
        {cluster_line("c1", "0 0 0", "10 0 0", "(:ClusterFile town.dat)"),
         "Cluster <c1> has bad angles \\(don't set x or z angle\\)"},
        {cluster_line("c1", "0 0 0", "0 45 -5", "(:ClusterFile town.dat)"), "Cluster <c1> has bad angles"},
        {cluster_line("c1", "0 0 0", "0 0 0", "(:Strength 5)"), "Cluster <c1> not got a ClusterFile"},
        {cluster_line("nil", "0 0 0", "0 0 0", ""), "There is a Cluster with no ClusterFile"},
    };
    for (const Case& c : cases) {
        // The load runs in a child process, so a case leaves no half-read world or record behind
        // for the next one.
        EXPECT_EXIT(load_world(c.record), fatal_exit, c.message) << c.record;
    }
}

TEST_F(ClusterTest, SetupClusterReadsEveryRecordOnceAndMarksThemPlaced) {
    // A file holding only a comment and one with nothing in it are both valid, and neither is
    // fatal.
    write_cluster("town.dat", "# empty for now\n");
    write_cluster("farm.dat", "");
    // Cleared first, so that the 1 seen below can only come from setup_cluster.
    clusters_placed = 0;
    load_world(cluster_line("c1", "0 0 0", "0 0 0", "(:ClusterFile town.dat)") +
               cluster_line("c2", "0 0 0", "0 0 0", "(:ClusterFile farm.dat)"));
    ASSERT_EQ(pending_cluster_records().size(), 2u);
    setup_cluster();
    EXPECT_TRUE(pending_cluster_records().empty());
    EXPECT_EQ(clusters_placed, 1);
    // Nothing pending: nothing to read, still placed.
    setup_cluster();
    EXPECT_EQ(clusters_placed, 1);
}

TEST_F(ClusterTest, AMissingClusterFileIsFatal) {
    // Loading only notes the name and does not open the file, so this line passes and the fault
    // appears in setup_cluster.
    load_world(cluster_line("c1", "0 0 0", "0 0 0", "(:ClusterFile nowhere.dat)"));
    EXPECT_EXIT(setup_cluster(), fatal_exit, "Cluster file nowhere.dat not found");
}

TEST_F(ClusterTest, SetupClusterKeyReadsItsRecordAtOnce) {
    // farm.dat is deliberately not written. If the SetupCluster key read more than the record it
    // names, the load would end on the missing file. A key naming a file that no cluster
    // registered, like unknown.dat, is passed over without a fault.
    write_cluster("town.dat", "");
    load_world(cluster_line("c1", "0 0 0", "0 0 0", "(:ClusterFile town.dat)") +
               cluster_line("c2", "0 0 0", "0 0 0", "(:ClusterFile farm.dat)") +
               cluster_line("nil", "0 0 0", "0 0 0", "(:SetupCluster town.dat)") +
               cluster_line("nil", "0 0 0", "0 0 0", "(:SetupCluster unknown.dat)"));
    ASSERT_EQ(pending_cluster_records().size(), 1u);
    EXPECT_EQ(pending_cluster_records()[0].name, "farm.dat");
}

TEST_F(ClusterTest, TwoHeadingsTurnEachPlacementAboutItsOwnClusterOrigin) {
    // One line 10 m east of the origin, turned 30 degrees on its own.
    write_cluster("town.dat", "# one house\n10 2 0 0 30 0 house.fsd (:Strength 50 )\n");
    // The two blocks lie well apart, and the indexes used below rely on placements() giving block
    // (2, 2) before (9, 9).
    const Vector a = centre(2, 2), b = centre(9, 9);
    char records[512];
    // Records take whole metres here, so the division drops any remainder. The expected values
    // below repeat the same divide and multiply for that reason.
    std::snprintf(records, sizeof records,
                  "Cluster nil %d 0 %d 0 0 0 nil ( (:ClusterFile town.dat))\n"
                  "Cluster nil %d 0 %d 0 90 0 nil ( (:ClusterFile town.dat))\n",
                  a.x / METRE, a.z / METRE, b.x / METRE, b.z / METRE);
    load_world(records);
    setup_cluster();
    const auto all = placements();
    ASSERT_EQ(all.size(), 2u);
    const block_record& first = *all[0].second;
    const block_record& second = *all[1].second;
    EXPECT_EQ(first.owner, second.owner);  // one Repeat, far enough apart to share it
    EXPECT_EQ(first.location.x, a.x / METRE * METRE + 10 * METRE);
    EXPECT_EQ(first.location.y, 2 * METRE);
    EXPECT_EQ(first.location.z, a.z / METRE * METRE);
    // Turned by 90 degrees: east becomes north (a 16-bit angle of 16380 is a hair short).
    EXPECT_NEAR(second.location.x, b.x / METRE * METRE, 256);
    EXPECT_NEAR(second.location.z, b.z / METRE * METRE + 10 * METRE, 256);
    Angles turned{};
    angles_from_matrix(&first.location.matrix, turned);
    EXPECT_NEAR(turned.heading, 30 * 182, 8);
    angles_from_matrix(&second.location.matrix, turned);
    // The line's own 30 degrees add to the cluster's 90. Two rounded angles are summed, so the
    // tolerance is double that of the single heading above.
    EXPECT_NEAR(turned.heading, 120 * 182, 16);

    RepeatData* data = repeat_data(first.owner);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->normal_shape, get_shape("house.fsd"));
    // Keys in the brackets of a cluster line are applied to the Repeat that owns the placements,
    // here its strength.
    EXPECT_EQ(object_strength(data->amobile.mobile.world), 50);
    EXPECT_NE(data->amobile.mobile.world.render_flags & RENDER_HIDDEN, 0u);
    EXPECT_TRUE(list_contains(first.owner, world_list()));
}

TEST_F(ClusterTest, LinesTheFiltersExcludeMakeNoRepeat) {
    // The z offsets of 0, 8, 16 and 24 m serve as labels: they tell which lines survived.
    write_cluster("mixed.dat",
                  "0 0 0 0 0 0 house.fsd ((:levels STRONG) )\n"
                  "0 0 8 0 0 0 house.fsd ((:levels WEAK +) )\n"
                  "0 0 16 0 0 0 house.fsd (:notdetails 2 )\n"
                  "0 0 24 0 0 0 house.fsd (:notdetails 1 )\n");
    // At this difficulty the STRONG line is dropped and the "WEAK +" line stays. In detail band 2
    // a notdetails of 2 is dropped and 1 stays, so the offsets left are 8 and 24.
    difficulty_level = 2;
    user_settings[CFG_WORLD_DETAIL] = 2;  // band 2
    const Vector a = centre(4, 4);
    char record[256];
    std::snprintf(record, sizeof record, "Cluster nil %d 0 %d 0 0 0 nil ( (:ClusterFile mixed.dat))\n", a.x / METRE,
                  a.z / METRE);
    load_world(record);
    setup_cluster();
    const auto all = placements();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].second->location.z, a.z / METRE * METRE + 8 * METRE);
    EXPECT_EQ(all[1].second->location.z, a.z / METRE * METRE + 24 * METRE);
    EXPECT_EQ(repeat_data(all[1].second->owner)->detail_threshold, 1);
    EXPECT_EQ(list_count(world_list()), 2);
}

TEST_F(ClusterTest, PlacementsOutsideTheGridAreFatal) {
    // Near the edge of the 32-bit range the sum must not wrap back inside.
    write_cluster("far.dat", "0 0 0 0 0 0 house.fsd ()\n");
    // The line's own offset and the cluster's origin are 2000000 m each, so the sum is what goes
    // out of range. With far.dat the origin alone is already off the grid.
    write_cluster("edge.dat", "2000000 0 0 0 0 0 house.fsd ()\n");
    for (const char* record : {"Cluster nil -5000 0 -5000 0 0 0 nil ( (:ClusterFile far.dat))\n",
                               "Cluster nil 2000000 0 100 0 0 0 nil ( (:ClusterFile edge.dat))\n"}) {
        load_world(record);
        EXPECT_EXIT(setup_cluster(), fatal_exit, "Bad block") << record;
        // setup_cluster ran in the child process, so the record is still pending here. Left in
        // place, it would make the next round stop on far.dat again and never test the edge.
        clear_cluster_records();
    }
}

TEST_F(ClusterTest, WriteKeyReadsAllRecordsAndClearsThePlacedMark) {
    write_cluster("town.dat", "0 0 0 0 0 0 house.fsd ()\n");
    write_cluster("farm.dat", "");
    // Set beforehand, so that the 0 below shows the Write key clearing it. farm.dat has to exist
    // too, since the key reads every pending record.
    clusters_placed = 1;
    load_world(cluster_line("c1", "0 0 0", "0 0 0", "(:ClusterFile town.dat)") +
               cluster_line("c2", "0 0 0", "0 0 0", "(:ClusterFile farm.dat)") +
               cluster_line("nil", "0 0 0", "0 0 0", "(:Write populate.dat)"));
    EXPECT_TRUE(pending_cluster_records().empty());
    EXPECT_EQ(clusters_placed, 0);
    // Every Repeat goes into the population file, in the user directory.
    const std::string text = test_files::read_file(temp_.path() / "user" / "cluster" / "utah" / "populate.dat");
    EXPECT_NE(text.find("house.fsd"), std::string::npos) << text;
}

}  // namespace
