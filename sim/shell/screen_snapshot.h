// The screen kept while the application is inactive: the screen surface's
// rows copied at deactivation, painted into the window meanwhile, and written
// back at reactivation.
#pragma once

struct PlatPaint;
struct PlatRect;

// Copies the screen surface's rows and makes the picture painted while
// inactive. Does nothing when a copy exists or the screen cannot be locked.
void snapshot_take();
bool snapshot_exists();
// Paints the picture stretched over the rectangle; false when there is none.
bool snapshot_paint(PlatPaint* paint, const PlatRect& dest);
// Drops the picture painted while inactive (the copied rows stay).
void snapshot_free_picture();
// Writes the copy back when the screen still has its size and format, then
// drops it: 1. 0 when the screen is missing or cannot be locked (the copy
// stays for the next try). 1 when there is no copy.
int snapshot_restore();
