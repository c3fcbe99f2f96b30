// DATA_WIDGET: what a destructible unit holds beyond COMMON: the mission
// category it counts for, its armour, the fire on its wreck and the wreck's
// shape.
#pragma once

#include <array>
#include <cstdint>

struct ClassRecord;

inline constexpr int DEAD_SHAPE_SIZE = 32;  // 31 characters and the terminator
inline constexpr int MISSION_CATEGORY_COUNT = 10;

struct DataWidget {
    int32_t mission_category;
    int32_t category_given;
    int32_t armour;
    int32_t conflag_time;  // cs; 0 = no fire
    int32_t conflag_value;
    char dead_shape[DEAD_SHAPE_SIZE];
};

extern const std::array<const char*, MISSION_CATEGORY_COUNT> mission_category_names;

void add_data_widget(ClassRecord* object_class, int32_t offset);
DataWidget* data_widget(int32_t id);
