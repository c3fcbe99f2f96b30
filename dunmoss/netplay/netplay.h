// The network-play layer as the framework sees it.
#pragma once

#include <cstdint>

int netplay_init();
const char* netplay_error_text(int32_t code);
int netplay_receive();
void netplay_shutdown();
extern int32_t netplay_last_result;
