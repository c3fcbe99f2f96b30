// The campaign's logs and campaign time texts.
#include "sim/campaign/campaign_log.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

#include "dunmoss/files/user_files.h"
#include "dunmoss/runtime/fatal.h"

namespace {

// Appends printf-style lines to two text files in the user directory and converts campaign times
// between centisecond counts and colon-separated text. The logging functions pass their variable
// arguments to one append helper, which opens and closes the file for each line, so no handle is
// held between calls. Parsing sums an exact 64-bit total that the 32-bit form then truncates,
// while formatting splits a count with remainders.
constexpr const char* CAMPAIGN_LOG = "campaign.log";
constexpr const char* MISSING_LOG = "missing.log";
constexpr uint32_t DAY = 8640000, HOUR = 360000, MINUTE = 6000, SECOND = 100;
constexpr uint32_t MAX_DAYS = 999;
constexpr int TIME_TEXTS = 10, TIME_TEXT_SIZE = 16;

std::FILE* open_log(const char* name, const char* mode) {
    const std::string dir = user_directory();
    if (dir.empty()) return nullptr;
    return std::fopen((dir + name).c_str(), mode);
}

void append_line(const char* name, const char* format, va_list args) {
    std::FILE* file = open_log(name, "ab");
    if (file == nullptr) return;
    std::vfprintf(file, format, args);
    std::fputs("\n", file);
    std::fclose(file);
}

void start_log(const char* name, const char* heading) {
    if (std::FILE* file = open_log(name, "wb")) {
        std::fputs(heading, file);
        std::fclose(file);
    }
}

// The next "%d" field of a time text: digits after an optional sign; none
// (or no colon before it) leaves 0.
bool next_field(const char*& text, int64_t& value) {
    char* end = nullptr;
    const long long v = std::strtoll(text, &end, 10);
    // strtoll leaves end at text when it finds no digits, which tells an empty field from a field
    // of 0.
    if (end == text) return false;
    value = v;
    text = end;
    return true;
}

}  // namespace

void init_campaign_logs() {
    start_log(CAMPAIGN_LOG, "Campaign log. \n\n\n");
    start_log(MISSING_LOG, "Missing campaign files.\n\n\n");
}

void campaign_log(const char* format, ...) {
    va_list args;
    va_start(args, format);
    append_line(CAMPAIGN_LOG, format, args);
    va_end(args);
}

void missing_log(const char* format, ...) {
    va_list args;
    va_start(args, format);
    append_line(MISSING_LOG, format, args);
    va_end(args);
}

int64_t timestr_to_ctime_wide(const char* text) {
    const int64_t scale[4] = {DAY, HOUR, MINUTE, SECOND};
    int64_t total = 0;
    for (int i = 0; i < 4 && text != nullptr; ++i) {
        int64_t field = 0;
        if (!next_field(text, field)) break;
        // The clamp keeps the sum well inside 64 bits: 2147483647 days of 8640000 come to about
        // 1.9e16.
        field = std::clamp<int64_t>(field, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
        total += field * scale[i];
        // Without a colon the remaining fields count 0. "01:02:03:04" gives 8640000 + 720000 +
        // 18000 + 400 = 9378400.
        if (*text != ':') break;
        ++text;
    }
    return total;
}

uint32_t timestr_to_ctime(const char* text) { return static_cast<uint32_t>(timestr_to_ctime_wide(text)); }

const char* ctime_to_timestr(uint32_t time) {
    static char texts[TIME_TEXTS][TIME_TEXT_SIZE];
    static int next = 0;
    const uint32_t days = time / DAY;
    if (days > MAX_DAYS) stop("Implausible time passed to ctime_to_timestr");
    char* text = texts[next];
    next = (next + 1) % TIME_TEXTS;
    // Each remainder strips the larger units first, and centiseconds below a full second are
    // dropped: 9378450 becomes "01:02:03:04".
    std::snprintf(text, TIME_TEXT_SIZE, "%02u:%02u:%02u:%02u", days, time % DAY / HOUR, time % HOUR / MINUTE,
                  time % MINUTE / SECOND);
    return text;
}
