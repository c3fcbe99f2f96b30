// TextWin: the scrolling text panel of the front-end screens. It loads a
// text from a file or from the mission text list, breaks it into lines that
// fit its width in its font, shows the lines that fit its height and
// scrolls by line or half a window; its four scroll buttons are enabled only
// while there is more text than fits.
//
// Breaking: a line fits when its measured width is below the region's width
// less 2. A word wider than that gets a line of its own, whole (drawn
// clipped); the last segment of every line is measured like the others.
// Lines have no length limit.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "dunmoss/gui/widgets.h"

struct TextLine {
    std::string text;
    int32_t number;  // from 0 in loading order
    int32_t visible;
};

inline constexpr int32_t TEXTWIN_BUTTONS = 4;

struct TextWinData {
    RegionData region;
    std::vector<TextLine>* lines;
    int32_t first_shown;
    int32_t lines_per_window;
    int32_t buttons[TEXTWIN_BUTTONS];
    int32_t line_count;  // the number the next line gets
    int32_t loaded;
    std::string* file_name;  // kept whole; none until set
    FilePath* path;          // the text file's directory, owned
    int32_t line_height;     // pixels
};

// Whether a line fits the window.
using TextFits = std::function<bool(const std::string&)>;

// The lines of a text file's bytes; *count is the line count (the segment
// after the last line feed gets the count as its number, uncounted).
std::vector<TextLine> break_text_file(const std::string& bytes, const TextFits& fits, int32_t* count);
// The lines of the paragraphs; blanks that end broken lines stay.
std::vector<TextLine> break_paragraphs(const std::vector<std::string>& paragraphs, const TextFits& fits,
                                       int32_t* count);

extern ClassRecord* class_textwin;
int init_TextWin_class();
TextWinData* textwin_data(int32_t id);
