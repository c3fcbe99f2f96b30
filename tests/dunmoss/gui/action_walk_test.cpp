// Every message an action list read from a GUI file can reach, sent to an
// object of every toolkit class with the integers a file could give: none
// may read or write through them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "more_widgets_fixture.h"

namespace {

using gui_test::MoreWidgetsTest;

const char* const toolkit_classes[] = {
    "Gui_Base", "Gui_Manager", "Mouse", "Font", "Sound", "Graphic", "sRegion", "sToolTip",
    "Bitmap", "Animation", "Group", "Scroller", "sCursor", "Screen", "sButton", "OnOff",
    "State3", "TextEntry", "GUI_video", "sListBox", "Sim_config", "PopUp", "Video_player", "Probe",
};

// Addresses a file might aim at, and values that select the branches of
// handlers taking a kind or a flag first.
const intptr_t argument_sets[][3] = {
    {4096, 4096, 4096}, {1, 4096, 4096}, {2, 4096, 4096}, {3, 4096, 4096},
    {0, 0, 0},          {-1, -1, -1},    {1, 1, 4096},
};

void send_every_way(int32_t id, const Symbol* message, const intptr_t (&a)[3]) {
    // Only the send of the message's own arity reaches the handler.
    send1(id, message);
    send2(id, message, a[0]);
    send3(id, message, a[0], a[1]);
    send4(id, message, a[0], a[1], a[2]);
}

TEST_F(MoreWidgetsTest, NoMessageAFileCanReachTakesAnAddress) {
    const std::vector<std::string> names = gui_action_names();
    ASSERT_FALSE(names.empty());
    for (const char* address_taking : {"GUI_get_area", "GUI_do_action", "fd_read", "file_read", "GUI_set_text",
                                       "GUI_load_event", "GUI_move", "GUI_hit_test", "GUI_graphic_callback"}) {
        EXPECT_EQ(std::count(names.begin(), names.end(), address_taking), 0) << address_taking;
    }
    EXPECT_EXIT(
        {
            int walked = 0;
            for (const char* class_name : toolkit_classes) {
                ClassRecord* c = class_by_name(class_name);
                if (c == nullptr) std::exit(2);
                for (const std::string& name : names) {
                    const Symbol* message = getsym(name.c_str());
                    for (const auto& arguments : argument_sets) {
                        // A fresh object each time: a message may kill or
                        // empty the one it was sent to.
                        const int32_t id = new_object(c);
                        if (id == 0) std::exit(3);
                        send2(manager, gui_msg.dbattach, id);
                        if (gui_action_allowed(id, message) && responds_to(id, message)) {
                            send_every_way(id, message, arguments);
                            ++walked;
                        }
                        if (object_record(id) != nullptr) send1(id, gui_msg.kill);
                        send1(manager, gui_msg.update);
                    }
                }
            }
            std::exit(walked > 0 ? 0 : 4);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
