// Classes, message numbering, the object table and sends.
#include "dunmoss/world/objects.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "dunmoss/runtime/alloc.h"
#include "dunmoss/runtime/symbols.h"

namespace {

// A log shared by all the handlers here, with entries such as "create:3". SetUp empties it, and a
// test clears it again after its own preparations to see only the sends it is about.
std::vector<std::string> calls;

void note(const char* what, int32_t id) { calls.push_back(std::string(what) + ":" + std::to_string(id)); }

// A create handler that makes zeroed instance data of the class's size.
intptr_t make_instance(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    ObjectRecord* record = object_record(id);
    // The size is read from the object's own class, so a child that inherits this handler gets
    // data of its own size.
    record->instance = block_alloc_zeroed(static_cast<size_t>(record->object_class->instance_size));
    note("create", id);
    return 1;
}

// Returns 0 and logs nothing when there is no instance, as for a reserved id that was never
// filled.
intptr_t free_instance(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    ObjectRecord* record = object_record(id);
    if (record->instance == nullptr) return 0;
    // The size comes from the class the object has now. An object moved to another class must have
    // the same instance size there, or the block is freed with the wrong one.
    block_free(record->instance, static_cast<size_t>(record->object_class->instance_size));
    record->instance = nullptr;
    note("destroy", id);
    return 1;
}

// Clears the entry without recycling, so the id isn't handed out again.
intptr_t keep_id_out(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    note("remove", id);
    return clear_object_entry(id);
}

// Puts the id on the free chain, where the id freed last is the first to be reused.
intptr_t give_id_back(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    note("recycle", id);
    return recycle_object_id(id);
}

intptr_t note_reset(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    note("reset", id);
    return 1;
}

Symbol* sym(const char* name) { return getsym(name); }

class Objects : public ::testing::Test {
protected:
    void SetUp() override {
        // Symbols are set up once and keep message numbers and arities for the whole process,
        // while setup_objects starts ids again at 1. A probe name must therefore have the same
        // arity in every test here, or its second declaration is fatal.
        static const bool symbols_ready = (setup_symbols(), true);
        (void)symbols_ready;
        setup_objects();
        calls.clear();
    }

