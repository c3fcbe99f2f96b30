// The profile-file writer: a small line editor over the whole file.
#include "sim/common/ini_file.h"

#include <strings.h>

#include <cstring>

#include "dunmoss/files/fileio.h"
#include "dunmoss/files/user_files.h"

namespace {

std::string trimmed(const std::string& text, size_t begin, size_t end) {
    while (begin < end && (text[begin] == ' ' || text[begin] == '\t')) ++begin;
    while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\t' || text[end - 1] == '\r'))
        --end;
    return text.substr(begin, end - begin);
}

bool same_name(const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) == 0; }

// One line of the text: [begin, end) without its line feed; next is where
// the following line starts.
struct Line {
    size_t begin, end, next;
};

Line line_at(const std::string& text, size_t begin) {
    const size_t feed = text.find('\n', begin);
    if (feed == std::string::npos) return {begin, text.size(), text.size()};
    return {begin, feed, feed + 1};
}

// The section name of a "[name]" line, or false.
bool section_of(const std::string& text, const Line& line, std::string* name) {
    const std::string body = trimmed(text, line.begin, line.end);
    if (body.size() < 2 || body.front() != '[') return false;
    const size_t close = body.find(']');
    if (close == std::string::npos) return false;
    *name = trimmed(body, 1, close);
    return true;
}

// Only the line itself is searched for its '=': a long text of lines
// without one must not be searched to its end for every line.
bool line_has_key(const std::string& text, const Line& line, const std::string& key) {
    const auto* begin = text.data() + line.begin;
    const auto* equals = static_cast<const char*>(std::memchr(begin, '=', line.end - line.begin));
    if (equals == nullptr) return false;
    return same_name(trimmed(text, line.begin, static_cast<size_t>(equals - text.data())), key);
}

bool line_is_blank(const std::string& text, const Line& line) {
    return trimmed(text, line.begin, line.end).empty();
}

int read_profile(const FilePath* path, const char* name, std::string* text) {
    text->clear();
    FileHandle* const file = sfopen(path, name, "rb");
    if (file == nullptr) return 1;  // no file yet: start empty
    int c;
    while ((c = sfgetc(file)) >= 0) {
        if (text->size() >= PROFILE_FILE_MAX) {
            sfclose(file);
            return 0;
        }
        text->push_back(static_cast<char>(c));
    }
    const int failed = sferror(file);
    sfclose(file);
    return failed ? 0 : 1;
}

}  // namespace

std::string set_profile_string(const std::string& text, const std::string& section,
                               const std::string& key, const std::string& value) {
    const std::string entry = key + "=" + value + "\n";
    bool in_section = false;
    size_t insert_at = std::string::npos;  // after the section's last entry
    for (size_t at = 0; at < text.size();) {
        const Line line = line_at(text, at);
        std::string name;
        if (section_of(text, line, &name)) {
            if (in_section) break;
            in_section = same_name(name, section);
            if (in_section) insert_at = line.next;
        } else if (in_section && line_has_key(text, line, key)) {
            std::string out = text;
            out.replace(line.begin, line.next - line.begin, entry);
            return out;
        } else if (in_section && !line_is_blank(text, line)) {
            insert_at = line.next;
        }
        at = line.next;
    }
    std::string out = text;
    if (!out.empty() && out.back() != '\n') out.push_back('\n');
    if (insert_at == std::string::npos) return out + "[" + section + "]\n" + entry;
    // The section's last line may have had no line feed.
    if (insert_at > text.size() || (insert_at == text.size() && text.back() != '\n'))
        insert_at = out.size();
    out.insert(insert_at, entry);
    return out;
}

int write_profile_strings(const FilePath* path, const char* name,
                          const std::vector<ProfileEntry>& entries) {
    std::string text;
    if (!read_profile(path, name, &text)) return 0;
    for (const ProfileEntry& e : entries) text = set_profile_string(text, e.section, e.key, e.value);
    // A file the reader would refuse is not written: the old one stays as
    // it was, still readable.
    if (text.size() > PROFILE_FILE_MAX) return 0;
    UserFileWrite write;
    FileHandle* const file = user_file_begin(&write, path, name, "wb");
    if (file == nullptr) return 0;
    if (!text.empty() && !sfwrite_block(file, text.data(), 1, text.size())) {
        user_file_abandon(&write);
        return 0;
    }
    return user_file_commit(&write);
}
