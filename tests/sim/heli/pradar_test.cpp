// The radar warning display: contacts from the switched-on radars, their
// identification, calls, lock and launch results, purges and placing, and
// the 2D panel's drawing through the recording 2D driver.
#include "sim/heli/pradar.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "dunmoss/image/sur.h"
#include "dunmoss/runtime/clock.h"
#include "sim/common/game_setup.h"
#include "sim/ai/voice_messages.h"
#include "sim/heli/overlays.h"
#include "sim/objects/objects_fixture.h"
#include "support/recording_driver.h"
#include "support/shape_files.h"
#include "tools/imagekit/memory_driver.h"
#include "tools/imagekit/sur_write.h"

namespace {

using namespace objects_test;
using recording_driver::Call;

// World units in a metre. The radar() helper takes metres and multiplies by this, while base_data
// positions are set in world units directly.
constexpr int32_t METRE = 1024;

// What each radar unit answers to guidance_activity: (target, state).
std::map<int32_t, std::pair<int32_t, int32_t>> guidance;

// The two results go back through pointers passed as integers, and the state is also the return
// value. A unit with no entry in the map gets one of {0, 0}, so an unscripted radar reports no
// target and state 0.
intptr_t answer_guidance(int32_t id, intptr_t target, intptr_t state, intptr_t, intptr_t) {
    const auto [t, s] = guidance[id];
    *reinterpret_cast<int32_t*>(target) = t;
    *reinterpret_cast<int32_t*>(state) = s;
    return s;
}

// A test places scripted radars on an emitter list, sets what each answers in the guidance map,
// and steps the clock and the display together. It then reads the contacts kept in the record, the
// update's result and the warning voice's queue. The units are of a class derived here, whose
// guidance_activity method is answer_guidance. The clock, the voice queue, the pilot messages and
// the layout are globals, so SetUp gives them a known start.
class PradarTest : public ObjectsFixture {
protected:
    void SetUp() override {
        ObjectsFixture::SetUp();
        radar_class_ = derive_class(class_a_world, "Radarunit");
        declare_method(radar_class_, "guidance_activity", 4, answer_guidance);
        guidance.clear();
        radio_messages_on = 1;
        radio_speech_level = 2;
        reset_pilot_messages(0);
        flush_voice_messages();
        game_time = 1000;
        cockpit_layout_index = 3;
        owner_ = make(mover_);
        emitters_ = list_new();
        init_pradar(&record_, owner_, 99, 99, 99, PRADAR_RANGE);
    }
    void TearDown() override {
        free_pradar(&record_);
        list_free(emitters_);
        flush_voice_messages();
        cockpit_layout_index = -1;
        retired().push_back(radar_class_);
        ObjectsFixture::TearDown();
    }
    // A switched-on radar of the type at (x, z) metres from the owner.
    int32_t radar(int32_t type, int32_t x_m, int32_t z_m) {
        const int32_t id = make(radar_class_, x_m * METRE, 0, z_m * METRE);
        aworld_data(id)->common.type = type;
        // The strength must be above 0, because an update drops the contact of a unit with
        // strength 0 even while it is listed.
        object_strength(*world_data(id)) = 100;
        list_append(id, emitters_);
        return id;
    }
    // One update `dt` cs after the last.
    int32_t step(int32_t dt = 8) {
        // Time moves before the update, so a contact first seen in one step is exactly dt old in
        // the next.
        game_time += dt;
        return update_pradar(&record_, emitters_);
    }
    // Walks a circular list whose head holds no contact and marks the end. Fetch the contact again
    // after each step, since an update can purge it.
    const PradarContact* contact(int32_t object) const {
        for (ListNode* n = record_.contacts->next; n != record_.contacts; n = n->next)
            if (reinterpret_cast<PradarContact*>(n->item)->object == object)
                return reinterpret_cast<PradarContact*>(n->item);
        return nullptr;
    }
    // The warning voice's queued messages.
    static std::vector<int32_t> calls() {
        std::vector<int32_t> out;
        // The queue is shared with other voices, so only entries of type 4 are taken.
        for (int i = 0; i < voice_queue_length(); ++i)
            if (voice_queue_entry(i)->type == 4) out.push_back(voice_queue_entry(i)->message);
        return out;
    }

