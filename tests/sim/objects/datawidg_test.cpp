// DATA_WIDGET: its keys, the dead shape default, and its state lines.
#include "sim/objects/datawidg.h"

#include <cstddef>
#include <cstdint>

#include "objects_fixture.h"

namespace {

using namespace objects_test;

// Drives the DATA_WIDGET of a small test class through its messages and checks the widget fields,
// the replies and a saved file. Unit places the widget behind the world data, and SetUp installs
// it at that offset in the class from which the tests make their objects. Text goes in through
// dw_read or dw_load. Repeated reads of one object show which fields fall back to defaults and
// which keep their value.
struct Unit {
    AWorldData world;
    DataWidget widget;
};

class DataWidgetTest : public ObjectsFixture {
protected:
    void SetUp() override {
        ObjectsFixture::SetUp();
        unit_ = create_class(sizeof(ClassRecord), "Unit", sizeof(Unit), class_a_world);
        add_data_widget(unit_, offsetof(Unit, widget));
        retired().push_back(unit_);
    }
    // Wipes body_ first so nothing of an earlier body remains, then adds a space so the last word
    // is followed by a separator too. The size is the text length without its terminator.
    int32_t dw_read(int32_t id, const char* text) {
        body_ = RecordBody{};
        std::snprintf(body_.text, sizeof body_.text, "%s ", text);
        body_.size = static_cast<int32_t>(std::strlen(body_.text));
        return static_cast<int32_t>(send2(id, getsym("dw_fd_read"), reinterpret_cast<intptr_t>(&body_)));
    }
    ClassRecord* unit_ = nullptr;
};

TEST_F(DataWidgetTest, MissionCategoryByPrefix) {
    struct Case {
        const char* body;
        int32_t category, given;
    };
    // An unmatched word such as zebra still sets category_given to 1, while a body without
    // :Mission leaves both at 0, so category 0 alone does not tell the two apart.
    const Case cases[] = {{":Mission helis", 7, 1},       {":Mission PRIMARYTARGETS", 8, 1},
                          {":Mission zebra", 0, 1},        {":Armour 4", 0, 0},
                          {":Mission Secondary", 9, 1},    {":Mission VORTAKS_ALL", 1, 1}};
    for (const Case& c : cases) {
        const int32_t id = new_object(unit_);
        dw_read(id, c.body);
        EXPECT_EQ(data_widget(id)->mission_category, c.category) << c.body;
        EXPECT_EQ(data_widget(id)->category_given, c.given) << c.body;
    }
}

TEST_F(DataWidgetTest, DeadShapeDefaultsOnceAndIsKept) {
    const int32_t id = new_object(unit_);
    dw_read(id, ":Armour 3");
    EXPECT_STREQ(data_widget(id)->dead_shape, "invis.fsd");
    // Writing another name into the field makes the next read telling: a default applied on every
    // read would bring back invis.fsd.
    std::snprintf(data_widget(id)->dead_shape, DEAD_SHAPE_SIZE, "%s", "tank_dead.fsd");
    dw_read(id, ":Armour 3");
    EXPECT_STREQ(data_widget(id)->dead_shape, "tank_dead.fsd");
    EXPECT_EQ(send1(id, getsym("get_armour_val")), 3);
    // The 49-character name is cut to 31. This body has no :Armour, so armour falls from 3 to 0,
    // unlike the dead shape, which outlives a read that omits it.
    dw_read(id, ":DeadShape a_very_long_wreck_shape_name_beyond_the_field.fsd");
    EXPECT_EQ(std::strlen(data_widget(id)->dead_shape), 31u);
    EXPECT_EQ(send1(id, getsym("get_armour_val")), 0);
}

TEST_F(DataWidgetTest, ConflagAndArmourDefaults) {
    const int32_t id = new_object(unit_);
    dw_read(id, ":Conflag 30 5 :Armour 12");
    EXPECT_EQ(data_widget(id)->conflag_time, 3000);
    EXPECT_EQ(data_widget(id)->conflag_value, 5);
    EXPECT_EQ(data_widget(id)->armour, 12);
    // Seconds beyond what centiseconds hold saturate instead of wrapping.
    struct Case {
        const char* body;
        int32_t time;
    };
    // 21474836 * 100 = 2147483600 still fits; 30000000 * 100 = 3000000000 does not and stops at
    // INT32_MAX.
    const Case cases[] = {{":Conflag 21474836 1", 2147483600},
                          {":Conflag 30000000 1", INT32_MAX},
                          {":Conflag 2147483647 1", INT32_MAX},
                          {":Conflag -30000000 1", INT32_MIN}};
    for (const Case& c : cases) {
        dw_read(id, c.body);
        EXPECT_EQ(data_widget(id)->conflag_time, c.time) << c.body;
    }
    // Without its keys conflag_value becomes 1, not 0, while time and armour become 0.
    dw_read(id, ":Mission TROOPS");
    EXPECT_EQ(data_widget(id)->conflag_time, 0);
    EXPECT_EQ(data_widget(id)->conflag_value, 1);
    EXPECT_EQ(data_widget(id)->armour, 0);
}

TEST_F(DataWidgetTest, SaveAndLoadRoundTrip) {
    const int32_t id = new_object(unit_);
    dw_read(id, ":Mission GRUNITS :DeadShape wreck.fsd :Armour 6 :Conflag 2 9");
    FileHandle* out = sfopen(data_path, "dw.txt", "w");
    ASSERT_NE(out, nullptr);
    send2(id, getsym("dw_save"), reinterpret_cast<intptr_t>(out));
    // The file must be closed before it is opened again for reading.
    sfclose(out);
    const int32_t copy = new_object(unit_);
    FileHandle* in = sfopen(data_path, "dw.txt", "r");
    EXPECT_NE(send2(copy, getsym("dw_load"), reinterpret_cast<intptr_t>(in)), 0);
    sfclose(in);
    const DataWidget& a = *data_widget(id);
    const DataWidget& b = *data_widget(copy);
    EXPECT_EQ(b.mission_category, 5);
    EXPECT_EQ(b.category_given, a.category_given);
    EXPECT_EQ(b.armour, 6);
    EXPECT_EQ(b.conflag_time, 200);
    EXPECT_EQ(b.conflag_value, 9);
    EXPECT_STREQ(b.dead_shape, "wreck.fsd");
    const int32_t bare = make(stander_);
    EXPECT_EQ(send2(bare, getsym("dw_load"), 0), 0);
}

TEST_F(DataWidgetTest, InstallationFaults) {
    EXPECT_EXIT(add_data_widget(nullptr, 0), fatal_exit, "Unable to setup widget at Sim.Datawidg:[0-9]+: class is NULL");
    // SetUp has already installed the widget on unit_, so a second install ends in the name clash.
    EXPECT_EXIT(add_data_widget(unit_, 0), fatal_exit, "Unique name DATA_WIDGET already assigned in Unit");
}

}  // namespace
