// The Graphic base's instance data, which the picture classes extend.
#pragma once

#include <cstdint>
#include <string>

#include "dunmoss/gui/gui.h"

struct FileRoot;

struct GraphicUser {
    int32_t region;
    int32_t countdown;  // frames the region still redraws
};

struct GraphicData {
    GuiBaseData gui;
    GuiRect area;
    std::string* file;  // none without ":file"
    int32_t has_file;
    int32_t parent;
    int32_t loaded;
    int32_t last_update;
    int32_t hold;
    int32_t transparent;
    int32_t load_at_once;
    FilePath* directory;
    List* users;  // of GraphicUser*
    EventEntry finished;
};

GraphicData* graphic_data(int32_t id);

// The shared path cache: one path object per sub-directory and root,
// counted by its users.
FilePath* graphic_path_get(const char* dir, FileRoot* root, int flags);
void graphic_path_release(FilePath* path);
