// What the options screen's source files share: the instance record, the
// widget messages and the sends through the GUI manager.
#pragma once

#include <cstdint>

#include "dunmoss/graphics/graphics.h"
#include "dunmoss/gui/widgets.h"

struct Symbol;

// Optscr's instance: the Screen's, then the two working copies.
struct OptscrData {
    ScreenData screen;
    ScreenConfig* sim_copy;  // the sim configuration as edited
    ScreenConfig* gui_copy;  // the GUI configuration as edited
};

extern ClassRecord* class_optscr;

// The instance of an options screen, or fatal with `who` in the text.
OptscrData* optscr_data_or_stop(int32_t id, const char* who);

// Widget messages by name through the screen's GUI manager.
struct OptscrSender {
    int32_t manager;
    void send(const char* widget, const char* message) const;
    void grey(const char* widget, int grey) const;
    void on_off(const char* widget, int on) const;
    // Lights 1..lit of the row prefix1..prefix<count>.
    void lights(const char* prefix, int count, int lit) const;
};
OptscrSender optscr_sender(int32_t id);

// Shows the current settings on every widget.
void optscr_setup(const OptscrSender& to);
// The option changes of the screen's widgets.
void optscr_change_opt(OptscrData* data, const OptscrSender& to, int32_t kind, int32_t value);
void optscr_change_opt_onoff(int32_t group, int32_t item, int32_t state);

// The driver record of the selected renderer (none when there is none).
GraphicsDriver* optscr_driver();
