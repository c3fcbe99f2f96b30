// Sim_config: the invisible object behind a display-settings page. It keeps
// the screen configuration the GUI runs in and the one flight runs in, fills
// a driver list and a mode list from the graphics engine's drivers, and
// reads and writes both configurations as a settings file.
#pragma once

#include <cstdint>

#include "dunmoss/graphics/graphics.h"
#include "dunmoss/gui/gui.h"

struct SimConfigData {
    GuiBaseData gui;
    int32_t driver_list;    // an sListBox, 0 until bound
    int32_t mode_list;      // an sListBox
    int32_t option_switch;  // an OnOff
    int32_t last_driver;    // index last shown; -1 forces a refill
    ScreenConfig* sim;      // owned
    ScreenConfig* gui_config;  // owned
};

// Bits of a driver's capability flags and second capability word that the
// settings page turns into configuration flags.
inline constexpr int32_t SIM_CFG_DRIVER_OPTION = 0x40;  // the option switch applies
inline constexpr int32_t SIM_CFG_OPTION_FLAG = 0x2;     // configuration flag the switch clears
inline constexpr int32_t SIM_CFG_VERSION = 1;
inline constexpr int SIM_CFG_VALUES = 8 + SCREEN_DESCRIPTION_SIZE;  // per configuration

extern ClassRecord* class_sim_config;
SimConfigData* sim_config_data(int32_t id);

// The configuration's 72 values as the settings file holds them, and back;
// 0 when a value is missing or a description byte is above 255.
int sim_config_write(FileHandle* file, const ScreenConfig& config);
int sim_config_read(FileHandle* file, ScreenConfig* config);

int init_Sim_config_class();
