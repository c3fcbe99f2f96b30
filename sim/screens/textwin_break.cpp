// Line breaking of the text window: text files and mission-text paragraphs.
#include "sim/screens/textwin.h"

namespace {

constexpr size_t NONE = std::string::npos;

// A segment ends (a blank, the end of a file line or of the file): the
// buffer is broken at the last blank that fitted while it does not fit. A
// buffer without such a blank is one word wider than the window: it is
// emitted whole as a line of its own (true then).
bool settle(std::string* buffer, size_t* last_blank, const TextFits& fits, std::vector<TextLine>* out,
            int32_t* count) {
    while (!buffer->empty() && !fits(*buffer)) {
        if (*last_blank == NONE) {
            out->push_back({*buffer, (*count)++, 0});
            buffer->clear();
            return true;
        }
        out->push_back({buffer->substr(0, *last_blank), (*count)++, 0});
        buffer->erase(0, *last_blank + 1);
        *last_blank = NONE;
    }
    return false;
}

}  // namespace

std::vector<TextLine> break_text_file(const std::string& bytes, const TextFits& fits, int32_t* count) {
    std::vector<TextLine> out;
    int32_t n = 0;
    std::string buffer;
    size_t last_blank = NONE;
    for (const char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == ' ' || c == 13 || c == 0) {
            // An over-wide word that just went out on its own: the blank
            // after it is its break.
            if (settle(&buffer, &last_blank, fits, &out, &n)) continue;
            last_blank = buffer.size();
            buffer += ' ';
        } else if (c == 10) {
            // A word that went out on its own was the whole rest of the line.
            if (!settle(&buffer, &last_blank, fits, &out, &n)) out.push_back({buffer, n++, 0});
            buffer.clear();
            last_blank = NONE;
        } else {
            buffer += static_cast<char>(c);
        }
    }
    if (settle(&buffer, &last_blank, fits, &out, &n)) {
        --n;  // the word that went out on its own is the last segment: not counted
    } else {
        out.push_back({buffer, n, 0});
    }
    *count = n;
    return out;
}

std::vector<TextLine> break_paragraphs(const std::vector<std::string>& paragraphs, const TextFits& fits,
                                       int32_t* count) {
    std::vector<TextLine> out;
    int32_t n = 0;
    for (const std::string& paragraph : paragraphs) {
        if (paragraph.empty()) {
            out.push_back({"", n++, 0});
            continue;
        }
        size_t start = 0;  // where the line being built begins in the paragraph
        while (start < paragraph.size()) {
            size_t fitted = NONE;  // end of the longest part ending in a blank that fits
            size_t i = start;
            for (; i < paragraph.size(); ++i) {
                if (paragraph[i] != ' ') continue;
                if (fits(paragraph.substr(start, i + 1 - start))) {
                    fitted = i + 1;
                } else {
                    break;
                }
            }
            if (i == paragraph.size() && fits(paragraph.substr(start))) {
                out.push_back({paragraph.substr(start), n++, 0});
                break;
            }
            if (fitted == NONE) {
                // One word wider than the window, with its blank: a line of its own.
                size_t end = paragraph.find(' ', start);
                end = end == std::string::npos ? paragraph.size() : end + 1;
                out.push_back({paragraph.substr(start, end - start), n++, 0});
                start = end;
            } else {
                out.push_back({paragraph.substr(start, fitted - start), n++, 0});
                start = fitted;
            }
        }
    }
    *count = n;
    return out;
}
