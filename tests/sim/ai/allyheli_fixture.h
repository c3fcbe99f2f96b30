// Shared by the allied helicopter tests: the enemy helicopter fixture (its
// shapes, flight type and flat terrain), a transport type in
// "allyheli.dat", the commander and the class, and helicopters read from a
// world-file record.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "eniheli_fixture.h"
#include "sim/ai/acps.h"
#include "sim/ai/allyheli.h"
#include "sim/ai/allyheli_local.h"

namespace allyheli_test {

using namespace eniheli_test;

// The enemy type's rows up to its guidance, under the allied labels, then
// the flight type and the side.
inline std::vector<Row> ally_type_rows(const std::string& name = "LIFTER", const std::string& side = "GOOD SIDE") {
    // Rows are copied in file order and copying stops at the guidance row, so whatever the enemy
    // type lists from there on is left out. The flier type and the side then follow straight after
    // the shared rows.
    std::vector<Row> rows;
    for (Row r : type_rows(name)) {
        if (r.first == "Guidance System Name(as in guide.dat):") break;
        // The length 7 is that of "Eniheli", so only that word is swapped and the rest of the
        // label stays. Labels without it pass through unchanged.
        if (const size_t at = r.first.find("Eniheli"); at != std::string::npos) r.first.replace(at, 7, "Allyheli");
        rows.push_back(r);
    }
    rows.push_back({"Auto Flier Type:", "\"GUNSHIP\""});
    // The quotes are added here, so callers pass the bare side text.
    rows.push_back({"'GOOD SIDE','BAD SIDE' or 'NEUTRAL'?:", "\"" + side + "\""});
    return rows;
}

// The count in the header comes from the vector and the types are numbered from 1, so the two
// agree for a list of any length.
inline std::string ally_types_text(const std::vector<std::vector<Row>>& types) {
    std::string s = "\"Allyheli Type Data File v1\"\n\"Number Of Allyheli Types:\" " + std::to_string(types.size()) + "\n";
    for (size_t i = 0; i < types.size(); ++i)
        s += "\"Allyheli Type " + std::to_string(i + 1) + "\"\n" + rows_text(types[i]);
    return s;
}

class AllyheliFixture : public EniheliFixture {
protected:
    // The types are dropped, written and read again for each test, and both classes must be set up
    // before the commander is made. An ASSERT that fails here leaves only this function, so a
    // derived SetUp would still run on.
    void SetUp() override {
        EniheliFixture::SetUp();
        free_allyheli_types();
        // One type for each side, so that a record can pick its side by type name alone.
        write("data/allyheli.dat", ally_types_text({ally_type_rows(), ally_type_rows("ENEMY9", "BAD SIDE"),
                                                    ally_type_rows("LONGNAME9", "NEUTRAL")}));
        read_allyheli_data();
        init_acp_list();
        ASSERT_EQ(init_Allyheli_Command_class(), 1);
        ASSERT_EQ(init_Allyheli_class(), 1);
        commander_ = new_allyheli_commander();
        ASSERT_NE(commander_, 0);
    }
    void TearDown() override {
        // The message goes out while the objects are still in the world list, so this has to come
        // before they are killed.
        for (ListNode* n = world_list()->next; n != world_list(); n = n->next)
            send1(static_cast<int32_t>(n->item), getsym("remove_from_avoidance_handler"));
        kill_all_objects();
        // Back to zero, so that the symbol does not go on naming a commander that has just been
        // killed.
        getsym("Allyheli_Commander")->value = make_int_value(0);
        free_allyheli_acps();
        free_acp_list();
        free_allyheli_types();
        for (ClassRecord* c : {class_allyheli, class_allyheli_command}) retired().push_back(c);
        class_allyheli = nullptr;
        EniheliFixture::TearDown();
    }
    // The points argument is the text after "ACP 1:", with position, height, speed and action. The
    // file has exactly one ACP, and the formation and landing sections are filled in for all six
    // helicopters.
    void route(const std::string& points) {
        write("data/T.ali", "\"Allyheli ACP\"\n\"Approx Start Pos:\" 0 0\n\"Num ACP's:\" 1\n\"ACP 1:\" " + points +
                                "\n\"Formation Info\"\n\"Heli 1\" \"Formation Leader - No Offsets Needed\"\n"
                                "\"Heli 2\" \"Angle offset from Heli 1:\" 90 \"Distance from Heli 1:\" 30\n"
                                "\"Heli 3\" \"Angle offset from Heli 1:\" -90 \"Distance from Heli 1:\" 30\n"
                                "\"Heli 4\" \"Angle offset from Heli 1:\" 0 \"Distance from Heli 1:\" 60\n"
                                "\"Heli 5\" \"Angle offset from Heli 1:\" 0 \"Distance from Heli 1:\" 90\n"
                                "\"Heli 6\" \"Angle offset from Heli 1:\" 0 \"Distance from Heli 1:\" 120\n"
                                "\"LANDING POSITIONS FOR FINAL ACP\"\n\"Heli 1\" 0 0\n\"Heli 2\" 0 0\n\"Heli 3\" 0 0\n"
                                "\"Heli 4\" 0 0\n\"Heli 5\" 0 0\n\"Heli 6\" 0 0\n\"END OF LANDING POSITION INFO\"\n");
        init_ally_acps("T.ali", data_path, nullptr);
    }
    // A helicopter read from a world-file record's keys, at (x, y, z) metres.
    int32_t ally(const std::string& keys, int32_t x = 0, int32_t z = 0, int32_t y = 30) {
        const std::string text = keys + " ";  // the body reader takes a token that something follows
        // Zeroed first, so the bytes after the copied keys are 0. The copy has no length check:
        // the keys plus one space must fit in the text array.
        RecordBody body{};
        body.size = static_cast<int32_t>(text.size());
        std::memcpy(body.text, text.data(), text.size());
        const int32_t id = new_object(class_allyheli);
        BaseData* at = base_data(id);
        // The position is set before the record is read, so the reader finds the helicopter
        // already in place. Height is the last argument of ally(): ally(keys, 0, 0, 40) puts it 40
        // m up.
        at->x = x * M, at->y = y * M, at->z = z * M;
        // Every helicopter gets this same name, which the messages expected by the loading tests
        // quote.
        at->symbolic_name = getsym("Ally1");
        // The body is a local, so the pointer is good only during this call.
        send2(id, getsym("fd_read"), reinterpret_cast<intptr_t>(&body));
        return id;
    }
    static AllyheliData& a(int32_t id) { return *allyheli_data(id); }
    // Looks the commander up by its id each time, so it can be used only after SetUp has made one.
    AllyCommandData& boss() { return *ally_command_data(commander_); }

    int32_t commander_ = 0;
};

}  // namespace allyheli_test
