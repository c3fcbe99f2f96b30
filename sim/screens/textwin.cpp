// TextWin: the text panel's class. Texts come from a file in a directory of
// the data tree or from the mission text list.
#include <new>

#include "dunmoss/files/fileio.h"
#include "dunmoss/graphics/font.h"
#include "dunmoss/gui/gui_manager.h"
#include "dunmoss/runtime/fatal.h"
#include "dunmoss/runtime/symbols.h"
#include "sim/campaign/dutygui_placeholder.h"
#include "sim/screens/textwin.h"

// Runs a scrolling text panel as a message-driven GUI class on top of class_sregion. Setup stores
// a font, a file and four button ids and measures how many lines the window holds; a load then
// breaks text into numbered lines with a width test built from that font. Scrolling moves only
// first_shown, the update turns that into a visible flag on each line, and the draw pass paints
// the flagged lines from the top down. The font must therefore be measured before a load, and a
// scroll shows once an update has run.
ClassRecord* class_textwin = nullptr;

// Gives null for an id without a record, for an object whose class is not exactly this one, and
// before init_TextWin_class has run. Handlers call it again after sending messages or reading
// files, since the object may be gone by then.
TextWinData* textwin_data(int32_t id) {
    const ObjectRecord* record = object_record(id);
    if (record == nullptr || class_textwin == nullptr || record->object_class != class_textwin) return nullptr;
    return instance_as<TextWinData>(id);
}

