// vortak draws through the software renderer.
#include "dunmoss/graphics/graphics.h"
#include "dunmoss/render_soft/soft_driver.h"

void register_program_drivers() { soft_register_driver(); }
