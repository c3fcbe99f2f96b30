// The GUI controller: its id, the disc check, story videos and the GUI
// strings it owns.
#include "../shell/front_end_fixture.h"

#include "sim/common/gui_text.h"
#include "dunmoss/graphics/graphics.h"
#include "dunmoss/runtime/lists.h"
#include "dunmoss/world/world.h"
#include "dunmoss/video/movie.h"
#include "sim/common/mode_state.h"
#include "sim/screens/gui_controller.h"

namespace {

using front_end_test::FrontEndTest;

using GuiControllerTest = FrontEndTest;

TEST_F(GuiControllerTest, DiscCheckAlwaysFindsTheDisc) {
    const int32_t controller = new_object(class_gui_controller);
    EXPECT_EQ(send2(controller, getsym("check_cd"), 71), 1);
    delete_object(controller);
}

// Without a video directory the story video is skipped, never left waiting
// for a disc, and the screen after it is still entered.
TEST_F(GuiControllerTest, StoryVideosNeverWait) {
    const int32_t controller = new_object(class_gui_controller);
    const int32_t campaign = new_object(screen_class());
    getsym("campaign")->value = make_object_value(campaign);
    pending_story_video = 0;
    send2(controller, getsym("play_video"), 1);
    EXPECT_EQ(pending_story_video, 0);
    EXPECT_EQ(sends(), (front_end_test::Lines{"campaign GUI_enter"}));
    getsym("campaign")->value = make_int_value(0);
    delete_object(campaign);
    delete_object(controller);
}

TEST_F(GuiControllerTest, DestroyFreesTheStringsOnce) {
    const std::string text = "one\ntwo\n";
    read_gui_strings_from(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    const int32_t controller = new_object(class_gui_controller);
    ASSERT_EQ(gui_controller_object(), controller);
    delete_object(controller);
    EXPECT_EQ(gui_controller_object(), 0);
    EXPECT_EQ(gui_strings[0], nullptr);
    // A second controller going away finds nothing left to free.
    delete_object(new_object(class_gui_controller));
    EXPECT_EQ(gui_strings[1], nullptr);
}

}  // namespace