namespace {

// These values arrive as the kind argument of text_but, so whoever sends that message must use the
// same numbers.
enum TextButton : int32_t { LINE_UP = 0, LINE_DOWN = 1, HALF_UP = 2, HALF_DOWN = 3 };

// With no font, or when the font does not answer the measuring message, the width is 0. The text
// then counts as fitting in any window wider than 2 pixels, and is not broken for width.
int32_t text_width(int32_t font, const std::string& text) {
    GuiRect size{};
    if (font == 0 || send3(font, gui_msg.GUI_get_size, reinterpret_cast<intptr_t>(text.c_str()),
                           reinterpret_cast<intptr_t>(&size)) == 0) {
        return 0;
    }
    return size.width;
}

// The test copies the font and width instead of keeping w, so it does not depend on the record
// staying in place. The comparison is strict: in an area 200 wide, a text of 197 fits and one of
// 198 does not.
TextFits fits_in(const TextWinData* w) {
    const int32_t font = w->region.font;
    const int32_t usable = w->region.area.width - 2;
    return [font, usable](const std::string& text) { return text_width(font, text) < usable; };
}

// Line height and lines per window from the font.
void measure(TextWinData* w) {
    GuiRect zero{};
    const bool measured = w->region.font != 0 &&
                          send3(w->region.font, gui_msg.GUI_get_size, reinterpret_cast<intptr_t>("0"),
                                reinterpret_cast<intptr_t>(&zero)) != 0;
    const int32_t height = w->region.area.height;
    if (measured) {
        // GUI_get_size made the font current.
        const int32_t line = font_height(nullptr);
        // The fallback keeps the divisor of the next line above zero when the font reports no
        // height. An area 100 high with lines of 12 holds 8; the partial ninth is not counted.
        w->line_height = line > 0 ? line : zero.height + 1;
        w->lines_per_window = height / w->line_height;
    } else {
        // Without a font, zero is still empty, so the line height is 1 and an area 100 high counts
        // 101 lines. Both values stay usable as divisor and limit.
        w->line_height = zero.height + 1;
        w->lines_per_window = height / (zero.height > 0 ? zero.height : 1) + 1;
    }
}

void send_buttons(const TextWinData* w, const Symbol* message) {
    for (const int32_t button : w->buttons) {
        // An unset button is 0, and a set one may name an object that no longer exists; both are
        // skipped.
        if (button != 0 && object_record(button) != nullptr) send1(button, message);
    }
}

void mark_visible(TextWinData* w) {
    for (TextLine& line : *w->lines) {
        line.visible = line.number >= w->first_shown && line.number < w->first_shown + w->lines_per_window ? 1 : 0;
    }
}

// Shared end of both loaders. It flags the top of the text directly, without waiting for an
// update, which matches the first_shown of 0 that tw_unload leaves after a loaded text.
void finish_load(int32_t id, TextWinData* w) {
    w->loaded = 1;
    for (TextLine& line : *w->lines) line.visible = line.number < w->lines_per_window ? 1 : 0;
    w->region.gui.gui_flags |= GUI_REDRAW;
    if (w->line_count < w->lines_per_window) send1(id, getsym("disable_scroll"));
}

// Empties the vector but keeps it allocated for the next load. It may be called repeatedly: with
// nothing loaded it changes nothing and still returns 1.
intptr_t tw_unload(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    TextWinData* w = textwin_data(id);
    if (w == nullptr) return 0;
    if (w->loaded != 0 && w->lines != nullptr) {
        w->lines->clear();
        w->line_count = w->first_shown = w->loaded = 0;
    }
    return 1;
}

intptr_t tw_create(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    const intptr_t result = class_chain_send1(class_sregion, id);
    TextWinData* w = textwin_data(id);
    if (w == nullptr) return result;
    // The record owns this vector through a plain pointer, so tw_destroy has to delete it.
    w->lines = new (std::nothrow) std::vector<TextLine>;
    if (w->lines == nullptr) stop_titled("GUI Error", "Out of memory allocating for textwin object");
    return result;
}

intptr_t tw_destroy(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    // The panel's own memory is released before the parent's destroy runs, the reverse of the
    // order in tw_create.
    tw_unload(id, 0, 0, 0, 0);
    if (TextWinData* w = textwin_data(id)) {
        delete w->lines;
        w->lines = nullptr;
        delete w->file_name;
        w->file_name = nullptr;
        if (w->path != nullptr) fileio_free_path(w->path);
        w->path = nullptr;
    }
    return class_chain_send1(class_sregion, id);
}

intptr_t tw_reset(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    const intptr_t result = class_chain_send1(class_sregion, id);
    TextWinData* w = textwin_data(id);
    if (w == nullptr) return result;
    for (int32_t& button : w->buttons) button = 0;
    w->line_count = w->loaded = 0;
    // Dropping the name and directory means set_text_file must come again before load_text_file,
    // which stops when there is no path.
    delete w->file_name;
    w->file_name = nullptr;
    if (w->path != nullptr) fileio_free_path(w->path);
    w->path = nullptr;
    return result;
}

// Only stores where the text is; load_text_file reads it. The old directory and name are released
// first, as the record owns both.
intptr_t tw_set_text_file(int32_t id, intptr_t name_arg, intptr_t dir_arg, intptr_t, intptr_t) {
    TextWinData* w = textwin_data(id);
    const auto* name = reinterpret_cast<const char*>(name_arg);
    const auto* dir = reinterpret_cast<const char*>(dir_arg);
    if (w == nullptr || name == nullptr || dir == nullptr) return 0;
    if (w->path != nullptr) fileio_free_path(w->path);
    w->path = fileio_new_path(dir, fileio_current_root);
    delete w->file_name;
    w->file_name = new std::string(name);
    return id;
}

intptr_t tw_fd_read(int32_t id, intptr_t reader, intptr_t, intptr_t, intptr_t) {
    // The parent reads its part first, because the font check and measure below need the region's
    // fields filled.
    class_chain_send2(class_sregion, id, reader);
    TextWinData* w = textwin_data(id);
    auto* body = reinterpret_cast<RecordBody*>(reader);
    if (w == nullptr || body == nullptr) return 0;
    if (reader_find_key(body, ":buttons")) {
        for (int32_t& button : w->buttons) {
            std::string name;
            button = gui_read_object_name(body, &name);
        }
    }
    if (reader_find_key(body, ":textfile")) {
        std::string dir, name;
        gui_read_token(body, &dir);
        gui_read_token(body, &name);
        // The record gives the directory before the name, while the method takes the name first.
        tw_set_text_file(id, reinterpret_cast<intptr_t>(name.c_str()), reinterpret_cast<intptr_t>(dir.c_str()), 0, 0);
    }
    if ((w = textwin_data(id)) == nullptr) return 0;
    if (w->region.font == 0) stop("textwin_fd_read: must specify a font");
    measure(w);
    return id;
}

intptr_t tw_update(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    const intptr_t result = class_chain_send1(class_sregion, id);
    if (TextWinData* w = textwin_data(id); w != nullptr && w->lines != nullptr) mark_visible(w);
    return result;
}

intptr_t tw_enable(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    const intptr_t result = class_chain_send1(class_sregion, id);
    const TextWinData* w = textwin_data(id);
    if (w != nullptr && w->line_count > w->lines_per_window) send_buttons(w, gui_msg.GUI_enable);
    return result;
}

intptr_t tw_disable(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    // Unlike tw_enable, this does not look at the line count: the buttons go off whether or not
    // the text overflows.
    const intptr_t result = class_chain_send1(class_sregion, id);
    if (const TextWinData* w = textwin_data(id)) send_buttons(w, gui_msg.GUI_disable);
    return result;
}

// The longest start of the line that fits the window: an over-wide line is
// drawn clipped at the window's edge.
std::string clipped(const TextWinData* w, const std::string& text) {
    const TextFits fits = fits_in(w);
    if (fits(text)) return text;
    size_t low = 0, high = text.size();
    while (low < high) {
        // Rounding up is what ends the search: with low 5 and high 6, rounding down would give 5
        // again forever. For 10 characters of which 6 fit, mid runs 5, 8, 6, 7 and low ends at 6.
        // If not even one character fits, the result is empty.
        const size_t mid = (low + high + 1) / 2;
        if (fits(text.substr(0, mid))) {
            low = mid;
        } else {
            high = mid - 1;
        }
    }
    return text.substr(0, low);
}

intptr_t tw_draw_gui(int32_t id, intptr_t part_arg, intptr_t pass, intptr_t, intptr_t) {
    const intptr_t result = class_chain_send3(class_sregion, id, part_arg, pass);
    TextWinData* w = textwin_data(id);
    const auto* part = reinterpret_cast<const UpdatePart*>(part_arg);
    if (w == nullptr || part == nullptr || pass != 4 || w->lines == nullptr) return result;
    if ((w->region.gui.gui_flags & GUI_GRAYED) != 0 || w->region.font == 0) return result;
    GuiRect area = w->region.area;
    int32_t k = 0;
    for (const TextLine& line : *w->lines) {
        if (line.visible == 0) continue;
        // The draw record holds only a pointer to this string, so it must live until the message
        // has returned.
        const std::string shown = clipped(w, line.text);
        GuiTextRecord record{shown.c_str(), &area, part->rect_x - part->region_x,
                             k * w->line_height + part->rect_y - part->region_y, {255, 255, 255, 255}};
        send2(w->region.font, gui_msg.GUI_draw_text, reinterpret_cast<intptr_t>(&record));
        // Drawing stops if the object no longer exists after the font has handled the message.
        if ((w = textwin_data(id)) == nullptr) return result;
        // k counts drawn lines, not line numbers, so the first visible line sits at the top
        // however far the text is scrolled.
        ++k;
    }
    return result;
}

intptr_t tw_load_text_file(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    tw_unload(id, 0, 0, 0, 0);
    TextWinData* w = textwin_data(id);
    if (w == nullptr) return 0;
    const char* name = w->file_name != nullptr ? w->file_name->c_str() : "";
    FileHandle* file = w->path != nullptr ? sfopen(w->path, name, "r") : nullptr;
    if (file == nullptr) stop("textwin_load_text_file: unable to open file %s", name);
    std::string bytes;
    // c stays an int until it has been tested; cast to char first, bytes from 128 up could turn
    // negative and end the reading early.
    for (int c = sfgetc(file); c >= 0; c = sfgetc(file)) bytes += static_cast<char>(c);
    sfclose(file);
    if ((w = textwin_data(id)) == nullptr) return 0;
    *w->lines = break_text_file(bytes, fits_in(w), &w->line_count);
    finish_load(id, w);
    return id;
}

intptr_t tw_load_mt_text(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    tw_unload(id, 0, 0, 0, 0);
    TextWinData* w = textwin_data(id);
    if (w == nullptr) return 0;
    // The count is clamped at both ends: 5 with 3 paragraphs takes 3, and a negative count takes
    // none. Without the lower clamp, -1 would become a huge size_t and select them all.
    const std::vector<std::string> paragraphs(
        mission_text.paragraphs.begin(),
        mission_text.paragraphs.begin() +
            std::min<size_t>(mission_text.paragraphs.size(), static_cast<size_t>(std::max(mission_text.count, 0))));
    *w->lines = break_paragraphs(paragraphs, fits_in(w), &w->line_count);
    finish_load(id, w);
    return id;
}

intptr_t tw_text_but(int32_t id, intptr_t kind, intptr_t, intptr_t, intptr_t) {
    TextWinData* w = textwin_data(id);
    if (w == nullptr) return 0;
    // Scrolling down is limited by half a window, so the end of the text can move up past the
    // bottom edge. With 20 lines and 8 per window, LINE_DOWN stops at 16, while HALF_DOWN can go
    // from 15 to 19. first_shown stays below line_count either way.
    const int32_t half = w->lines_per_window / 2;
    switch (kind) {
        case LINE_UP:
            if (w->first_shown > 0) --w->first_shown;
            break;
        case LINE_DOWN:
            if (w->first_shown + half < w->line_count) ++w->first_shown;
            break;
        case HALF_UP: w->first_shown = std::max(0, w->first_shown - half); break;
        case HALF_DOWN:
            if (w->first_shown + half < w->line_count) w->first_shown += half;
            break;
        default: stop("textwin_text_but: duff text up/down flag %d", static_cast<int>(kind));
    }
    w->region.gui.gui_flags |= GUI_REDRAW;
    return id;
}

intptr_t tw_disable_scroll(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    const TextWinData* w = textwin_data(id);
    if (w == nullptr) return 0;
    send_buttons(w, gui_msg.GUI_disable);
    return id;
}

// Switches the buttons on without comparing line counts, unlike tw_enable.
intptr_t tw_enable_scroll(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    const TextWinData* w = textwin_data(id);
    if (w == nullptr) return 0;
    send_buttons(w, gui_msg.GUI_enable);
    return id;
}

intptr_t tw_change_font(int32_t id, intptr_t name_arg, intptr_t, intptr_t, intptr_t) {
    TextWinData* w = textwin_data(id);
    const auto* name = reinterpret_cast<const char*>(name_arg);
    if (w == nullptr || name == nullptr) return 0;
    const int32_t font = gui_named_object(name);
    if (font == 0) stop("textwin_change_font font %s for %s", name, gui_object_name(id));
    w->region.font = font;
    // Only the line height and lines per window follow the new font at once. Loaded lines keep
    // their breaks until the next load, and drawing clips those that are now too wide.
    measure(w);
    w->region.gui.gui_flags |= GUI_REDRAW;
    return id;
}

}  // namespace

