// Animate: link files and world records, the three-slot queue, the state
// text and its faults.
#include <fstream>
#include <iterator>

#include "sim/objects/anim_fixture.h"

namespace {

using namespace anim_test;

constexpr int32_t LENGTH = 400;  // the lid animation's 40 keys in tenths

// Builds Animates with two or more names linked to the same lid animation, and reads the queue
// directly. At most one of the three slots plays; current points at it, and update moves on to the
// next when the animation ends or a cut-in waits.
class AnimateTest : public AnimFixture {
protected:
    // An attached, drawn Animate 10 m ahead with the links of the record.
    int32_t make_animate(const char* record = ":fkf 2 open lid.fkf close lid.fkf") {
        const int32_t id = make(class_animate, 0, 0, 10 * METRE);
        // The lid animation moves five points, the number the crate's pyramid has, so the links
        // fit this shape.
        world_data(id)->shape = get_shape("crate.fsd");
        read_body(id, record);
        draw_all();
        return id;
    }
    static AnimateData& data(int32_t id) { return *animate_data(id); }
    // Needs a link in the current slot; after reset_animation_queue there is none.
    static int32_t time_of(int32_t id) { return data(id).current->link->playing->time; }
    static intptr_t update(int32_t id) { return send1(id, getsym("update")); }
};

TEST_F(AnimateTest, RecordLinksAndTheLastBecomesCurrent) {
    const int32_t id = make_animate(":fkf 3 open lid.fkf skipped \"\" close lid.fkf");
    AnimateData& a = data(id);
    EXPECT_EQ(a.animated, 1);
    // link_count keeps the number written in the record, 3, although the pair with an empty file
    // leaves just two links.
    EXPECT_EQ(a.link_count, 3);
    ASSERT_EQ(a.links->items.size(), 2u) << "a pair without a file adds nothing";
    EXPECT_EQ(a.current->link, find_animation(&a, "close"));
    EXPECT_EQ(find_animation(&a, "skipped"), nullptr);
    EXPECT_NE(world_data(id)->instance, nullptr);
}

TEST_F(AnimateTest, QueueEdges) {
    const int32_t id = make_animate();
    AnimateData& a = data(id);
    AnimLink* open = find_animation(&a, "open");
    AnimLink* close = find_animation(&a, "close");

    // Nothing queued, not looping: the last frame holds and update answers 0.
    a.current->link = open;
    a.current->loop = 0;
    // Four updates of 100 cover the whole length of 400, so the fifth finds the animation over and
    // its time held at 399.
    frame_delta = 100;
    EXPECT_EQ(update(id), 1);
    for (int i = 0; i < 3; ++i) update(id);
    EXPECT_EQ(update(id), 0);
    EXPECT_EQ(time_of(id), LENGTH - 1);
    EXPECT_EQ(update(id), 0) << "it stays ended";

    // A cut-in replaces it at the next update, from time 1.
    set_animation_time(open->playing, 50);
    frame_delta = 3;
    ASSERT_EQ(queue_animation(&a, AnimSlot{close, 1, 1}), 1);
    EXPECT_EQ(update(id), 1);
    EXPECT_EQ(a.current->link, close);
    EXPECT_EQ(a.current_index, 1);
    EXPECT_EQ(a.next_index, 2);
    // A cut-in starts at 1 and does not take over the frame_delta of 3.
    EXPECT_EQ(time_of(id), 1);
    EXPECT_EQ(a.queue[0].link, nullptr) << "the old slot is emptied";

    // Without the cut-in the next waits for the end: the overshoot carries on.
    ASSERT_EQ(queue_animation(&a, AnimSlot{open, 0, 0}), 1);
    // 398 + 3 = 401 passes the end by 1, and that 1 becomes the starting time of the next
    // animation.
    set_animation_time(close->playing, LENGTH - 2);
    EXPECT_EQ(update(id), 1);
    EXPECT_EQ(a.current->link, open);
    EXPECT_EQ(time_of(id), 1);

    // The two slots besides the current one fill, then the queue refuses.
    EXPECT_EQ(queue_animation(&a, AnimSlot{close, 1, 0}), 1);
    EXPECT_EQ(queue_animation(&a, AnimSlot{close, 1, 0}), 1);
    // The playing slot counts as taken, so of three slots two can wait and a third entry is
    // answered with 0.
    EXPECT_EQ(queue_animation(&a, AnimSlot{close, 1, 0}), 0);
    clear_animation_queue(&a);
    EXPECT_EQ(queue_animation(&a, AnimSlot{close, 1, 0}), 1) << "cleared slots take entries again";
    EXPECT_EQ(a.current->link, open) << "clearing keeps what plays";
}

TEST_F(AnimateTest, DelayAndNoAnimation) {
    const int32_t plain = make(class_animate);
    EXPECT_EQ(update(plain), 0) << "not animated";
    const int32_t id = make_animate();
    data(id).delay = 5;
    // 5 - 3 leaves 2, and 2 - 3 is held at 0 instead of going negative.
    frame_delta = 3;
    update(id);
    EXPECT_EQ(data(id).delay, 2);
    update(id);
    EXPECT_EQ(data(id).delay, 0);
    // Unlike clear_animation_queue, a reset empties the current slot too, so update has nothing to
    // play and answers 0.
    reset_animation_queue(&data(id));
    EXPECT_EQ(update(id), 0) << "an empty current slot";
}

TEST_F(AnimateTest, LinkFiles) {
    // 25 characters, or 26 with the closing zero.
    const std::string long_name = "a_link_name_of_twenty_six";
    // Three pairs are announced: a long name, an empty name, which is given the default link name,
    // and a pair without a file, which adds nothing. That leaves two links, the default one last
    // and therefore current.
    write("anim/good.lnk", "3 \"MODIFIED_FOR_DIST_LEVELS\"\n\"" + long_name +
                               "\" \"lid.fkf\"\n\"\" \"lid.fkf\"\n\"none\" \"\"\n");
    write("anim/zero.lnk", "0 \"junk\"\n");
    const int32_t id = make_animate(":Anim good.lnk");
    AnimateData& a = data(id);
    EXPECT_EQ(a.animated, 1);
    EXPECT_EQ(a.links->link_file, "good.lnk");
    ASSERT_EQ(a.links->items.size(), 2u);
    EXPECT_NE(find_animation(&a, long_name.c_str()), nullptr) << "link names are kept whole";
    EXPECT_EQ(a.current->link, find_animation(&a, ANIMATE_DEFAULT_LINK));

    // With a count of 0 the word after it is not held against the file, and the object is simply
    // not animated.
    const int32_t quiet = make_animate(":Anim zero.lnk");
    EXPECT_EQ(data(quiet).animated, 0);
    // A link file that cannot be found leaves the object without links and is not fatal, whereas a
    // missing animation named inside a link file is.
    const int32_t missing = make_animate(":Anim nothere.lnk");
    EXPECT_TRUE(data(missing).links->items.empty());
}

TEST_F(AnimateTest, LinkFileFaults) {
    struct Case {
        const char* text;
        const char* message;
    };
    // In order: an unknown keyword, a count of 2 with one pair present, a file name without
    // quotes, and an animation that does not exist.
    const Case cases[] = {
        {"1 \"FOR_DIST_LEVELS\" \"a\" \"lid.fkf\"", "read_anim_file:Wrong format for <bad.lnk>"},
        {"2 \"NOT_MODIFIED_FOR_DIST_LEVELS\" \"a\" \"lid.fkf\"", "read_anim_file:Wrong format for <bad.lnk>"},
        {"1 \"NOT_MODIFIED_FOR_DIST_LEVELS\" \"a\" lid.fkf", "read_anim_file:Wrong format for <bad.lnk>"},
        {"1 \"NOT_MODIFIED_FOR_DIST_LEVELS\" \"a\" \"nothere.fkf\"", "read_link_file problem"},
    };
    for (const Case& c : cases) {
        write("anim/bad.lnk", c.text);
        EXPECT_EXIT(make_animate(":Anim bad.lnk"), fatal_exit, c.message) << c.text;
    }
}

TEST_F(AnimateTest, StateRoundTrip) {
    const int32_t id = make_animate();
    AnimateData& a = data(id);
    a.delay = 17;
    // A second, waiting entry makes sure that the round trip covers a filled slot besides the
    // current one.
    ASSERT_EQ(queue_animation(&a, AnimSlot{find_animation(&a, "open"), 0, 1}), 1);
    const int32_t copy = state_round_trip(id, class_animate);
    AnimateData& b = data(copy);
    ASSERT_EQ(b.links->items.size(), 2u);
    EXPECT_EQ(b.delay, 17);
    EXPECT_EQ(b.link_count, 2);
    EXPECT_EQ(b.animated, 1);
    EXPECT_EQ(b.current_index, a.current_index);
    EXPECT_EQ(b.next_index, a.next_index);
    // The pointer must lead into the copy's own queue; one still aimed at the saved object would
    // follow the wrong slots.
    EXPECT_EQ(b.current, &b.queue[b.current_index]);
    for (int i = 0; i < ANIMATE_QUEUE_SLOTS; ++i) {
        // The copy has links of its own, so they are compared by name, with an empty slot counted
        // as an empty name.
        EXPECT_EQ(b.queue[i].link != nullptr ? b.queue[i].link->name : "", a.queue[i].link != nullptr ? a.queue[i].link->name : "");
        EXPECT_EQ(b.queue[i].loop, a.queue[i].loop);
        EXPECT_EQ(b.queue[i].cut_in, a.queue[i].cut_in);
    }
}

TEST_F(AnimateTest, StateFaultsNameTheHandler) {
    // An Animate without links ends its state with fifteen lines of its own;
    // what comes before them is the parent's part.
    const int32_t id = make(class_animate);
    FileHandle* out = sfopen(data_path, "base.txt", "w");
    ASSERT_NE(send2(id, getsym("save_state"), reinterpret_cast<intptr_t>(out)), 0);
    sfclose(out);
    std::ifstream in(temp_.path() / "data" / "base.txt");
    std::string base((std::istreambuf_iterator<char>(in)), {});
    base = base.substr(base.find(' ') + 1);  // the class name is the loader's
    // Each pass removes the last line. The search starts at size - 2 to step over the final line
    // end, so the text still ends with a complete line afterwards.
    for (int i = 0; i < 15; ++i) base.erase(base.rfind('\n', base.size() - 2) + 1);
    // The fifteen lines are a count of 0 links, three lines for each of the three slots, and five
    // closing values. Loading them first shows that a later failure comes from the changed tail
    // and not from the parent's part.
    ASSERT_NE(load_text(new_object(class_animate), base + "0\nNoanim\n1\n0\nNoanim\n0\n0\nNoanim\n0\n0\n0\n1\n0\n0\n0\n"), 0)
        << "the fixture's own state loads";
    // A negative count, a count that is no number, a link that stops after its name, and a full
    // state whose first value after the slots is 7 where the loading text has 0.
    const char* cases[] = {"-1\n", "x\n", "1\nname\n", "0\nNoanim\n1\n0\nNoanim\n1\n0\nNoanim\n1\n0\n7\n1\n0\n1\n0\n"};
    for (const char* tail : cases) {
        const int32_t fresh = new_object(class_animate);
        EXPECT_EXIT(load_text(fresh, base + tail), fatal_exit, "animate_load_state") << tail;
    }
}

TEST_F(AnimateTest, RandomPhaseStaysInsideTheAnimation) {
    const int32_t id = make_animate();
    // The phase is random, so it is drawn twenty times; the upper bound allows one key, 10 tenths,
    // past the end.
    for (int i = 0; i < 20; ++i) {
        randomize_animation_phase(&data(id));
        EXPECT_GE(time_of(id), 0);
        EXPECT_LE(time_of(id), LENGTH + 10);
    }
}

}  // namespace
