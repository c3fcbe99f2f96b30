// Shared by the cultural object and rearm site tests: the animation fixture
// with the world blocks of area 1 and a Threat, the classes Animcult (and
// its kin) and Rearm_Site, the seven helipad shapes, a 5 km "far.fsd", the
// crate's lid animation as both "NORMAL" and "DYING", and a helicopter class
// that answers am_i_vortak.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "dunmoss/graphics/graphics.h"
#include "sim/ai/threat.h"
#include "sim/heli/vortak.h"
#include "sim/heli/vortak_local.h"
#include "sim/objects/anim_fixture.h"
#include "sim/scenery/animcult.h"
#include "sim/scenery/rearm_site.h"
#include "sim/scenery/rearm_site_local.h"
#include "sim/scenery/scenery_mission_calls.h"
#include "sim/scenery/wrecks_local.h"
#include "sim/weapons/vk_light.h"

namespace cultural_test {

using namespace anim_test;

inline const char* const PAD_SHAPES[] = {"Helipad.fsd", "Helipads.fsd", "Heli_d.fsd", "Heli_red.fsd",
                                         "Heli_rs.fsd", "Heli_bs.fsd",  "Heli_blu.fsd"};

// The square a site sits on: area 1 has 5120 m blocks from x -25600 m, z 0.
inline constexpr int32_t SITE_X = 1000 * METRE;
inline constexpr int32_t SITE_Z = 1000 * METRE;

// Golden letters: hex of bytes, runs of zeros, an object id as 16 bits,
// the id put where "...." stands, and the bytes of a hex text.
inline std::string hex(const uint8_t* bytes, int n) {
    std::string out;
    char two[3];
    for (int i = 0; i < n; ++i) {
        std::snprintf(two, sizeof two, "%02x", bytes[i]);
        out += two;
    }
    return out;
}
inline std::string zeros(int n) { return std::string(static_cast<size_t>(2 * n), '0'); }
inline std::string id16(int32_t id) {
    char four[5];
    std::snprintf(four, sizeof four, "%02x%02x", id & 0xFF, (id >> 8) & 0xFF);
    return four;
}
inline std::string with_id(std::string text, int32_t id) {
    const size_t at = text.find("....");
    if (at != std::string::npos) text.replace(at, 4, id16(id));
    return text;
}
inline std::vector<uint8_t> bytes_of(const std::string& text) {
    std::vector<uint8_t> out;
    for (size_t i = 0; i + 1 < text.size(); i += 2)
        out.push_back(static_cast<uint8_t>(std::stoi(text.substr(i, 2), nullptr, 16)));
    return out;
}
// The identity matrix without translation, as 12 little-endian int32; the
// position x 1024, y -1, z 0x12345678 the tests give their objects.
inline const std::string LETTER_IDENTITY =
    "00100000" + zeros(12) + "00100000" + zeros(12) + "00100000" + zeros(12);
inline const std::string LETTER_POSITION = "00040000ffffffff78563412";

class CulturalFixture : public AnimFixture {
protected:
    void SetUp() override {
        AnimFixture::SetUp();
        for (const char* name : PAD_SHAPES) write(std::string("shapes/") + name, shapekit::write_fsd(pyramid(8192)));
        shapekit::ShapeModel far = pyramid(4096);
        far.levels[0].range = 5000;
        write("shapes/far.fsd", shapekit::write_fsd(far));
        write("shapes/mast.fkf", LID_ANIMATION);
        write("shapes/ruin.fsd", shapekit::write_fsd(pyramid(1024)));
        ASSERT_EQ(init_Threat_class(), 1);
        setup_world_blocks(1);
        threater_ = new_threater();
        ASSERT_EQ(init_animcult_class(), 1);
        ASSERT_EQ(init_rearm_site_class(), 1);
        // Helicopters with the Vortak's record: their state of life is read.
        saved_vortak_ = class_vortak;
        heli_ = create_class(sizeof(ClassRecord), "Vortak", sizeof(VortakData), class_a_mobile);
        class_vortak = heli_;
        declare_method(heli_, "am_i_vortak", 1, answer_yes);
        instant_action_flag = 0;
        instant_live_enemies = 0;
        graphics_state.frame_counter = 0;
    }
    void TearDown() override {
        for (ClassRecord* c : {class_animcult, class_cultural, class_dyingcult, class_scud, class_rearm_site,
                               class_threat, heli_})
            retired().push_back(c);
        kill_all_objects();
        if (threat_data(threater_) != nullptr) delete_object(threater_);
        getsym("Threater")->value = make_int_value(0);
        class_vortak = saved_vortak_;
        // The site's shape table belongs to the shape cache the fixture releases.
        forget_rearm_site_shapes();
        AnimFixture::TearDown();
    }

    // A Cultural read from a record body (":fkf" links, COMMON keys...).
    int32_t cultural(const std::string& body, ClassRecord* c = class_cultural, int32_t x = 0, int32_t z = 30 * METRE) {
        const int32_t id = make(c, x, 0, z);
        world_data(id)->shape = get_shape("crate.fsd");
        read_body(id, body.c_str());
        base_data(id)->y = 0;
        return id;
    }
    static AnimcultData& cult(int32_t id) { return *animcult_data(id); }
    static WorldData& world_of(int32_t id) { return *world_data(id); }
    static intptr_t hit(int32_t id, int32_t damage, int32_t penetrating = 0) {
        return send4(id, getsym("vk_hit"), 0, damage, penetrating);
    }
    static intptr_t update(int32_t id) { return send1(id, getsym("update")); }
    // The wrecks now in the world.
    static int wreck_count() {
        int n = 0;
        for (ListNode* node = world_list()->next; node != world_list(); node = node->next)
            if (dead_data(static_cast<int32_t>(reinterpret_cast<intptr_t>(node->item))) != nullptr) ++n;
        return n;
    }
    static int count(const std::string& prefix) {
        int n = 0;
        for (const std::string& call : placeholder_calls())
            if (call.rfind(prefix, 0) == 0) ++n;
        return n;
    }
    int32_t threater_ = 0;
    inline static ClassRecord* heli_ = nullptr;
    ClassRecord* saved_vortak_ = nullptr;
};

}  // namespace cultural_test
