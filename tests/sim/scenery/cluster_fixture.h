// Shared set-up for the cluster tests: the repeated-scenery fixture (the
// class Repeat, scenery on, shapes "house.fsd" and "ruin.fsd", the user
// directory in the fixture's folder) with the Cluster and Cluscalc classes
// and area 4's grid over the cluster directory "cluster/utah".
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "dunmoss/world/worldfile.h"
#include "repeat_fixture.h"
#include "sim/scenery/cluster.h"
#include "sim/common/user_config.h"

namespace cluster_test {

using objects_test::fatal_exit;
using repeat_test::METRE;

class ClusterFixture : public repeat_test::RepeatFixture {
protected:
    void SetUp() override {
        RepeatFixture::SetUp();
        ASSERT_EQ(init_cluster_class(), 1);
        ASSERT_EQ(init_cluscalc_class(), 1);
        setup_repeat_blocks(4);
        clear_cluster_records();
    }
    void TearDown() override {
        clear_cluster_records();
        for (const char* name : {"Cluster", "Cluscalc"}) {
            if (ClassRecord* c = class_by_name(name)) retired().push_back(c);
        }
        RepeatFixture::TearDown();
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
