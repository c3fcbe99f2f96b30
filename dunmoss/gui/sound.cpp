// Sound: plays one sample through the sound stage and tells the region that
// started an instance when that instance has ended. It is active in its
// manager only while an instance plays.
#include "dunmoss/gui/gui.h"
#include "dunmoss/runtime/fatal.h"
#include "dunmoss/sound/sstage.h"

// Loads one sample from the object's description and can play it several times at once, with one
// Playing record for each instance. The playing list also serves as the activity state: GUI_play
// creates it and activates the object in its manager, and update frees it and deactivates once the
// last instance has ended. Update polls the sound stage for ended instances and sends
// GUI_sound_end to the region stored with each. fd_read has to supply the sample before GUI_play
// does anything.
ClassRecord* class_sound = nullptr;

namespace {

struct Playing {
    int32_t instance;
    int32_t region;  // notified at the end; 0 = none
};

struct SoundData {
    GuiBaseData gui;
    List* playing;  // of Playing*; none while nothing plays
    int32_t sample;
};

constexpr int SOUND_PRIORITY = 9;

SoundData* sound_data(int32_t id) { return instance_as<SoundData>(id); }

intptr_t so_create(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    const intptr_t result = class_chain_send1(class_gui_base, id);
    if (SoundData* s = sound_data(id)) {
        s->playing = nullptr;
        s->sample = 0;
    }
    return result;
}

// Replaces the base class's reset without calling it, so the sample and the playing list are left
// alone.
intptr_t so_reset(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) { return id; }

// Instances are killed before the sample they play is released. No region is told about an end
// that comes from destruction.
intptr_t so_destroy(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    SoundData* s = sound_data(id);
    if (s != nullptr) {
        if (s->playing != nullptr) {
            while (list_count(s->playing) > 0) {
                auto* p = reinterpret_cast<Playing*>(list_pop_first(s->playing));
                sstage_kill_inst(p->instance);
                delete p;
            }
            list_free(s->playing);
            s->playing = nullptr;
        }
        if (s->sample != 0) sstage_free_handle(s->sample);
        s->sample = 0;
    }
    return class_chain_send1(class_gui_base, id);
}

intptr_t so_update(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    class_chain_send1(class_gui_base, id);
    SoundData* s = sound_data(id);
    if (s == nullptr || s->sample == 0 || s->playing == nullptr) return id;
    for (ListNode* n = s->playing->next; n != s->playing;) {
        // The successor is taken first because the node may be removed below.
        ListNode* next = n->next;
        auto* p = reinterpret_cast<Playing*>(n->item);
        if (sstage_inst_exists(p->instance) == 0) {
            // Removed before the region is told, so a handler that plays this sound again appends
            // to a list without the ended entry. The new instance keeps the list from being empty
            // and the object stays active.
            list_remove_node(n);
            if (p->region != 0) send2(p->region, gui_msg.GUI_sound_end, id);
            sstage_kill_inst(p->instance);
            delete p;
        }
        n = next;
    }
    // The handlers run above may have changed the object, so the record and its list are checked
    // afresh.
    s = sound_data(id);
    if (s != nullptr && s->playing != nullptr && list_count(s->playing) == 0) {
        list_free(s->playing);
        s->playing = nullptr;
        if (s->gui.manager != 0) send2(s->gui.manager, gui_msg.deactivate, id);
    }
    return id;
}

intptr_t so_fd_read(int32_t id, intptr_t reader, intptr_t, intptr_t, intptr_t) {
    class_chain_send2(class_gui_base, id, reader);
    SoundData* s = sound_data(id);
    auto* body = reinterpret_cast<RecordBody*>(reader);
    if (s == nullptr || body == nullptr) return 0;
    if (!reader_find_key(body, ":file")) stop_titled("GUI error", "Sound %s MUST have ':file'", gui_object_name(id));
    std::string name;
    gui_read_token(body, &name);
    // The sample directory has to be set before the file is opened by name.
    sstage_set_sample_dir(gui_sounds_dir);
    s->sample = sstage_open_file_flag1(name.c_str());
    return id;
}

// Returns 0 without a sample, otherwise 1. A second call while the first instance still plays adds
// another record to the same list, and each instance reports its own end.
intptr_t so_play(int32_t id, intptr_t region, intptr_t, intptr_t, intptr_t) {
    SoundData* s = sound_data(id);
    if (s == nullptr || s->sample == 0) return 0;
    // Activation happens only on the step from silent to playing, matching the single deactivation
    // in so_update.
    if (s->playing == nullptr) {
        s->playing = list_new();
        if (s->gui.manager != 0) send2(s->gui.manager, gui_msg.activate, id);
    }
    const int instance = sstage_make_inst(s->sample, 1, 0, 1.0f, nullptr, SOUND_PRIORITY, 0);
    list_append(reinterpret_cast<ListItem>(new Playing{instance, static_cast<int32_t>(region)}), s->playing);
    return 1;
}

}  // namespace

void setup_sound_class() {
    class_sound = create_class(sizeof(ClassRecord), "Sound", sizeof(SoundData), class_gui_base);
    ClassRecord* c = class_sound;
    declare_method(c, "create", 1, so_create);
    declare_method(c, "reset", 1, so_reset);
    declare_method(c, "destroy", 1, so_destroy);
    declare_method(c, "update", 1, so_update);
    declare_method(c, "fd_read", 2, so_fd_read);
    declare_gui_action(c, "GUI_play", 2, so_play);
}
