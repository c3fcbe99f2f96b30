// Animate: an A_mobile that plays key-frame shape animations on its shape.
// It holds named animation links and a three-slot queue of what plays next;
// subclasses (ground units, animated cultural objects) queue by link name.
// Links come from the world-file record (":fkf", ":Anim") or from link files
// in the "anim" directory.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sim/objects/a_mobile.h"

struct AnimationNode;
struct ClassRecord;
struct ShapeLOD;

inline constexpr int ANIMATE_QUEUE_SLOTS = 3;
inline constexpr const char* ANIMATE_DEFAULT_LINK = "Default";
inline constexpr const char* ANIMATE_NO_LINK = "Noanim";

// A named animation of the object; names and file names are kept whole.
struct AnimLink {
    std::string name;
    std::string file;
    AnimationNode* playing;  // owned: this object's instance of the cached animation
};

struct AnimSlot {
    AnimLink* link;  // none: empty slot
    int32_t loop;
    int32_t cut_in;  // replaces the current animation at the next update
};

// The object's links (owned by it from create to destroy) and the ":Anim"
// link file name.
struct AnimLinks {
    std::vector<std::unique_ptr<AnimLink>> items;
    std::string link_file;
};

struct AnimateData {
    AMobileData amobile;
    AnimSlot* current;  // into queue
    AnimSlot queue[ANIMATE_QUEUE_SLOTS];
    int32_t current_index;
    int32_t next_index;
    AnimLinks* links;
    int32_t link_count;  // the ":fkf" count
    int32_t animated;
    int32_t delay;  // cs; subclasses set it, update counts it down to 0
};

extern ClassRecord* class_animate;

int init_animate_class();
AnimateData* animate_data(int32_t id);

// Loads the animation for the object's shape, adds a link of that name
// ("Default" when empty) and makes it the current slot's; fatal when the
// animation cannot be loaded.
void add_animation_link(AnimateData* object, const char* animation_file, const char* link_name);
AnimLink* find_animation(AnimateData* object, const char* name);
// Into the first empty slot from the next index on, never the current one;
// 0 when none is free, else 1.
int queue_animation(AnimateData* object, const AnimSlot& entry);
void clear_animation_queue(AnimateData* object);
void reset_animation_queue(AnimateData* object);
void randomize_animation_phase(AnimateData* object);
// The cached animation of the file (loaded for the shape on first use) and a
// new playing instance of it; none when it cannot be loaded.
AnimationNode* load_animation(const ShapeLOD* shape, const char* animation_file);
void free_animations();
// Reads an animation link file from the "anim" directory; a file that
// cannot be opened is ignored.
void read_anim_file(AnimateData* object, const char* file_name);
