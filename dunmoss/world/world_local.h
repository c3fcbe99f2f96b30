// State shared by the world's own source files: the message symbols, interned
// once by setup_world so that sends never touch strings, and the handlers one
// file declares for another.
#pragma once

#include <cstdint>

#include "dunmoss/runtime/lists.h"

struct FileHandle;
struct Symbol;

struct WorldMessages {
    Symbol* create;
    Symbol* destroy;
    Symbol* remove;
    Symbol* reset;
    Symbol* attach;
    Symbol* detach;
    Symbol* detaching;
    Symbol* draw;
    Symbol* update;
    Symbol* check_collide;
    Symbol* kill;
    Symbol* save_state;
    Symbol* load_state;
    Symbol* file_read;
    Symbol* fd_read;
    Symbol* file_write;
    Symbol* fd_write;
    Symbol* pre_load;
    Symbol* post_load;
};

extern WorldMessages world_messages;

void intern_world_messages();

// Class set-up, in declaration order.
void make_base_class();
void make_world_class();
void make_mobile_class();

// World handlers that other files declare or chain to.
intptr_t world_file_read(int32_t id, intptr_t file, intptr_t, intptr_t, intptr_t);
intptr_t world_fd_read(int32_t id, intptr_t body, intptr_t, intptr_t, intptr_t);
intptr_t world_file_write(int32_t id, intptr_t file, intptr_t, intptr_t, intptr_t);
intptr_t world_fd_write(int32_t id, intptr_t body, intptr_t, intptr_t, intptr_t);
// World.draw's work: the shape instance for this frame; 1 with a shape.
intptr_t world_draw_shape(int32_t id);

// A walk over a list of ids that survives objects leaving it: `next` is the
// node the walk visits next, and an object leaving the world's lists moves
// every running walk off the node it removes. Walks nest; each one ends with
// its scope, however it is left.
class PassWalk {
public:
    // From the list's first node (forward) or its last.
    PassWalk(List* list, bool forward);
    ~PassWalk();
    PassWalk(const PassWalk&) = delete;
    PassWalk& operator=(const PassWalk&) = delete;
    // The next id, or 0 at the end of the list.
    int32_t step();
    // Moves past the node when it is the one the walk visits next.
    void skip(const ListNode* node);
    PassWalk* next_outer() const { return outer_; }

private:
    List* list_;
    ListNode* next_;
    bool forward_;
    PassWalk* outer_;
};
// Takes the id off the kill list, when it is there.
void leave_kill_list(int32_t id);

// Formatted text through a file handle; each '\n' of the result becomes the
// handle's line end. 1 when all of it was written.
int world_printf(FileHandle* file, const char* format, ...) __attribute__((format(printf, 2, 3)));
