// Stand-in for the start-up and game-mode modules' state until they exist.
#include "sim/shell/shell_links.h"

int32_t use_640_videos = 1;
int32_t pending_story_video = 0;
