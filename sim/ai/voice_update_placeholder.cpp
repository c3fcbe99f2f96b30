// Stand-in for radio voice messages: no queue to run.
#include "sim/objects/object_links.h"

void update_voice_messages() {}
