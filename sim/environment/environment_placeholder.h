// City lights until they are built.
#pragma once

void update_city_light();
