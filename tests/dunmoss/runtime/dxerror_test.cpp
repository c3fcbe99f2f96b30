/*
 * Checks the lookup from a DirectX result code to its name, both on the table itself and through
 * the lookup function. The table must rise strictly by code; its entries must then be found,
 * chosen codes must give the expected names, and codes outside the table must give one fixed text.
 */
#include "dunmoss/runtime/dxerror.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(DxErrorName, TableIsSortedWithoutDuplicates) {
    const auto table = dx_error_table();
    // An empty table would pass the loop below without a single check.
    ASSERT_GT(table.size(), 200u);
    for (size_t i = 1; i < table.size(); ++i)
        EXPECT_LT(table[i - 1].code, table[i].code) << table[i].name;
}

TEST(DxErrorName, EveryTableEntryIsFound) {
    for (const DxErrorName& entry : dx_error_table())
        EXPECT_STREQ(dx_error_name(entry.code), entry.name);
}

TEST(DxErrorName, KnownCodes) {
    struct Case {
        uint32_t code;
        const char* name;
    };
    // Includes codes next to each other with different prefixes, such as 0x887602BB and
    // 0x887602BC.
    const Case cases[] = {
        {0x8007000Eu, "E_OUTOFMEMORY"},  // never the display family's name
        {0x80070057u, "E_INVALIDARG"},
        {0x80004005u, "E_FAIL"},
        {0x80004001u, "E_NOTIMPL"},
        {0x80004002u, "E_NOINTERFACE"},
        {0x80040110u, "CLASS_E_NOAGGREGATION"},
        {0x800401F0u, "CO_E_NOTINITIALIZED"},
        {0x80070005u, "E_ACCESSDENIED"},
        {0x887601C2u, "DDERR_SURFACELOST"},
        {0x8876021Cu, "DDERR_WASSTILLDRAWING"},
        {0x88760005u, "DDERR_ALREADYINITIALIZED"},
        {0x887602BBu, "DDERR_DEVICEDOESNTOWNSURFACE"},
        {0x887602BCu, "D3DERR_BADMAJORVERSION"},
        {0x88760307u, "D3DERR_NOCURRENTVIEWPORT"},
        {0x8007001Eu, "DIERR_INPUTLOST"},
        {0x8007000Cu, "DIERR_NOTACQUIRED"},
        {0x80040208u, "DIERR_EFFECTPLAYING"},
        {0x887700DCu, "DPERR_NOSESSIONS"},
        {0x88770820u, "DPERR_LOGONDENIED"},
        {0x88780096u, "DSERR_BUFFERLOST"},
        {0x8878000Au, "DSERR_ALLOCATED"},
    };
    for (const Case& c : cases) EXPECT_STREQ(dx_error_name(c.code), c.name) << std::hex << c.code;
}

TEST(DxErrorName, OtherCodesAreUnknown) {
    // Some lie one step from a known code, such as 0x88760006 after 0x88760005. 0x0876021C is
    // 0x8876021C without its top bit, so all 32 bits must count.
    const uint32_t codes[] = {0,           1,           0x80000000u, 0x80004003u,
                              0x88760000u, 0x88760006u, 0x88770000u, 0x88780000u,
                              0x88780001u, 0xFFFFFFFFu, 0x0876021Cu};
    for (const uint32_t code : codes)
        EXPECT_STREQ(dx_error_name(code), "Unknown Direct X error") << std::hex << code;
}

}  // namespace
