// Registration of the widget classes, after the core classes and before any
// GUI file is read. The order is the registration order every program keeps.
#include "dunmoss/gui/widgets_local.h"

int init_GUI_widget_classes() {
    intern_widget_messages();
    init_Bitmap_class();
    init_Animation_class();
    init_Group_class();
    init_sCursor_class();
    init_Screen_class();
    init_sButton_class();
    init_OnOff_class();
    init_State3_class();
    init_PopUp_class();
    return 1;
}
