// The splash picture painted while no frame is drawn.
#pragma once

struct PlatPaint;

void paint_splash(PlatPaint* paint);
