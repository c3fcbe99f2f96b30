// The dynamic light manager Vk_Light: one object per mission that collects
// light requests each frame (fires, flashes), merges those that fall on the
// same spot, binds at most the user's number of them to the 3D view's light
// slots (the rest wait), fades them out, drops lights out of view, and keeps
// the cockpit flash and the self-lit objects. Nothing is accepted in full
// daylight.
//
// Positions are world units (1/1024 m); times centiseconds; a range shift n
// reaches 255 << n units.
#pragma once

#include <cstdint>
#include <vector>

#include "dunmoss/maths/vector.h"

struct ClassRecord;

inline constexpr uint32_t LIGHT_WHITE = 0xFFFFFFFFu;
inline constexpr uint32_t LIGHT_WARM = 0xC8C8C8FFu;  // bytes 255, 200, 200, 200
inline constexpr int32_t LIGHT_WHITE_TIME = 50;      // cs of white at a light's start
inline constexpr int32_t FLASH_LIFE = 150;
inline constexpr int32_t FLASH_FADE = 50;
inline constexpr int32_t COCKPIT_FLASH_TIME = 20;
inline constexpr int32_t COCKPIT_FLASH_SHIFT = 9;
inline constexpr uint32_t RENDER_SELF_LIT = 0x8;  // the self-lit mark of the render flags

struct VkLightRecord {
    int32_t handle;  // view light 1..10, 0 while unbound
    int32_t x, y, z;
    int32_t size;  // range shift
    int32_t life, left, fade;
};

struct SelfLitRecord {
    int32_t id;
    int32_t countdown;
};

// The manager's lists, in the order they are saved.
struct VkLightLists {
    std::vector<SelfLitRecord> lit_requests, lit_objects;
    std::vector<VkLightRecord> requests, waiting, active, flash_requests, flashes;
};

extern ClassRecord* class_vk_light;

int init_vk_light_class();
// The manager's id (0 none).
int32_t dynamic_light_manager();
// Makes the manager when none exists: its id, or 0 when one existed.
int32_t create_light_manager();
// The manager's lists (none without a manager).
VkLightLists* light_manager_lists();
int32_t light_manager_flash_timer();
int32_t light_manager_flash_handle();

// A sustained light: the matched or new request, or none.
VkLightRecord* add_light_source(const Vector& position, int32_t size, int32_t lifetime, int32_t fade);
void add_flash_light(const Vector& position, int32_t size);
void start_light_flash();
int32_t register_lit_object(int32_t id, int32_t countdown);
// The record's approximate distance test (<< 7 steps) against its reach.
bool lights_match(const VkLightRecord& a, const VkLightRecord& b);
// The view's far and near tests for a light reaching 255 << size.
bool light_out_of_view(const Vector& position, int32_t size);
