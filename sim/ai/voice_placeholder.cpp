// Stand-in for the radio voice message queue, recorded.
#include "sim/controls/placeholder_log.h"

void queue_voice_message(int32_t message, int32_t follow_up, int32_t speaker_type, int32_t slot,
                         int32_t kind, int32_t subject) {
    placeholder_call("queue_voice_message %d %d %d %d %d %d", message, follow_up, speaker_type, slot,
                     kind, subject);
}