// class_sregion must already exist, as it is passed as the parent. The numbers below count the id
// too: text_but's 2 stands for the id and the kind.
int init_TextWin_class() {
    class_textwin = create_class(sizeof(ClassRecord), "TextWin", sizeof(TextWinData), class_sregion);
    ClassRecord* c = class_textwin;
    declare_method(c, "create", 1, tw_create);
    declare_method(c, "destroy", 1, tw_destroy);
    declare_method(c, "reset", 1, tw_reset);
    declare_method(c, "fd_read", 2, tw_fd_read);
    declare_method(c, "update", 1, tw_update);
    declare_gui_action(c, "GUI_enable", 1, tw_enable);
    declare_gui_action(c, "GUI_disable", 1, tw_disable);
    declare_method(c, "GUI_draw_gui", 3, tw_draw_gui);
    declare_method(c, "set_text_file", 3, tw_set_text_file);
    declare_gui_action(c, "load_mt_text", 1, tw_load_mt_text);
    declare_gui_action(c, "load_text_file", 1, tw_load_text_file);
    declare_gui_action(c, "unload_text", 1, tw_unload);
    declare_gui_action(c, "text_but", 2, tw_text_but);
    declare_gui_action(c, "disable_scroll", 1, tw_disable_scroll);
    declare_gui_action(c, "enable_scroll", 1, tw_enable_scroll);
    declare_method(c, "change_font", 2, tw_change_font);
    getsym("load_text");
    getsym("text_scroll");
    return 1;
}
