// The demo world file in data/ with the demo classes: every record loads
// into its class, bodies are read by key, the forward reference by name is
// filled, and a saved copy loads into the same objects and saves the same.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "dunmoss/maths/trig.h"
#include "dunmoss/runtime/clock.h"
#include "dunmoss/runtime/symbols.h"
#include "dunmoss/scene/shape.h"
#include "dunmoss/world/objects.h"
#include "dunmoss/world/world.h"
#include "dunmoss/world/worldfile.h"
#include "support/files.h"
#include "tools/worldkit/demo_classes.h"

namespace {

namespace fs = std::filesystem;

// data/ of the source tree this test was built from.
fs::path source_data() { return fs::path(VORTAK_SOURCE_DIR) / "data"; }

// One plain triangle under each name the demo world uses: the world, not
// the shapes, is under test here.
const char* const SHAPE_NAMES[] = {"crate.fsd", "pallet.fsd", "sign.fsd", "pane.fsd", "wire.fsd"};
// The same text serves all five names, so a record's shape can load without the real shape files.
constexpr const char* PLAIN_SHAPE = "2 KVRShape 1\n100\n3\n0 0 0\n2048 0 0\n0 2048 0\n1\n2A 3 0 1 2\n";

class DemoWorld : public ::testing::Test {
protected:
    void SetUp() override {
        // The comma expression runs these set-ups once per process. Symbols therefore outlive a
        // test, while objects and classes are set up anew each time.
        static const bool ready = (setup_symbols(), setup_symbol_t(), setup_trig_tables(), true);
        (void)ready;
        // Set-up makes these classes again, so the old records are noted first to keep them
        // reachable. The list is only added to, never read.
        for (ClassRecord* c : {class_base, class_world, class_mobile}) retired().push_back(c);
        setup_objects();
        setup_world();
        // Must come before make_demo_classes, after which these names lead to the new records.
        for (const char* c : {"Crate", "Beacon", "Marker"}) retired().push_back(class_by_name(c));
        worldkit::make_demo_classes();
        path = test_files::set_up_file_path(dir.path(), "");
        ASSERT_NE(path, nullptr);
        for (const char* name : SHAPE_NAMES) test_files::write_file(dir.path() / "shapes" / name, PLAIN_SHAPE);
        shapes = fileio_new_path((dir.dir_name() + "shapes/").c_str(), nullptr);
        // Drops shapes held from before, so that the ones used are loaded from this test's
        // directory.
        release_shapes();
        // The shape and texture directories are program-wide; the old ones are kept for TearDown
        // to restore.
        old_shapes = set_shape_dir(shapes);
        old_textures = set_shape_texture_dir(shapes);
        // Working on a copy keeps the saves in the temporary directory and off the source tree.
        fs::copy_file(source_data() / "demo.wld", dir.path() / "demo.wld");
    }
    // Objects go before the shapes they point at, and the old directories are back in place before
    // the file layer is tidied up.
    void TearDown() override {
        kill_all_objects();
        release_shapes();
        set_shape_dir(old_shapes);
        set_shape_texture_dir(old_textures);
        fileio_tidyup();
    }

    static std::vector<ClassRecord*>& retired() {
        // Allocated and never deleted, so no destructor runs at exit and the records stay
        // reachable to the end.
        static auto* kept = new std::vector<ClassRecord*>;
        return *kept;
    }

    // The ids are copied in list order, so the list can be freed here. It uses EXPECT because
    // ASSERT can't be used in a function that returns a value.
    std::vector<int32_t> load(const char* name) {
        List* list = list_new();
        EXPECT_EQ(load_worldfile(path, name, list), 1);
        std::vector<int32_t> ids;
        // The list is circular and `list` itself is its head, so the walk ends on coming back to
        // it.
        for (ListNode* n = list->next; n != list; n = n->next) ids.push_back(static_cast<int32_t>(n->item));
        list_free(list);
        return ids;
    }

    // 0, which is no object's id, when the name isn't bound to an object.
    static int32_t named(const char* name) {
        const Symbol* symbol = getsym(name);
        return symbol->value.tag == TAG_OBJECT ? static_cast<int32_t>(symbol->value.payload) : 0;
    }