    ClassRecord* radar_class_ = nullptr;
    int32_t owner_ = 0;
    List* emitters_ = nullptr;
    PradarRecord record_{};
};

// The rows sit on both sides of each limit, counted from the first sight on update 1. Update 12 is
// 88 cs later and update 14 is 104, around the 100 cs for identification. Off the list from update
// 2, update 63 is 496 cs after the last sight and update 64 is 504, around the 500 cs for keeping.
// A state_from of 99 lies beyond the longest run, so the radar never leaves state 0.
TEST_F(PradarTest, TheEdgeCasesOfTheDisplay) {
    // Each case runs updates 8 cs apart with the SA6 at 4000 m ahead and
    // checks the last one.
    struct Case {
        const char* what;
        int32_t updates;
        int32_t state_from;  // update from which the radar answers (target owner, state)
        int32_t state;
        bool listed_after_first;  // stays on the emitter list
        int32_t result;
        char symbol;
        int32_t blink;
        bool kept;
    };
    const Case cases[] = {
        {"first 100 cs unidentified", 12, 99, 0, true, 1, 'B', 0, true},
        {"identified from 100 cs", 14, 99, 0, true, 1, 'F', 0, true},
        {"a new lock answers 2", 3, 3, 2, true, 2, 'B', 0, true},  // state 1 on update 2
        {"a held lock answers 1", 4, 3, 2, true, 1, 'B', 0, true},
        {"locked when first seen answers 1", 1, 1, 2, true, 1, 'B', 0, true},
        {"launch blinks on", 3, 3, 5, true, 2, 'B', 1, true},
        {"launch blinks off", 4, 3, 5, true, 1, 'B', 0, true},
        {"launch blinks again", 5, 3, 5, true, 1, 'B', 1, true},
        {"off the list: kept to 500 cs", 63, 99, 0, false, 0, 'B', 0, true},
        {"off the list: gone after 500 cs", 64, 99, 0, false, 0, 'B', 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Contacts remember when they were first seen, so each case needs a fresh record; SetUp or
        // the case before has left one to free.
        free_pradar(&record_);
        init_pradar(&record_, owner_, 99, 99, 99, PRADAR_RANGE);
        list_clear(emitters_);
        const int32_t sa6 = radar(69, 0, 4000);
        guidance[sa6] = {owner_, 0};
        int32_t result = -1;
        for (int u = 1; u <= c.updates; ++u) {
            if (u == 2 && !c.listed_after_first) list_clear(emitters_);
            // The radar passes through state 1 for one update before the tested state. With
            // state_from 3 that is update 2, so update 3 is a new lock and answers 2. With
            // state_from 1 there is no earlier update, the unit is locked when first seen, and the
            // answer is 1.
            guidance[sa6] = {owner_, u == c.state_from - 1 ? 1 : u >= c.state_from ? c.state : 0};
            result = step();
        }
        EXPECT_EQ(result, c.result);
        const PradarContact* k = contact(sa6);
        ASSERT_EQ(k != nullptr, c.kept);
        if (k == nullptr) continue;
        EXPECT_EQ(pradar_symbol(k->symbol_type), c.symbol);
        EXPECT_EQ(k->launch_blink, c.blink);
    }
}

// The list order decides the result: the unit at 4990 m comes after the locking one and its 1
// replaces the 2. The unit at 6000 m comes last but is out of range, so it has no say.
TEST_F(PradarTest, TheResultIsTheLastUnitInRange) {
    const int32_t sa8 = radar(70, 100, 1000), far = radar(67, 0, 4990), gone = radar(68, 0, 6000);
    guidance[sa8] = {owner_, 1};
    EXPECT_EQ(step(), 1);
    guidance[sa8] = {owner_, 3};
    EXPECT_EQ(step(), 1) << "the lock is not the last unit in range";
    EXPECT_NE(contact(far), nullptr);
    EXPECT_EQ(contact(gone), nullptr) << "beyond 5000 m";
    // Puts the locking unit last, so that order can no longer hide its lock. The 1 that follows is
    // then due to the target being another helicopter.
    list_clear(emitters_);
    list_append(far, emitters_);
    list_append(sa8, emitters_);
    guidance[sa8] = {owner_ + 1, 1};
    step();
    guidance[sa8] = {owner_ + 1, 2};
    EXPECT_EQ(step(), 1) << "a lock on another helicopter";
}

TEST_F(PradarTest, EachTypeIsAnnouncedOnceOnIdentificationAndOnItsFirstLock) {
    // Message numbers of the warning voice, where -1 means that nothing is said for the type.
    struct Case {
        int32_t type, identify, lock;
    };
    const Case cases[] = {{64, 4, 11}, {66, 5, 12}, {67, 0, 7}, {68, 1, 8},  {69, 2, 9},
                          {70, 3, 10}, {77, 6, 13}, {78, -1, -1}, {12, -1, -1}, {1, -1, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        free_pradar(&record_);
        init_pradar(&record_, owner_, 99, 99, 99, PRADAR_RANGE);
        list_clear(emitters_);
        reset_pilot_messages(0);
        flush_voice_messages();
        const int32_t unit = radar(c.type, 500, 500);
        guidance[unit] = {owner_, 0};
        step();
        EXPECT_TRUE(calls().empty());
        // 100 cs after the first sight the unit is identified, and the first message is due on
        // that same update.
        step(100);
        EXPECT_EQ(calls(), c.identify < 0 ? std::vector<int32_t>{} : std::vector<int32_t>{c.identify});
        flush_voice_messages();
        guidance[unit] = {owner_, 1};
        step();
        guidance[unit] = {owner_, 3};
        step();
        EXPECT_EQ(calls(), c.lock < 0 ? std::vector<int32_t>{} : std::vector<int32_t>{c.lock});
        flush_voice_messages();
        // The pilot messages are reset as well as the queue, so the silence that follows can't
        // come from their state. The unit goes back to state 1 first, which makes state 2 a new
        // lock.
        reset_pilot_messages(0);
        guidance[unit] = {owner_, 1};
        step();
        guidance[unit] = {owner_, 2};
        step();
        EXPECT_TRUE(calls().empty()) << "announced once";
    }
}

// The lock is already held when the unit is identified. The later change from 1 to 3 still answers
// 2 as a new lock, so only the voice stays silent; the same type does announce its lock, as
// message 7, when identification comes first.
TEST_F(PradarTest, ALockBeforeTheIdentificationIsNeverAnnounced) {
    const int32_t sa2 = radar(67, 500, 500);
    guidance[sa2] = {owner_, 2};
    step();
    step(100);
    EXPECT_EQ(calls(), std::vector<int32_t>{0}) << "identified";
    flush_voice_messages();
    guidance[sa2] = {owner_, 1};
    step();
    guidance[sa2] = {owner_, 3};
    EXPECT_EQ(step(), 2);
    EXPECT_TRUE(calls().empty());
}

// Both units answer state 5 from their first update, so the type is the only scripted difference
// in their answers. The four updates span 24 cs, well before identification, so the exception
// holds for a unit still shown with the unidentified letter.
TEST_F(PradarTest, AZsuNeverBlinksTheLaunchWarning) {
    const int32_t zsu = radar(77, 0, 1000), sa3 = radar(68, 0, -1000);
    std::vector<int32_t> zsu_blinks, sa3_blinks;
    for (int u = 0; u < 4; ++u) {
        guidance[zsu] = guidance[sa3] = {owner_, 5};
        step();
        zsu_blinks.push_back(contact(zsu)->launch_blink);
        sa3_blinks.push_back(contact(sa3)->launch_blink);
    }
    EXPECT_EQ(zsu_blinks, (std::vector<int32_t>{0, 0, 0, 0}));
    EXPECT_EQ(sa3_blinks, (std::vector<int32_t>{1, 0, 1, 0}));
}

TEST_F(PradarTest, ContactsArePurgedWhenGoneDestroyedOrUnseen) {
    const int32_t dead = radar(67, 0, 1000), killed = radar(68, 0, 2000), unseen = radar(69, 0, 3000);
    const int32_t kept = radar(70, 0, 3500);
    step();
    ASSERT_NE(contact(dead), nullptr);
    object_strength(*world_data(dead)) = 0;
    // Taken off the list before it is deleted, so the update is not handed the handle of an object
    // that no longer exists.
    list_remove(killed, emitters_);
    delete_object(killed);
    base_data(unseen)->z = 6000 * METRE;  // out of range: no longer seen
    step();
    EXPECT_EQ(contact(dead), nullptr) << "strength 0";
    EXPECT_EQ(contact(killed), nullptr) << "no longer exists";
    EXPECT_NE(contact(unseen), nullptr);
    // The first step was the unit's last sight and the second came 8 cs later, so 492 more make
    // exactly 500. The limit itself still keeps the contact; one more centisecond drops it.
    step(500 - 8);
    EXPECT_NE(contact(unseen), nullptr) << "last seen 500 cs ago";
    step(1);
    EXPECT_EQ(contact(unseen), nullptr) << "last seen 501 cs ago";
    EXPECT_NE(contact(kept), nullptr);
}

TEST_F(PradarTest, ContactsArePlacedOnTheCurrentLayoutsScreen) {
    // 2500 m ahead and 1250 m to the right: half and a quarter of the range.
    const int32_t unit = radar(69, 1250, 2500);
    struct Case {
        int32_t layout, x, y;
    };
    // Written as the layout's centre plus the offset. On layout 3 a quarter of the range to the
    // right is 14 pixels and half the range ahead is 28 up. Layouts 4 and -1 share a centre and
    // scale, but on 4 ahead is drawn with y growing.
    const Case cases[] = {{0, 397 + 7, 341 - 15}, {3, 562 + 14, 257 - 28}, {4, 1650 + 48, 1055 + 97},
                          {-1, 1650 + 48, 1055 - 97}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layout);
        cockpit_layout_index = c.layout;
        step();
        const PradarContact* k = contact(unit);
        EXPECT_EQ(k->layout, c.layout);
        EXPECT_EQ(k->x, c.x);
        EXPECT_EQ(k->y, c.y);
    }
    // A display of a range under 128 units places a unit on top of the
    // helicopter at the centre rather than dividing by 0.
    free_pradar(&record_);
    init_pradar(&record_, owner_, 99, 99, 99, 100);
    // Made directly because radar() works in whole metres, and one metre is 1024 units, far
    // outside this display's range of 100.
    const int32_t close = make(radar_class_, 0, 0, 50);
    aworld_data(close)->common.type = 69;
    object_strength(*world_data(close)) = 100;
    list_append(close, emitters_);
    cockpit_layout_index = 3;
    EXPECT_EQ(step(), 1);
    EXPECT_EQ(contact(close)->x, 562);
    // Leaves only the first unit on the list for the turned case below.
    list_remove(close, emitters_);
    free_pradar(&record_);
    init_pradar(&record_, owner_, 99, 99, 99, PRADAR_RANGE);
    // Turned a quarter, the unit's bearing turns a quarter on the screen.
    matrix_set_angles(&world_data(owner_)->matrix, Angles{0, 16384, 0});
    world_data(owner_)->orientation = &world_data(owner_)->matrix;
    cockpit_layout_index = 3;
    step();
    // The offsets of 14 and 28 change places. Only their sizes are compared, so the check doesn't
    // fix the direction of the turn.
    EXPECT_EQ(std::abs(contact(unit)->x - 562), 28);
    EXPECT_EQ(std::abs(contact(unit)->y - 257), 14);
}

TEST_F(PradarTest, ThePanelDrawsTheContactsOfItsLayoutOnlyWhileAlerted) {
    recording_driver::install();
    const int32_t a = radar(69, 0, 1000), b = radar(77, 0, -1000);
    guidance[b] = {owner_, 2};
    step(200);
    step(200);  // identified
    // A contact keeps the layout it was last placed for. Switching to layout 0 with one unit off
    // the list leaves that contact marked for layout 3, and each layout then has one contact to
    // draw.
    cockpit_layout_index = 0;
    list_remove(a, emitters_);
    step();  // b now placed for layout 0, a still for 3
    cockpit_layout_index = 3;
    recording_driver::calls().clear();
    draw_pradar_panel(&record_);
    EXPECT_TRUE(recording_driver::calls().empty()) << "no alert yet";
    record_.alert = 1;
    draw_pradar_panel(&record_);
    std::vector<std::string> drawn;
    for (const Call& c : recording_driver::of(Call::TEXT)) drawn.push_back(c.text);
    EXPECT_EQ(drawn, (std::vector<std::string>{"F"}));
    cockpit_layout_index = 0;
    recording_driver::calls().clear();
    draw_pradar_panel(&record_);
    const std::vector<Call> texts = recording_driver::of(Call::TEXT);
    ASSERT_EQ(texts.size(), 2u);
    // The unit in state 2 on the owner gives two texts, its letter and a K. The other one, in
    // state 0, gave its letter alone.
    EXPECT_EQ(texts[0].text + texts[1].text, "MK");
    EXPECT_EQ(texts[0].x, contact(b)->x - recording_driver::TEXT_ADVANCE / 2);
    EXPECT_EQ(texts[0].y, contact(b)->y - 5) << "centred on the glyph's 10 rows";
    EXPECT_EQ(texts[0].colour.green, 0xFF);
    EXPECT_EQ(texts[0].colour.red, 0);
    recording_driver::calls().clear();
    // Visible columns run from 0 to 639, so these are the first positions off either side.
    draw_pradar_contact(640, 100, 0, 0, 0);
    draw_pradar_contact(-1, 100, 0, 0, 0);
    EXPECT_TRUE(recording_driver::calls().empty()) << "off the screen";
    // PradarTest's TearDown leaves the driver alone, so the test that installed it removes it.
    install_null_driver();
    current_font = nullptr;
}

// The launch light comes from the cockpit directory with the first display;
// without it the game cannot go on.
TEST_F(PradarTest, TheFirstDisplayLoadsTheLaunchLightOrStops) {
    namespace fs = std::filesystem;
    fs::create_directories(temp_.path() / "cockpit");
    cockpit_path = fileio_new_path("cockpit", root_);
    // SetUp has already started a display, so its pictures are dropped to make the next one count
    // as the first.
    free_pradar_pictures();
    PradarRecord second{};
    // EXPECT_EXIT runs the call in a child process, so nothing it changes reaches this test and
    // the record is still empty for the second try.
    EXPECT_EXIT(init_pradar(&second, owner_, 99, 99, 99, PRADAR_RANGE), fatal_exit, "pr_wl.sur");
    const imagekit::Bytes bytes =
        imagekit::write_sur(imagekit::sur_spec(3, {imagekit::Picture(40, 14, {0, 0, 255, 255})}, SUR_RAW));
    std::ofstream(temp_.path() / "cockpit" / PRADAR_WARNING_FILE, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    imagekit::install_memory_driver();
    init_pradar(&second, owner_, 99, 99, 99, PRADAR_RANGE);
    free_pradar(&second);
    // The picture is freed while the memory driver it was loaded under is still installed, and the
    // path is cleared afterwards so that later displays don't look in this directory.
    free_pradar_pictures();
    install_null_driver();
    cockpit_path = nullptr;
}

// Types may share a letter, as 77 and 78 do with M, so a symbol can't be turned back into a type.
// Type 0 gives B, the letter a contact shows until it is identified.
TEST(PradarSymbols, EveryTypeHasItsLetter) {
    const std::pair<int32_t, char> cases[] = {{0, 'B'},  {66, 'O'}, {67, 'C'}, {68, 'D'}, {69, 'F'},
                                              {70, 'I'}, {77, 'M'}, {78, 'M'}, {7, 'N'},  {37, 'N'},
                                              {6, 'A'},  {38, 'A'}, {64, 'A'}};
    for (const auto& [type, letter] : cases) EXPECT_EQ(pradar_symbol(type), letter) << type;
}

}  // namespace
