// The message ticker: a short list of timed texts, newest first.
#include "sim/heli/ticker.h"

#include <algorithm>
#include <deque>

#include "dunmoss/graphics/font.h"
#include "dunmoss/graphics/graphics.h"
#include "dunmoss/runtime/symbols.h"
#include "dunmoss/world/objects.h"
#include "sim/ai/voice_messages.h"
#include "sim/heli/hud.h"

namespace {

// Keeps a queue of timed texts and draws the front one near the bottom of the screen. New texts go
// in front, and update_message_ticker counts every entry down before it draws. The pause pair
// finds its entry by serial, since places in the queue shift as texts come and go. The queue, the
// serial counter and the remembered serial belong to the whole file, so all callers share one
// ticker.
struct Entry {
    std::string text;
    int32_t time;  // cs left
    uint32_t serial;
};

std::deque<Entry> entries;
uint32_t next_serial = 1;
// Serials start at 1, so 0 matches no queued entry.
uint32_t remembered = 0;  // the entry shown when the game paused; 0 none

void draw_centred(const std::string& text, int32_t y, const sColour& colour) {
    int16_t width = 0, height = 0;
    text_extent(text.c_str(), &width, &height);
    draw_text(text.c_str(), (graphics_state.config.width - width) / 2, y, &colour);
}

}  // namespace

int add_ticker_message(const char* text, int32_t time_cs) {
    // A full queue drops the new text, not the oldest, and the answer is still 1.
    if (static_cast<int>(entries.size()) >= TICKER_MAX_ENTRIES) return 1;
    entries.push_front(Entry{text != nullptr ? text : "", time_cs, next_serial++});
    return 1;
}

void clear_message_ticker() {
    entries.clear();
    remembered = 0;
}

void show_mission_result_text(int32_t n) {
    if (n < 1 || n > 16) return;
    if (tutorial_running && n != 1) return;
    const char* text = mission_result_text(n);
    const char* tail = mission_result_text(0);
    std::string whole = text != nullptr ? text : "";
    whole += tail != nullptr ? tail : "";
    add_ticker_message(whole.c_str(), RESULT_TEXT_TIME);
    if (tutorial_running) send1(tutor_object, getsym("player_killed"));
}

void split_ticker_text(const std::string& text, std::string* first, std::string* second) {
    second->clear();
    *first = text;
    if (text.size() <= static_cast<size_t>(TICKER_LINE_LENGTH)) return;
    // The search starts at index 60, so the first line has at least 60 characters. With blanks at
    // 59 and 64 it gets 64, and the second line starts with the blank.
    const size_t blank = text.find(' ', TICKER_LINE_LENGTH);
    if (blank == std::string::npos) return;
    *first = text.substr(0, blank);
    *second = text.substr(blank);
}

void update_message_ticker(int32_t frame_cs, int shown) {
    for (auto it = entries.begin(); it != entries.end();) {
        // An entry with exactly frame_cs left stays at 0 for this frame. At 50 a frame, a 2000 cs
        // text is drawn 40 times and goes on the 41st call.
        if (it->time < frame_cs) {
            it = entries.erase(it);
        } else {
            it->time -= frame_cs;
            ++it;
        }
    }
    // The countdown above has already run, so texts also expire while hidden.
    if (entries.empty() || !shown) return;
    sFont* const previous = current_font;
    if (sFontEntry* bold = find_font("fonts")) current_font = bold->font;
    const sColour red{0x00, 0x00, 0xFF, 0xFF};
    const int32_t height = graphics_state.config.height;
    const std::string& text = entries.front().text;
    if (text.size() <= static_cast<size_t>(TICKER_LINE_LENGTH)) {
        draw_centred(text, height - 20, red);
    } else {
        std::string first, second;
        split_ticker_text(text, &first, &second);
        draw_centred(first, height - 30, red);
        if (!second.empty()) draw_centred(second, height - 15, red);
    }
    // The font is global, so later drawing depends on it being put back.
    current_font = previous;
}

void ticker_remember_message() { remembered = entries.empty() ? 0 : entries.front().serial; }

void ticker_restore_message() {
    const auto it = std::find_if(entries.begin(), entries.end(), [](const Entry& e) { return e.serial == remembered; });
    if (it != entries.end() && it != entries.begin()) {
        // Copied first, because the erase invalidates the iterator.
        Entry kept = *it;
        entries.erase(it);
        entries.push_front(kept);
    }
    remembered = 0;
}

int ticker_count() { return static_cast<int>(entries.size()); }

const std::string* ticker_text(int index) {
    if (index < 0 || index >= ticker_count()) return nullptr;
    return &entries[static_cast<size_t>(index)].text;
}

int32_t ticker_time(int index) {
    if (index < 0 || index >= ticker_count()) return 0;
    return entries[static_cast<size_t>(index)].time;
}
