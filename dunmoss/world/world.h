// The world: the classes Base, World and Mobile and the world passes.
#pragma once

void setup_world();