    test_files::TempDir dir{"demo_world"};
    FilePath* path = nullptr;
    FilePath* shapes = nullptr;
    FilePath* old_shapes = nullptr;
    FilePath* old_textures = nullptr;
};

TEST_F(DemoWorld, EveryRecordLoadsIntoItsClass) {
    const std::vector<int32_t> ids = load("demo.wld");
    ASSERT_EQ(ids.size(), 12u);
    EXPECT_EQ(worldfile_version, 5);
    std::map<std::string, int> classes;
    for (int32_t id : ids) {
        ++classes[object_record(id)->object_class->name];
        EXPECT_TRUE(list_contains(id, world_list())) << id;
    }
    // The counts add up to the twelve records: 2 + 4 + 2 + 1 + 3.
    EXPECT_EQ(classes, (std::map<std::string, int>{{"Beacon", 2}, {"Crate", 4}, {"Marker", 2}, {"Mobile", 1}, {"World", 3}}));

    // The first record watches a crate that a later record defines.
    const auto* gate = instance_as<worldkit::BeaconData>(named("beacon_gate"));
    ASSERT_NE(gate, nullptr);
    EXPECT_EQ(gate->watched, named("crate_far"));
    EXPECT_EQ(object_record(gate->watched)->object_class, class_by_name("Crate"));
    EXPECT_EQ(gate->period, 50);
    EXPECT_EQ(instance_as<worldkit::BeaconData>(named("beacon_far"))->watched, named("beacon_gate"));

    const auto* sign = instance_as<worldkit::MarkerData>(named("sign_post"));
    ASSERT_NE(sign, nullptr);
    EXPECT_EQ(std::vector<int>(sign->colour, sign->colour + 3), (std::vector<int>{200, 40, 40}));
    EXPECT_STREQ(sign->note, "keep left");
    EXPECT_STREQ(instance_as<worldkit::CrateData>(named("crate_far"))->label, "far end");
    const WorldData* crate = world_data(named("crate_right"));
    EXPECT_EQ((Vector{crate->base.x, crate->base.y, crate->base.z}), (Vector{5632, 0, 36864}));
    EXPECT_NE(crate->shape, nullptr);

    // Beacons update on their period.
    frame_delta = 25;
    update_world_objects();
    update_world_objects();
    EXPECT_EQ(gate->blinks, 1);
    EXPECT_EQ(instance_as<worldkit::BeaconData>(named("beacon_far"))->blinks, 5);
}

TEST_F(DemoWorld, ASavedCopyLoadsAndSavesTheSame) {
    load("demo.wld");
    ASSERT_EQ(save_worldfile(path, "first.wld", nullptr), 1);
    std::vector<WorldData> before;
    for (const ListNode* n = world_list()->next; n != world_list(); n = n->next) {
        // Copied by value, since kill_all_objects frees the instances. The shapes aren't released
        // in between, so their pointers can still be compared.
        before.push_back(*world_data(static_cast<int32_t>(n->item)));
    }
    kill_all_objects();

    const std::vector<int32_t> ids = load("first.wld");
    ASSERT_EQ(ids.size(), before.size());
    // Compared by position: the loaded ids must come in the order the world list had before the
    // save.
    for (size_t i = 0; i < ids.size(); ++i) {
        const WorldData* after = world_data(ids[i]);
        EXPECT_EQ((Vector{after->base.x, after->base.y, after->base.z}),
                  (Vector{before[i].base.x, before[i].base.y, before[i].base.z}))
            << i;
        EXPECT_EQ(after->matrix, before[i].matrix) << i;
        EXPECT_EQ(after->shape, before[i].shape) << i;
    }
    EXPECT_EQ(instance_as<worldkit::BeaconData>(named("beacon_gate"))->watched, named("crate_far"));
    ASSERT_EQ(save_worldfile(path, "second.wld", nullptr), 1);
    // Byte for byte against the first save and not against demo.wld, whose text need not be laid
    // out as the writer does it.
    EXPECT_EQ(test_files::read_file(dir.path() / "second.wld"), test_files::read_file(dir.path() / "first.wld"));
}

}  // namespace
