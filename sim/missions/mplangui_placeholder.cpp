// The mission planner's screen, standing in until the planner exists.
#include "sim/missions/mplangui_placeholder.h"

#include "dunmoss/gui/gui.h"
#include "sim/common/placeholder_log.h"

// Registers a screen class whose two handlers note what reaches them in the instance's own
// counters. Both go through mplangui_data, so an id of another class changes nothing and is
// answered with 0.
ClassRecord* class_mplangui = nullptr;

MplanGuiData* mplangui_data(int32_t id) {
    const ObjectRecord* record = object_record(id);
    // The match is on the exact class record, so an object of a class derived from this one is
    // refused too. The null test covers calls made before init_MplanGUI_class.
    if (record == nullptr || class_mplangui == nullptr || record->object_class != class_mplangui) return nullptr;
    return instance_as<MplanGuiData>(id);
}

namespace {

intptr_t mp_drop(int32_t id, intptr_t item, intptr_t, intptr_t, intptr_t) {
    MplanGuiData* d = mplangui_data(id);
    if (d == nullptr) return 0;
    ++d->drops;
    d->last_dropped = static_cast<int32_t>(item);
    placeholder_call("MplanGUI drop %s", gui_object_name(static_cast<int32_t>(item)));
    return id;
}

intptr_t mp_draw_icons(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    MplanGuiData* d = mplangui_data(id);
    if (d == nullptr) return 0;
    ++d->draw_icons_calls;
    return id;
}

}  // namespace

int init_MplanGUI_class() {
    class_mplangui = create_class(sizeof(ClassRecord), "MplanGUI", sizeof(MplanGuiData), class_screen);
    declare_method(class_mplangui, "drop", 2, mp_drop);
    declare_method(class_mplangui, "draw_icons", 1, mp_draw_icons);
    return 1;
}
