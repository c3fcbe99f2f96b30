// sToolTip: the box that shows a region's ":tip" text after a delay, placed
// below the region (above it near the bottom) and kept on the screen. One
// tip object serves every region naming it; it is hidden between tips.
#include "dunmoss/graphics/draw2d.h"
#include "dunmoss/gui/gui_manager.h"
#include "dunmoss/gui/widgets_local.h"
#include "dunmoss/runtime/clock.h"
#include "dunmoss/world/worldfile.h"

// A region asks for its tip through tt_tip, which stores the text, remembers the region as target
// and starts the countdown. tt_update runs the countdown down each time it is called and, once it
// is below zero, has place() measure the text, position the box and enable it. After that the box
// is placed again only when the target's area differs from placed_for. A request without text,
// font or region disables the box and clears the target, which also stops the work in tt_update.
ClassRecord* class_stooltip = nullptr;

namespace {

constexpr int32_t DEFAULT_TIP_DELAY = 50;  // cs
constexpr int32_t TIP_MARGIN = 2;          // pixels of box around the text
constexpr sColour WHITE{255, 255, 255, 255};

ToolTipData* tip_data(int32_t id) { return instance_as<ToolTipData>(id); }

intptr_t tt_create(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    const intptr_t result = class_chain_send1(class_sregion, id);
    // These defaults are set here as well as in tt_reset, so a tip is usable whether or not a
    // reset follows its creation.
    if (ToolTipData* t = tip_data(id)) {
        t->colour = WHITE;
        t->delay = DEFAULT_TIP_DELAY;
    }
    return result;
}

intptr_t tt_reset(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    class_chain_send1(class_sregion, id);
    ToolTipData* t = tip_data(id);
    if (t == nullptr) return 0;
    t->colour = WHITE;
    t->countdown = 0;
    t->delay = DEFAULT_TIP_DELAY;
    t->placed_for = {};
    t->target = 0;
    return id;
}

intptr_t tt_fd_read(int32_t id, intptr_t reader, intptr_t, intptr_t, intptr_t) {
    class_chain_send2(class_sregion, id, reader);
    ToolTipData* t = tip_data(id);
    auto* body = reinterpret_cast<RecordBody*>(reader);
    if (t == nullptr || body == nullptr) return 0;
    t->colour = WHITE;
    if (reader_find_key(body, ":tip_colour")) {
        int32_t c[4] = {255, 255, 255, 255};
        // Values are read highest byte first but stored the other way round: 255 10 20 30 becomes
        // {30, 20, 10, 255}. Each is cut to its low 8 bits, so 300 turns into 44.
        for (int32_t& v : c) reader_read_int(body, &v);
        // The first value is the colour's highest byte, as with ":text_colour".
        t->colour = {static_cast<uint8_t>(c[3] & 255), static_cast<uint8_t>(c[2] & 255),
                     static_cast<uint8_t>(c[1] & 255), static_cast<uint8_t>(c[0] & 255)};
    }
    if (reader_find_key(body, ":delay")) reader_read_int(body, &t->delay);
    // A tip starts out disabled; place() enables it when its delay has run out.
    send1(id, gui_msg.GUI_disable);
    return id;
}

intptr_t tt_tip(int32_t id, intptr_t text, intptr_t region, intptr_t, intptr_t) {
    ToolTipData* t = tip_data(id);
    if (t == nullptr) return 0;
    // The font is checked here because place() later sends it a message without looking. A target
    // is set only on this path, so a nonzero target implies the tip had a font.
    if (text != 0 && t->region.font != 0 && region != 0) {
        send2(id, gui_msg.GUI_set_text, text);
        t = tip_data(id);
        t->countdown = t->delay;
        t->target = static_cast<int32_t>(region);
        // An empty rectangle matches no target with a real area, so the next placement goes ahead
        // even if the same region asks again without having moved.
        t->placed_for = {};
        if (t->region.gui.manager != 0) send3(t->region.gui.manager, gui_msg.GUI_tip, id, 1);
    } else {
        send1(id, gui_msg.GUI_disable);
        if ((t = tip_data(id)) != nullptr) t->target = 0;
    }
    return id;
}

// The box: below the target, or above it when it would pass the screen's
// bottom; moved left when it would pass the right edge.
GuiRect place_box(const GuiRect& target, int32_t width, int32_t height) {
    const int32_t screen_w = graphics_state.config.width, screen_h = graphics_state.config.height;
    GuiRect box{target.x, target.y + target.height, width, height};
    // On a 640 by 480 screen, a target at 600, 460 sized 30 by 16 with a box of 100 by 20: 600 +
    // 100 passes 640, so x becomes 540; 476 + 20 passes 480, so y becomes 460 - 20 = 440.
    if (target.x + width > screen_w) box.x = screen_w - width;
    if (box.y + height > screen_h) box.y = target.y - height;
    return box;
}

// Expects the text, font and target to be set, which tt_update and tt_tip see to.
void place(int32_t id, ToolTipData* t) {
    GuiRect size{};
    send3(t->region.font, widget_msg.GUI_get_size, reinterpret_cast<intptr_t>(t->region.text),
          reinterpret_cast<intptr_t>(&size));
    GuiRect target{};
    send2(t->target, gui_msg.GUI_get_area, reinterpret_cast<intptr_t>(&target));
    // Looked up again after the messages to the font and the target, as the passed pointer may be
    // out of date.
    t = tip_data(id);
    t->placed_for = target;
    // The margin counts on both sides: text of 80 by 12 gives a box of 84 by 16, with the text
    // starting at 2, 2 inside it.
    GuiRect box = place_box(target, size.width + 2 * TIP_MARGIN, size.height + 2 * TIP_MARGIN);
    if (t->region.text_record != nullptr) {
        t->region.text_record->x = TIP_MARGIN;
        t->region.text_record->y = TIP_MARGIN;
    }
    send2(id, widget_msg.GUI_move, reinterpret_cast<intptr_t>(&box));
    send1(id, gui_msg.GUI_enable);
    if ((t = tip_data(id)) != nullptr) t->region.gui.gui_flags |= GUI_REDRAW;
}

intptr_t tt_update(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    ToolTipData* t = tip_data(id);
    // The target may have been destroyed since it asked for the tip, so its object record is
    // checked before it gets a message.
    if (t != nullptr && t->region.text != nullptr && t->target != 0 && object_record(t->target) != nullptr) {
        // Counting stops once the value is negative. With a delay of 50 and a frame_delta of 2,
        // the 25th update reaches 0 and the 26th reaches -2, which is when the box appears.
        if (t->countdown >= 0) t->countdown -= frame_delta;
        GuiRect target{};
        send2(t->target, gui_msg.GUI_get_area, reinterpret_cast<intptr_t>(&target));
        t = tip_data(id);
        if (t->countdown < 0 && !gui_same_rect(target, t->placed_for)) place(id, t);
    }
    return class_chain_send1(class_sregion, id);
}

intptr_t tt_draw_gui(int32_t id, intptr_t part_arg, intptr_t pass, intptr_t, intptr_t) {
    if (pass < 1 || pass > 5) return 0;
    const intptr_t result = class_chain_send3(class_sregion, id, part_arg, pass);
    const ToolTipData* t = tip_data(id);
    const auto* part = reinterpret_cast<const UpdatePart*>(part_arg);
    if (pass == 2 && t != nullptr && part != nullptr) {
        // The corners passed are inclusive, hence the - 1: a part at x 10 with width 20 is filled
        // from 10 to 29.
        fill_rectangle(part->rect_x, part->rect_y, part->rect_x + part->width - 1, part->rect_y + part->height - 1,
                       &t->colour);
    }
    return result;
}

}  // namespace

void setup_stooltip_class() {
    // The message symbols come first, since place() sends GUI_get_size and GUI_move through them.
    // class_sregion has to exist already, as it is the parent.
    intern_widget_messages();
    class_stooltip = create_class(sizeof(ClassRecord), "sToolTip", sizeof(ToolTipData), class_sregion);
    ClassRecord* c = class_stooltip;
    declare_method(c, "create", 1, tt_create);
    declare_method(c, "reset", 1, tt_reset);
    declare_method(c, "fd_read", 2, tt_fd_read);
    declare_method(c, "update", 1, tt_update);
    declare_method(c, "GUI_draw_gui", 3, tt_draw_gui);
    declare_method(c, "GUI_tip", 3, tt_tip);
}
