// What the shell calls of the GUI widget classes.
#pragma once

#include <cstdint>

int init_GUI_widget_classes();
// The list of GUI animation files.
void init_guianim_list();
void free_guianim_list();
