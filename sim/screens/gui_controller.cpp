// GUI_Controller (parent Gui_Base).
#include "sim/screens/gui_controller.h"

#include "dunmoss/gui/gui.h"
#include "dunmoss/world/objects.h"
#include "sim/common/mode_state.h"
#include "sim/common/gui_text.h"
#include "sim/screens/mission_start.h"

ClassRecord* class_gui_controller = nullptr;

namespace {

int32_t controller_id = 0;

intptr_t gc_create(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    const intptr_t result = class_chain_send1(class_gui_base, id);
    controller_id = id;
    return result;
}

// The strings go with the controller, once: nothing shows them afterwards.
intptr_t gc_destroy(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    const intptr_t result = class_chain_send1(class_gui_base, id);
    if (controller_id == id) controller_id = 0;
    free_gui_strings();
    return result;
}

intptr_t gc_exit_game(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    mode_change_flag = REQUEST_QUIT;
    return id;
}

intptr_t gc_play_video(int32_t id, intptr_t video, intptr_t, intptr_t, intptr_t) {
    play_story_video(static_cast<int>(video));
    return id;
}

// There is no game disc here: it is always "present", and a story video
// that is missing is skipped by the player, so no screen waits for it.
intptr_t gc_check_cd(int32_t, intptr_t, intptr_t, intptr_t, intptr_t) { return 1; }

}  // namespace

int32_t gui_controller_object() { return object_record(controller_id) != nullptr ? controller_id : 0; }

int init_GUI_Controller_class() {
    class_gui_controller = create_class(sizeof(ClassRecord), "GUI_Controller", sizeof(GuiBaseData), class_gui_base);
    declare_method(class_gui_controller, "create", 1, gc_create);
    declare_method(class_gui_controller, "destroy", 1, gc_destroy);
    declare_gui_action(class_gui_controller, "exit_game", 1, gc_exit_game);
    declare_gui_action(class_gui_controller, "play_video", 2, gc_play_video);
    declare_gui_action(class_gui_controller, "check_cd", 2, gc_check_cd);
    return 1;
}
