// Stand-in for the cockpit's view detail file and infrared view: fog
// triples per weather type, the IR view off and the least heat level.
#include <array>
#include <cstddef>

#include "sim/environment/view_detail.h"

int32_t ir_view = 0;

int32_t ir_minimum_heat_level() { return 255; }

WeatherFog weather_fog(int weather) {
    // CLEAR, FINE, OVERCAST, RAIN, STORM, INCOMING STORM, SNOW, FOG.
    static constexpr std::array<WeatherFog, 8> table = {{
        {3072000, 6144000, 0},
        {2048000, 5120000, 0},
        {1024000, 3072000, 0},
        {512000, 2048000, 0},
        {256000, 1536000, 0},
        {1024000, 3072000, 0},
        {256000, 1024000, 0},
        {51200, 512000, 0},
    }};
    if (weather < 0 || weather >= static_cast<int>(table.size())) weather = 0;
    return table[static_cast<std::size_t>(weather)];
}
