// Stand-in for network play's flag and chat: no network game, canned lines
// as the test world gives them.
#include "sim/controls/placeholder_log.h"

void start_chat_entry(int32_t team) { placeholder_call("start_chat_entry %d", team); }
void send_chat_message(const char* line, int32_t unused) {
    placeholder_call("send_chat_message %s %d", line, unused);
}
int32_t canned_chat_count() { return static_cast<int32_t>(placeholder_world.chat_lines.size()); }
const char* canned_chat_line(int32_t n) {
    const auto& lines = placeholder_world.chat_lines;
    return n >= 0 && n < static_cast<int32_t>(lines.size()) ? lines[static_cast<size_t>(n)].c_str() : nullptr;
}
