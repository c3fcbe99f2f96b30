// The training-lesson screen stand-in: lessons and their times, and the
// mission start's first step inside a frame.
#include "sim/screens/utahgui_placeholder.h"

#include <gtest/gtest.h>

#include "dunmoss/gui/gui.h"
#include "dunmoss/maths/trig.h"
#include "dunmoss/runtime/alloc.h"
#include "dunmoss/runtime/symbols.h"
#include "dunmoss/world/objects.h"
#include "dunmoss/world/world.h"
#include "sim/missions/mission_placeholder.h"
#include "sim/common/mode_state.h"
#include "support/gui_classes.h"

namespace {

class UtahGuiTest : public ::testing::Test {
protected:
    void SetUp() override {
        static const bool ready = (setup_symbols(), setup_symbol_t(), setup_trig_tables(), block_alloc_setup(), true);
        (void)ready;
        gui_classes::retire({class_screen, class_utahgui, class_mission});
        setup_objects();
        setup_world();
        ASSERT_EQ(init_GUI_core_classes(), 1);
        ASSERT_EQ(init_GUI_widget_classes(), 1);
        ASSERT_EQ(init_UtahGUI_class(), 1);
        ASSERT_EQ(init_Mission_class(), 1);
        screen_ = new_object(class_utahgui);
        ASSERT_NE(utahgui_data(screen_), nullptr);
        game_update = GAME_MODE_GUI;
        mode_change_flag = REQUEST_NONE;
        in_frame = 0;
    }
    void TearDown() override {
        delete_object(screen_);
        in_frame = 0;
        mode_change_flag = REQUEST_NONE;
    }
    int32_t screen_ = 0;
};

TEST_F(UtahGuiTest, EachLessonHasItsTimeOfDay) {
    struct Case {
        int32_t lesson, time;
    };
    const Case cases[] = {{1, 700},  {2, 1000}, {3, 1300}, {4, 1600}, {5, 1900},
                          {6, 2300}, {0, 1300}, {7, 1300}, {-1, 1300}};
    for (const Case& c : cases) EXPECT_EQ(lesson_time(c.lesson), c.time) << c.lesson;
}

TEST_F(UtahGuiTest, SetLessonPicksOneOfTheSix) {
    EXPECT_EQ(lesson_time(utahgui_data(screen_)->lesson), 1300);  // a new screen flies lesson 3
    struct Case {
        intptr_t asked;
        int32_t lesson;
    };
    for (const Case& c : {Case{5, 5}, Case{1, 1}, Case{6, 6}, Case{0, 3}, Case{9, 3}}) {
        EXPECT_EQ(send2(screen_, getsym("set_lesson"), c.asked), screen_);
        EXPECT_EQ(utahgui_data(screen_)->lesson, c.lesson) << c.asked;
    }
}

TEST_F(UtahGuiTest, WithinAFrameOnlyTheRequestIsMade) {
    in_frame = 1;
    EXPECT_EQ(send1(screen_, getsym("fly_mission")), screen_);
    EXPECT_EQ(mode_change_flag, REQUEST_TRAINING);
    EXPECT_EQ(game_update, GAME_MODE_GUI);
    EXPECT_EQ(mission_object(), 0);
    EXPECT_EQ(viewer_object(), 0);
}

TEST_F(UtahGuiTest, SetFlightPicksAFlightOfItsOwnOrTheLesson) {
    EXPECT_EQ(utahgui_data(screen_)->flight, FLIGHT_LESSON);  // a new screen flies the lesson
    struct Case {
        intptr_t asked;
        int32_t flight;
    };
    for (const Case& c : {Case{FLIGHT_RANGE, FLIGHT_RANGE}, Case{FLIGHT_LAKE, FLIGHT_LAKE},
                          Case{FLIGHT_WING, FLIGHT_WING}, Case{FLIGHT_ENCOUNTER, FLIGHT_ENCOUNTER},
                          Case{FLIGHT_EFFECTS, FLIGHT_EFFECTS}, Case{0, FLIGHT_LESSON}, Case{6, FLIGHT_LESSON}, Case{-1, FLIGHT_LESSON}, Case{1 << 20, FLIGHT_LESSON}}) {
        EXPECT_EQ(send2(screen_, getsym("set_flight"), c.asked), screen_);
        EXPECT_EQ(utahgui_data(screen_)->flight, c.flight) << c.asked;
    }
    // The flights of their own lie in the first area at noon, each with its world.
    EXPECT_STREQ(TRAINING_FLIGHTS[FLIGHT_LESSON].code, "DA2");
    EXPECT_EQ(TRAINING_FLIGHTS[FLIGHT_LESSON].area, TRAINING_AREA);
    for (int32_t f : {FLIGHT_RANGE, FLIGHT_LAKE}) {
        EXPECT_EQ(TRAINING_FLIGHTS[static_cast<size_t>(f)].area, 1) << f;
        EXPECT_EQ(TRAINING_FLIGHTS[static_cast<size_t>(f)].time, 1200) << f;
    }
    EXPECT_STREQ(TRAINING_FLIGHTS[FLIGHT_RANGE].code, "RANGE");
    // The wingmen fly over the training area at noon.
    EXPECT_STREQ(TRAINING_FLIGHTS[FLIGHT_WING].code, "WING");
    EXPECT_EQ(TRAINING_FLIGHTS[FLIGHT_WING].area, TRAINING_AREA);
    EXPECT_EQ(TRAINING_FLIGHTS[FLIGHT_WING].time, 1200);
    // The effects flight shows the thermal view at night.
    EXPECT_STREQ(TRAINING_FLIGHTS[FLIGHT_EFFECTS].code, "EFFECTS");
    EXPECT_EQ(TRAINING_FLIGHTS[FLIGHT_EFFECTS].area, 1);
    EXPECT_EQ(TRAINING_FLIGHTS[FLIGHT_EFFECTS].time, 2200);
}

TEST_F(UtahGuiTest, AFlightChosenInAFrameWaitsForTheStart) {
    // The range button sets the flight and asks for the start in one click:
    // the choice must outlive the request, and the lesson stays as it was.
    in_frame = 1;
    send2(screen_, getsym("set_lesson"), 5);
    send2(screen_, getsym("set_flight"), FLIGHT_RANGE);
    EXPECT_EQ(send1(screen_, getsym("fly_mission")), screen_);
    EXPECT_EQ(mode_change_flag, REQUEST_TRAINING);
    EXPECT_EQ(utahgui_data(screen_)->flight, FLIGHT_RANGE);
    EXPECT_EQ(utahgui_data(screen_)->lesson, 5);
}

TEST_F(UtahGuiTest, OtherObjectsHaveNoLesson) {
    const int32_t other = new_object(class_screen);
    in_frame = 1;
    EXPECT_EQ(utahgui_fly_mission(other, 0, 0, 0, 0), 0);
    EXPECT_EQ(mode_change_flag, REQUEST_NONE);
    delete_object(other);
}

}  // namespace
