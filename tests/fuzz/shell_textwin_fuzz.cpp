// The text window's line breaking: any bytes as a text file, and as mission
// text paragraphs (split at line feeds), at a width the first byte picks.
// Breaking always ends; paragraphs come back whole when their lines are
// joined, and lines are numbered in order.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "sim/screens/textwin.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const int width = data[0] % 40;  // characters that fit, 0 to 39
    const TextFits fits = [width](const std::string& text) { return static_cast<int>(text.size()) < width; };
    const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    int32_t count = 0;
    const std::vector<TextLine> file_lines = break_text_file(bytes, fits, &count);
    if (file_lines.empty() || count < 0 || count > static_cast<int32_t>(file_lines.size())) std::abort();
    for (size_t k = 0; k < file_lines.size(); ++k) {
        if (file_lines[k].number != static_cast<int32_t>(k) && k + 1 < file_lines.size()) std::abort();
    }
    std::vector<std::string> paragraphs;
    size_t start = 0;
    for (size_t end = bytes.find('\n'); ; end = bytes.find('\n', start)) {
        paragraphs.push_back(bytes.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    const std::vector<TextLine> lines = break_paragraphs(paragraphs, fits, &count);
    if (count != static_cast<int32_t>(lines.size())) std::abort();
    size_t line = 0;
    for (const std::string& paragraph : paragraphs) {
        std::string joined;
        if (paragraph.empty()) {
            if (line >= lines.size() || !lines[line].text.empty()) std::abort();
            ++line;
            continue;
        }
        while (joined.size() < paragraph.size() && line < lines.size()) joined += lines[line++].text;
        if (joined != paragraph) std::abort();
    }
    if (line != lines.size()) std::abort();
    return 0;
}