    // A root class with instance data and the given remove handler.
    static ClassRecord* root(const char* name, Handler remove = keep_id_out, int32_t instance = 64) {
        ClassRecord* object_class = create_class(sizeof(ClassRecord), name, instance, nullptr);
        declare_method(object_class, "create", 1, make_instance);
        declare_method(object_class, "destroy", 1, free_instance);
        // A null `remove` leaves the class without that handler, which
        // IdReuseDependsOnTheRemoveHandler makes use of.
        declare_method(object_class, "remove", 1, remove);
        return object_class;
    }
};

// Each handler answers with a tag of its arity and the sum of its arguments,
// so a wrong handler or a dropped argument shows in the result.
intptr_t arity1(int32_t, intptr_t, intptr_t, intptr_t, intptr_t) { return 100; }
intptr_t arity2(int32_t, intptr_t a, intptr_t, intptr_t, intptr_t) { return 200 + a; }
intptr_t arity3(int32_t, intptr_t a, intptr_t b, intptr_t, intptr_t) { return 300 + a + b; }
intptr_t arity4(int32_t, intptr_t a, intptr_t b, intptr_t c, intptr_t) { return 400 + a + b + c; }
intptr_t arity5(int32_t, intptr_t a, intptr_t b, intptr_t c, intptr_t d) { return 500 + a + b + c + d; }

// The number counts the receiver, so send1 carries no arguments. With 1, 2, 3, 4 as arguments the
// sums are 0, 1, 3, 6 and 10, which gives the answers 100, 201, 303, 406 and 510.
intptr_t send_with(int sender, int32_t id, const Symbol* message) {
    switch (sender) {
        case 1: return send1(id, message);
        case 2: return send2(id, message, 1);
        case 3: return send3(id, message, 1, 2);
        case 4: return send4(id, message, 1, 2, 3);
        default: return send5(id, message, 1, 2, 3, 4);
    }
}

TEST_F(Objects, SendCallsOnlyAHandlerOfItsOwnArity) {
    ClassRecord* object_class = root("Arities");
    const Handler handlers[] = {arity1, arity2, arity3, arity4, arity5};
    const char* names[] = {"probe_a1", "probe_a2", "probe_a3", "probe_a4", "probe_a5"};
    const intptr_t answers[] = {100, 201, 303, 406, 510};
    for (int arity = 1; arity <= 5; ++arity) {
        declare_method(object_class, names[arity - 1], arity, handlers[arity - 1]);
    }
    const int32_t id = new_object(object_class);
    for (int arity = 1; arity <= 5; ++arity) {
        for (int sender = 1; sender <= 5; ++sender) {
            SCOPED_TRACE("message arity " + std::to_string(arity) + ", send" + std::to_string(sender));
            // Of the 25 pairs only the five on the diagonal reach a handler. A mismatch gives 0,
            // which none of the handlers returns.
            const intptr_t expected = sender == arity ? answers[arity - 1] : 0;
            EXPECT_EQ(send_with(sender, id, sym(names[arity - 1])), expected);
        }
    }
}

TEST_F(Objects, SendsArgumentsPointerSized) {
    ClassRecord* object_class = root("Wide");
    declare_method(object_class, "probe_a2", 2, arity2);
    const int32_t id = new_object(object_class);
    int local = 0;
    const intptr_t address = reinterpret_cast<intptr_t>(&local);
    // Where pointers are wider than 32 bits, an argument squeezed through an int would lose its
    // upper half and miss this sum.
    EXPECT_EQ(send2(id, sym("probe_a2"), address), 200 + address);
}

TEST_F(Objects, SendToNothingReturnsZero) {
    ClassRecord* object_class = root("Target");
    declare_method(object_class, "probe_a1", 1, arity1);
    ClassRecord* silent = root("Silent");
    const int32_t live = new_object(object_class);
    const int32_t mute = new_object(silent);
    // A reserved id has a record but no class yet, which is a different refusal from an id without
    // a record.
    const int32_t reserved = reserve_object_id();
    const int32_t gone = new_object(object_class);
    delete_object(gone);
    // Shows that the message works on a live object, so the zeros below come from the refusals and
    // not from a broken declaration.
    ASSERT_EQ(send1(live, sym("probe_a1")), 100);

    struct Case {
        const char* what;
        int32_t id;
        const Symbol* message;
    };
    const Case cases[] = {
        {"id 0", 0, sym("probe_a1")},
        {"negative id", -1, sym("probe_a1")},
        {"free id above the highest", highest_object_id() + 1, sym("probe_a1")},
        {"id past the table", object_table_size() + 5, sym("probe_a1")},
        {"deleted object", gone, sym("probe_a1")},
        {"reserved id without class", reserved, sym("probe_a1")},
        {"class without the handler", mute, sym("probe_a1")},
        {"no message", live, nullptr},
        {"name that is no message", live, sym("never_declared_anywhere")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(send1(c.id, c.message), 0);
        EXPECT_EQ(responds_to(c.id, c.message), 0);
    }
    EXPECT_EQ(responds_to(live, sym("probe_a1")), 1);
}

// After the mark is set at the table's end, the highest id lies past the
// table: a send there must be refused by the table bound, not read beyond it.
// (A grown table comes from the heap, where a read past it shows.)
TEST_F(Objects, SendChecksTheTableAsWellAsTheHighestId) {
    ClassRecord* object_class = root("Filler");
    declare_method(object_class, "probe_a1", 1, arity1);
    // The table size after one growth: 100 + 128 = 228.
    const int32_t full = OBJ_TABLE_FIRST + OBJ_TABLE_GROWTH;
    // Id 0 is never given out, so 227 objects fill ids 1 to 227 and use the table up without
    // growing it again.
    for (int32_t n = 1; n < full; ++n) new_object(object_class);
    ASSERT_EQ(object_table_size(), full);
    mark_object_ids();
    // Nothing lies above the mark, so no object is deleted, but the highest id becomes the mark
    // itself: 228, one past the last entry.
    delete_objects_above_mark();
    ASSERT_EQ(highest_object_id(), full);
    EXPECT_EQ(send1(full, sym("probe_a1")), 0);
    EXPECT_EQ(send3(full, sym("probe_a3"), 1, 2), 0);
    EXPECT_EQ(responds_to(full, sym("probe_a1")), 0);
    EXPECT_EQ(object_record(full), nullptr);
    EXPECT_EQ(get_field(full, sym("HOST_WIDGET")), nullptr);
    // The last real entry still answers, so the bound isn't one too tight.
    EXPECT_EQ(send1(full - 1, sym("probe_a1")), 100);
    // The next object grows the table and takes the id at its old end.
    EXPECT_EQ(new_object(object_class), full);
    EXPECT_EQ(object_table_size(), full + OBJ_TABLE_GROWTH);
}

TEST_F(Objects, SameNameAndArityShareOneNumber) {
    declare_method(root("First"), "probe_shared", 3, arity3);
    // Read before the second class declares the name, so a renumbering would show. The number must
    // lie above 0, which stands for "no message", and below the slot count, since it indexes the
    // handler tables.
    const intptr_t number = sym("probe_shared")->message_number.payload;
    declare_method(root("Second"), "probe_shared", 3, arity3);
    EXPECT_GT(number, 0);
    EXPECT_LT(number, OBJ_MESSAGE_SLOTS);
    EXPECT_EQ(sym("probe_shared")->message_number.payload, number);
}

using ObjectsDeath = Objects;

TEST_F(ObjectsDeath, InconsistentArityIsFatal) {
    ClassRecord* object_class = root("Fickle");
    declare_method(object_class, "probe_a2", 2, arity2);
    // The fatal call runs in a child process, so the parent's class and symbols stay as they were
    // for the checks that follow.
    EXPECT_EXIT(declare_method(object_class, "probe_a2", 3, arity3), ::testing::ExitedWithCode(1),
                "Fatal Error: Inconsistent method declaration Fickle probe_a2 arity=3, was 2");
    // A field name is entered with arity 0, so it can't become a message later: the error reports
    // "was 0".
    declare_field(object_class, "FIELD_FIRST", 0);
    EXPECT_EXIT(declare_method(object_class, "FIELD_FIRST", 1, arity1), ::testing::ExitedWithCode(1),
                "Inconsistent method declaration Fickle FIELD_FIRST arity=1, was 0");
}

// Fields and messages draw from one counter; a field past the last slot
// would index every handler and field table beyond its end.
TEST_F(ObjectsDeath, FieldNamesAreNumberedUnderTheMessageLimit) {
    ClassRecord* object_class = root("Crowded");
    const auto declare_fields = [object_class] {
        char name[32];
        // Numbers start above 0, so fewer than OBJ_MESSAGE_SLOTS are free and the loop has to hit
        // the limit. If it ran to its end, the death check would fail.
        for (int n = 0; n < OBJ_MESSAGE_SLOTS; ++n) {
            std::snprintf(name, sizeof name, "crowd_field_%d", n);
            declare_field(object_class, name, 0);
            const intptr_t number = getsym(name)->message_number.payload;
            // A number out of range ends the child with code 3, which can't be mistaken for the
            // expected fatal exit with code 1.
            if (number <= 0 || number >= OBJ_MESSAGE_SLOTS) std::_Exit(3);
        }
    };
    EXPECT_EXIT(declare_fields(), ::testing::ExitedWithCode(1), "Fatal Error: Too many methods declared");
    const auto declare_messages = [object_class] {
        char name[32];
        for (int n = 0; n < OBJ_MESSAGE_SLOTS; ++n) {
            std::snprintf(name, sizeof name, "crowd_message_%d", n);
            declare_method(object_class, name, 1, arity1);
        }
    };
    // The fields above used up numbers only in their own child process, so this run starts with as
    // many free as that one did.
    EXPECT_EXIT(declare_messages(), ::testing::ExitedWithCode(1), "Fatal Error: Too many methods declared");
}

TEST_F(Objects, ClassNamesAreCutToSixteenCharacters) {
    struct Case {
        const char* name;
        const char* kept;
    };
    const Case cases[] = {
        {"Short", "Short"},
        {"ExactlySixteen16", "ExactlySixteen16"},
        {"SeventeenChars_17", "SeventeenChars_1"},
        {"AVeryLongClassNameThatGoesOnAndOnForever", "AVeryLongClassNa"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClassRecord* object_class = create_class(sizeof(ClassRecord), c.name, 8, nullptr);
        ASSERT_NE(object_class, nullptr);
        EXPECT_STREQ(object_class->name, c.kept);
        // The full name still finds the class, although the record keeps only its first sixteen
        // characters.
        EXPECT_EQ(class_by_name(c.name), object_class);
    }
    // Deriving cuts the name in the same way as creating does.
    ClassRecord* copy = derive_class(class_by_name("Short"), "DerivedUnderALongName");
    EXPECT_STREQ(copy->name, "DerivedUnderALon");
    EXPECT_EQ(class_by_name("DerivedUnderALongName"), copy);
    EXPECT_EQ(class_by_name("NoSuchClassAnywhere"), nullptr);
}

intptr_t parent_greets(int32_t, intptr_t, intptr_t, intptr_t, intptr_t) { return 1; }
intptr_t parent_greets_later(int32_t, intptr_t, intptr_t, intptr_t, intptr_t) { return 2; }
intptr_t child_greets(int32_t, intptr_t, intptr_t, intptr_t, intptr_t) { return 3; }

// The order of the calls is the point. The child takes its copy of the handlers when it is
// created; whatever the parent declares afterwards stays with the parent. So probe_greet answers 2
// on the parent but still 1 on the child.
TEST_F(Objects, HandlersAreCopiedWhenTheClassIsCreated) {
    ClassRecord* parent = root("Parent");
    declare_method(parent, "probe_greet", 1, parent_greets);
    declare_method(parent, "probe_switched_off", 1, parent_greets);
    ClassRecord* child = create_class(sizeof(ClassRecord), "Child", 64, parent);
    // Declaring a null handler switches an inherited message off for the child alone: a send to it
    // gives 0, while the parent goes on answering 1.
    declare_method(child, "probe_switched_off", 1, nullptr);
    declare_method(parent, "probe_greet", 1, parent_greets_later);
    declare_method(parent, "probe_parent_only", 1, parent_greets);
    declare_method(child, "probe_child_only", 1, child_greets);
    const int32_t parent_id = new_object(parent);
    const int32_t child_id = new_object(child);
    ASSERT_NE(object_data(child_id), nullptr);  // create was inherited

    struct Case {
        const char* message;
        intptr_t parent_answer;
        intptr_t child_answer;
    };
    const Case cases[] = {
        {"probe_greet", 2, 1},
        {"probe_switched_off", 1, 0},
        {"probe_parent_only", 1, 0},
        {"probe_child_only", 0, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(send1(parent_id, sym(c.message)), c.parent_answer);
        EXPECT_EQ(send1(child_id, sym(c.message)), c.child_answer);
    }
    EXPECT_EQ(child->parent, parent);
}

TEST_F(Objects, ClassWideDataAndFieldsAreCopiedWithinTheNewRecord) {
    // Bytes of the record beyond ClassRecord itself are the class-wide data: 64 for the parent, 80
    // for the wide child and none for the narrow one.
    const int32_t big = sizeof(ClassRecord) + 64;
    ClassRecord* parent = create_class(big, "BigParent", 32, nullptr);
    std::memset(class_data(parent), 0x5a, 64);
    declare_field(parent, "PARENT_WIDGET", 8);
    ClassRecord* wide = create_class(big + 16, "WideChild", 32, parent);
    ClassRecord* narrow = create_class(sizeof(ClassRecord), "NarrowChild", 32, parent);
    // Byte 63 is the last one copied from the parent. Byte 64 belongs to the child alone and must
    // be zero, not whatever followed the parent's record.
    EXPECT_EQ(static_cast<unsigned char*>(class_data(wide))[63], 0x5a);
    EXPECT_EQ(static_cast<unsigned char*>(class_data(wide))[64], 0);
    // A record with no room past ClassRecord has no class data at all, so the copy has to stop at
    // the new record's size or it would write behind it.
    EXPECT_EQ(class_data(narrow), nullptr);
    EXPECT_EQ(narrow->record_size, static_cast<int32_t>(sizeof(ClassRecord)));
    // Each class owns its field table.
    ASSERT_NE(wide->fields, nullptr);
    EXPECT_NE(wide->fields, parent->fields);
    EXPECT_EQ(declare_field(wide, "WIDE_WIDGET", 4), 1);
    // A table shared with the parent would show the child's new field here.
    EXPECT_EQ(parent->fields[sym("WIDE_WIDGET")->message_number.payload], OBJ_NO_FIELD);
    // Field offsets are inherited even where the class data was cut off, as they refer to the
    // instance and not to the class record.
    EXPECT_EQ(narrow->fields[sym("PARENT_WIDGET")->message_number.payload], 8);
}

// A derived class is a sibling of its source, not a child: it takes over the parent, both sizes,
// the class data, the handlers and the fields, and from then on the two change independently.
TEST_F(Objects, DerivedClassKeepsTheParentOfItsSource) {
    ClassRecord* grand = root("Grand");
    const int32_t big = sizeof(ClassRecord) + 8;
    ClassRecord* source = create_class(big, "Source", 48, grand);
    declare_method(source, "probe_greet", 1, child_greets);
    declare_field(source, "SOURCE_WIDGET", 16);
    std::memset(class_data(source), 7, 8);
    ClassRecord* copy = derive_class(source, "Copy");
    // Declared after the copy was made, so the copy must go on answering 3 and not 2.
    declare_method(source, "probe_greet", 1, parent_greets_later);
    // The same check the other way round: a field added to the copy must not reach the source.
    declare_field(copy, "COPY_WIDGET", 4);

    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->parent, grand);
    EXPECT_EQ(copy->record_size, big);
    EXPECT_EQ(copy->instance_size, 48);
    EXPECT_EQ(static_cast<unsigned char*>(class_data(copy))[7], 7);
    EXPECT_EQ(class_by_name("Copy"), copy);
    EXPECT_EQ(class_by_name("Source"), source);
    const int32_t id = new_object(copy);
    EXPECT_EQ(send1(id, sym("probe_greet")), 3);
    EXPECT_EQ(get_field(id, sym("SOURCE_WIDGET")), static_cast<char*>(object_data(id)) + 16);
    EXPECT_EQ(source->fields[sym("COPY_WIDGET")->message_number.payload], OBJ_NO_FIELD);
}

TEST_F(Objects, FirstFieldDeclarationWins) {
    ClassRecord* host = root("Host", keep_id_out, 40);
    EXPECT_EQ(declare_field(host, "HOST_WIDGET", 12), 1);
    EXPECT_EQ(declare_field(host, "HOST_WIDGET", 20), 0);
    EXPECT_EQ(declare_field(host, "LAST_BYTE", 39), 1);
    // Accepted, although it lies just past the 40 bytes: only a negative offset is refused on
    // declaration. The upper bound is applied by get_field, which returns null for it.
    EXPECT_EQ(declare_field(host, "PAST_END", 40), 1);
    EXPECT_EQ(declare_field(host, "NEGATIVE", -4), 0);
    ClassRecord* bare = root("Bare", keep_id_out, 40);
    const int32_t id = new_object(host);
    const int32_t bare_id = new_object(bare);
    const int32_t empty = reserve_object_id();
    // Gives the id a class without sending create, so the object has a class but no instance data.
    set_object_class(empty, host);
    auto* data = static_cast<char*>(object_data(id));

    struct Case {
        const char* what;
        int32_t id;
        const Symbol* name;
        void* expected;
    };
    const Case cases[] = {
        {"first offset kept", id, sym("HOST_WIDGET"), data + 12},
        {"last byte of the instance", id, sym("LAST_BYTE"), data + 39},
        {"offset at the instance size", id, sym("PAST_END"), nullptr},
        {"refused negative offset", id, sym("NEGATIVE"), nullptr},
        {"name never declared", id, sym("NOT_A_WIDGET"), nullptr},
        {"no name", id, nullptr, nullptr},
        {"class without field table", bare_id, sym("HOST_WIDGET"), nullptr},
        {"object without instance data", empty, sym("HOST_WIDGET"), nullptr},
        {"no object", 0, sym("HOST_WIDGET"), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(get_field(c.id, c.name), c.expected);
    }
}

// Handlers have a fixed signature, so the chain handlers find their parent class and the second
// object here. While chain_other is 0, child_reset makes no nested send.
ClassRecord* chain_parent = nullptr;
int32_t chain_other = 0;

intptr_t parent_reset(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    note("parent reset", id);
    return 7;
}

intptr_t parent_move(int32_t id, intptr_t a, intptr_t b, intptr_t, intptr_t) {
    note("parent move", id);
    return a * 10 + b;
}

// A nested send in between must not leave the current message changed.
intptr_t child_reset(int32_t id, intptr_t, intptr_t, intptr_t, intptr_t) {
    note("child reset", id);
    // The chain send below uses the current message. If the nested send left probe_a1 as current,
    // the chain would reach arity1 and give 101 instead of 8.
    if (chain_other != 0) send1(chain_other, getsym("probe_a1"));
    return class_chain_send1(chain_parent, id) + 1;
}

// Arguments pass through unchanged: 4 and 2 become 42 in the parent, and 1000 is added here.
intptr_t child_move(int32_t id, intptr_t a, intptr_t b, intptr_t, intptr_t) {
    return class_chain_send3(chain_parent, id, a, b) + 1000;
}

TEST_F(Objects, ChainSendsReachTheParentsHandlerForTheCurrentMessage) {
    chain_parent = root("ChainParent");
    declare_method(chain_parent, "reset", 1, parent_reset);
    declare_method(chain_parent, "probe_move", 3, parent_move);
    declare_method(chain_parent, "probe_a1", 1, arity1);
    ClassRecord* child = create_class(sizeof(ClassRecord), "ChainChild", 64, chain_parent);
    declare_method(child, "reset", 1, child_reset);
    declare_method(child, "probe_move", 3, child_move);
    // Made before the log is cleared, as creating it runs the parent's create and reset too.
    chain_other = new_object(chain_parent);
    calls.clear();

    // new_object sends create and then reset. The child's reset runs first and calls the parent's
    // through the chain.
    const int32_t id = new_object(child);
    EXPECT_EQ(calls, (std::vector<std::string>{"create:" + std::to_string(id), "child reset:" + std::to_string(id),
                                               "parent reset:" + std::to_string(id)}));
    // 7 from the parent plus the 1 that child_reset adds.
    EXPECT_EQ(send1(id, sym("reset")), 8);
    EXPECT_EQ(send3(id, sym("probe_move"), 4, 2), 1042);
    // Outside any handler there is no current message.
    EXPECT_EQ(class_chain_send1(chain_parent, id), 0);
    EXPECT_EQ(class_chain_send2(chain_parent, id, 1), 0);
    // Switches the nested send off again, so child_reset can't send to an id left over from this
    // test's table.
    chain_other = 0;
}

intptr_t tells_class(int32_t, intptr_t a, intptr_t, intptr_t, intptr_t) { return a + 1; }

// The handler is looked up in the class passed in, so an object whose own class doesn't know the
// message still gets an answer: 5 + 1 = 6. The id must be a live object all the same, and the
// arity must match.
TEST_F(Objects, ClassSendUsesTheGivenClassWhateverTheObjectsClass) {
    ClassRecord* other = root("Other");
    declare_method(other, "probe_a2", 2, tells_class);
    declare_method(other, "probe_a1", 1, arity1);
    const int32_t id = new_object(root("Own"));
    EXPECT_EQ(send2(id, sym("probe_a2"), 5), 0);
    EXPECT_EQ(class_send2(other, id, sym("probe_a2"), 5), 6);
    EXPECT_EQ(class_send1(other, id, sym("probe_a1")), 100);
    EXPECT_EQ(class_send1(other, id, sym("probe_a2")), 0);  // wrong arity
    EXPECT_EQ(class_send1(nullptr, id, sym("probe_a1")), 0);
    EXPECT_EQ(class_send1(other, 0, sym("probe_a1")), 0);
}

TEST_F(Objects, HundredthObjectGrowsTheTable) {
    ClassRecord* object_class = root("Many");
    // A table of 100 entries holds ids 1 to 99, since entry 0 is never given out. The hundredth
    // object takes id 100, the first that doesn't fit, and the table grows by 128 to 228.
    for (int32_t expected = 1; expected < OBJ_TABLE_FIRST; ++expected) {
        ASSERT_EQ(new_object(object_class), expected);
    }
    EXPECT_EQ(object_table_size(), OBJ_TABLE_FIRST);
    EXPECT_EQ(new_object(object_class), 100);
    EXPECT_EQ(object_table_size(), 228);
    EXPECT_EQ(highest_object_id(), 100);
    EXPECT_EQ(new_object(object_class), 101);
    // Objects made before the growth survive the move to the new table.
    EXPECT_NE(object_data(1), nullptr);
    EXPECT_NE(object_data(99), nullptr);
}

TEST_F(Objects, IdReuseDependsOnTheRemoveHandler) {
    struct Case {
        const char* what;
        const char* class_name;
        Handler remove;
        std::vector<int32_t> next_ids;  // after deleting 2, then 1, of objects 1 to 3
    };
    // In the first case 2 is freed and then 1, so the chain hands out 1, then 2, and then the
    // fresh id 4. In the other two the freed ids never reach the chain and numbering goes on at 4.
    const Case cases[] = {
        {"recycling remove: last freed first", "Recycled", give_id_back, {1, 2, 4}},
        {"plain remove: ids stay out of use", "KeptOut", keep_id_out, {4, 5, 6}},
        {"no remove handler: ids stay out of use", "NoRemove", nullptr, {4, 5, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Set up again for each case, so that every one counts its ids from 1.
        setup_objects();
        ClassRecord* object_class = root(c.class_name, c.remove);
        for (int n = 0; n < 3; ++n) new_object(object_class);
        delete_object(2);
        delete_object(1);
        // The record is gone in all three cases; recycling decides only whether the number comes
        // back.
        EXPECT_EQ(object_record(1), nullptr);
        EXPECT_EQ(object_record(2), nullptr);
        EXPECT_NE(object_record(3), nullptr);
        std::vector<int32_t> next;
        for (int n = 0; n < 3; ++n) next.push_back(new_object(object_class));
        EXPECT_EQ(next, c.next_ids);
    }
}

// A new set-up starts the class numbers again but keeps what the symbols
// keep: each message keeps its number and its arity, so classes made
// afterwards declare and receive the same messages as before.
TEST_F(Objects, MessagesKeepTheirArityThroughANewSetUp) {
    ClassRecord* before = root("BeforeSetUp");
    declare_method(before, "carried_over", 2, arity2);
    const Symbol* message = getsym("carried_over");
    const intptr_t number = message->message_number.payload;
    ASSERT_NE(number, 0);
    setup_objects();
    ClassRecord* after = root("AfterSetUp");
    declare_method(after, "carried_over", 2, arity2);
    EXPECT_EQ(message->message_number.payload, number);
    // 200 + 5. Had the arity been lost in the new set-up, the send would be refused and give 0.
    EXPECT_EQ(send2(new_object(after), message, 5), 205);
}

TEST_F(Objects, DeleteSendsDestroyThenRemove) {
    ClassRecord* object_class = root("Doomed");
    const int32_t id = new_object(object_class);
    calls.clear();
    delete_object(id);
    const std::string tail = ":" + std::to_string(id);
    // Destroy must come first: its handler finds the instance through the object's record, which
    // remove clears.
    EXPECT_EQ(calls, (std::vector<std::string>{"destroy" + tail, "remove" + tail}));
    calls.clear();
    // Deleting the same id again, id 0 or an id at the table's end sends nothing at all.
    delete_object(id);
    delete_object(0);
    delete_object(object_table_size());
    EXPECT_TRUE(calls.empty());
}

TEST_F(Objects, DeleteAboveMarkFreesEveryIdFromTheMark) {
    ClassRecord* object_class = root("Marked", give_id_back);
    declare_method(object_class, "reset", 1, note_reset);
    for (int n = 0; n < 3; ++n) new_object(object_class);
    delete_object(2);  // on the free chain below the mark
    mark_object_ids();
    // Three objects were made, so the mark lies at the next fresh id.
    const int32_t mark = 4;
    // The free chain is used before fresh ids, so an object made after the mark can still get an
    // id below it. Object 2 then survives the deletion, which goes by id and not by age.
    EXPECT_EQ(new_object(object_class), 2);
    for (int n = 0; n < 3; ++n) EXPECT_EQ(new_object(object_class), mark + n);
    calls.clear();

    delete_objects_above_mark();
    // Deletion runs upwards from the mark, with destroy before remove for each object.
    EXPECT_EQ(calls, (std::vector<std::string>{"destroy:4", "recycle:4", "destroy:5", "recycle:5",
                                               "destroy:6", "recycle:6"}));
    EXPECT_EQ(highest_object_id(), mark);
    for (int32_t id = 1; id < mark; ++id) EXPECT_NE(object_data(id), nullptr) << id;
    for (int32_t id = mark; id < mark + 3; ++id) EXPECT_EQ(object_record(id), nullptr) << id;
    // The recycled ids 4, 5 and 6 would come off the chain as 6 first. Getting 4 shows that the
    // chain was emptied and numbering restarted at the mark.
    EXPECT_EQ(new_object(object_class), mark);
    EXPECT_EQ(new_object(object_class), mark + 1);
}

TEST_F(Objects, FreeIdsBelowTheMarkLeaveTheChain) {
    ClassRecord* object_class = root("Dropped", give_id_back);
    for (int n = 0; n < 3; ++n) new_object(object_class);
    mark_object_ids();
    // With the recycling handler id 2 goes on the chain, but the call below empties the whole
    // chain, so 2 isn't reused and the next object gets 4.
    delete_object(2);
    delete_objects_above_mark();
    EXPECT_EQ(new_object(object_class), 4);
}

TEST_F(Objects, ReservedIdIsFilledLater) {
    ClassRecord* object_class = root("Late");
    declare_method(object_class, "reset", 1, note_reset);
    const int32_t id = reserve_object_id();
    ASSERT_EQ(id, 1);
    ASSERT_NE(object_record(id), nullptr);
    EXPECT_EQ(object_record(id)->object_class, nullptr);
    EXPECT_EQ(object_data(id), nullptr);
    EXPECT_EQ(new_object(object_class), 2);  // the reserved id is taken
    calls.clear();
    // Filling sends create and reset just as new_object does, only on an id chosen earlier. Other
    // data can thus refer to an object before it exists.
    fill_reserved_object(id, object_class, sym("late_one"));
    EXPECT_EQ(calls, (std::vector<std::string>{"create:1", "reset:1"}));
    EXPECT_EQ(object_record(id)->object_class, object_class);
    EXPECT_NE(object_data(id), nullptr);
}

TEST_F(ObjectsDeath, FillingAnIdThatIsNotReservedIsFatal) {
    ClassRecord* object_class = root("Refill");
    const int32_t used = new_object(object_class);
    const int32_t reserved = reserve_object_id();
    // Having a class is enough to count as in use, even though create was never sent and there is
    // no instance data.
    set_object_class(reserved, object_class);
    // The messages are regular expressions matched against the child's error output, which is why
    // the square brackets are escaped.
    struct Case {
        int32_t id;
        const char* message;
    };
    const Case cases[] = {
        {0, "reserved object id invalid Refill 0- can't replace"},
        {-3, "reserved object id invalid Refill -3- can't replace"},
        {50, "reserved object id invalid Refill 50- can't replace"},
        {object_table_size(), "reserved object id invalid Refill 100- can't replace"},
        {used, "reserved object id already in use new Refill exist Refill 1 - can't replace "
               "\\[Symbolic Name: dup_name\\]"},
        {reserved, "reserved object id already in use new Refill exist Refill 2 - can't replace"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EXIT(fill_reserved_object(c.id, object_class, sym("dup_name")), ::testing::ExitedWithCode(1),
                    c.message);
    }
}

// Only the class pointer changes: no destroy or create is sent and the instance stays at the same
// address. Both classes here have 64-byte instances, so the old data still fits the new class.
TEST_F(Objects, SetObjectClassSendsNothing) {
    ClassRecord* first = root("FirstKind");
    ClassRecord* second = root("SecondKind");
    declare_method(second, "probe_a1", 1, arity1);
    const int32_t id = new_object(first);
    void* data = object_data(id);
    calls.clear();
    set_object_class(id, second);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(object_data(id), data);
    EXPECT_EQ(send1(id, sym("probe_a1")), 100);
}

std::vector<std::string> inits;
intptr_t init_a(int32_t, intptr_t, intptr_t, intptr_t, intptr_t) { inits.push_back("a"); return 1; }
intptr_t init_c(int32_t, intptr_t, intptr_t, intptr_t, intptr_t) { inits.push_back("c"); return 1; }

// Classes are created in the order C, B, A, while the handlers are declared for A first. The
// result "c", "a" follows creation, not names or declarations, and InitB is passed over because it
// has no handler.
TEST_F(Objects, ClassInitRunsInCreationOrder) {
    ClassRecord* c = create_class(sizeof(ClassRecord), "InitC", 0, nullptr);
    create_class(sizeof(ClassRecord), "InitB", 0, nullptr);
    ClassRecord* a = create_class(sizeof(ClassRecord), "InitA", 0, nullptr);
    // Declared with arity 0, unlike the messages sent to objects, whose arity counts the receiver
    // and starts at 1.
    declare_method(a, "class_init", 0, init_a);
    declare_method(c, "class_init", 0, init_c);
    inits.clear();
    run_class_init();
    EXPECT_EQ(inits, (std::vector<std::string>{"c", "a"}));
}

}  // namespace
