// The front end's GUI controller: one object made from the GUI files that
// GUI actions ask to leave the game, to play story videos and whether the
// game's disc is present. It owns the GUI string list.
#pragma once

#include <cstdint>

struct ClassRecord;

extern ClassRecord* class_gui_controller;

int init_GUI_Controller_class();
// The controller's id while it exists, else 0.
int32_t gui_controller_object();
