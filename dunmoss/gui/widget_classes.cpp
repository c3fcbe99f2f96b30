// Registration of the widget classes, after the core classes and before any
// GUI file is read. The order is the registration order every program keeps.
#include "dunmoss/gui/gui_video.h"
#include "dunmoss/gui/scroller.h"
#include "dunmoss/gui/sim_config.h"
#include "dunmoss/gui/slistbox.h"
#include "dunmoss/gui/text_entry.h"
#include "dunmoss/gui/widgets_local.h"

int init_GUI_widget_classes() {
    intern_widget_messages();
    init_Bitmap_class();
    init_Animation_class();
    init_Group_class();
    init_Scroller_class();
    init_sCursor_class();
    init_Screen_class();
    init_sButton_class();
    init_OnOff_class();
    init_State3_class();
    init_TextEntry_class();
    init_GUI_video_class();
    init_sListBox_class();
    init_Sim_config_class();
    init_PopUp_class();
    init_Video_player_class();
    return 1;
}
