// Shared set-up for the cluster tests: the object fixture's world with the
// scenery classes, repeat scenery switched on, area 4's grid and its cluster
// directory "cluster/utah" in the temporary data tree.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "../objects/objects_fixture.h"
#include "dunmoss/world/worldfile.h"
#include "sim/scenery/cluster.h"
#include "sim/scenery/repeat.h"
#include "sim/shell/user_config.h"

namespace cluster_test {

using objects_test::fatal_exit;

class ClusterFixture : public objects_test::ObjectsFixture {
protected:
    void SetUp() override {
        ObjectsFixture::SetUp();
        std::filesystem::create_directories(temp_.path() / "cluster" / "utah");
        ASSERT_EQ(init_repeat_class(), 1);
        ASSERT_EQ(init_cluster_class(), 1);
        ASSERT_EQ(init_cluscalc_class(), 1);
        scenery_switch = 1;
        setup_repeat_blocks(4);
        clear_cluster_records();
    }
    void TearDown() override {
        clear_cluster_records();
        kill_all_objects();
        free_repeat_blocks();
        for (const char* name : {"Repeat", "Cluster", "Cluscalc"}) {
            if (ClassRecord* c = class_by_name(name)) retired().push_back(c);
        }
        ObjectsFixture::TearDown();
    }
    void write_cluster(const std::string& name, const std::string& text) {
        write("cluster/utah/" + name, text);
    }
    // Loads a world file of the given records (each a whole record line).
    void load_world(const std::string& records) {
        write("data/test.wld", "KVRPC 5\n" + records + "Paths 0 1\n");
        load_worldfile(data_path, "test.wld", nullptr);
        flush_world_lists();
    }
};

}  // namespace cluster_test
