// Result-code names. Codes are HRESULTs: severity bit 31, facility in bits
// 16-26, the family's own number in the low 16 bits. The display family and
// the 3D family share one facility; the input family reuses Win32 error
// numbers under the Win32 facility. Codes a family borrows from COM keep
// their COM name.
#include "dunmoss/runtime/dxerror.h"

#include <algorithm>
#include <array>

namespace {

// Builds a compile-time table that maps failure codes to their constant names, and answers lookups
// in it. The helpers compose each code from a facility and a number; the entries are written in
// family order, copied into an array sorted by code, and checked for duplicates by a static
// assertion. A lookup is then a binary search over that array, so it depends on both the sort
// order and the uniqueness. Nothing is built at run time and nothing changes afterwards, so there
// is no set-up call to make first.
constexpr uint32_t fail(uint32_t facility, uint32_t number) {
    // The parts are joined with OR, so they must not overlap: a number above 0xFFFF would spill
    // into the facility and yield a different code without any error. The largest number used here
    // is 2080 (0x820). For example, facility 0x876 with number 5 gives 0x80000000 | 0x08760000 | 5
    // = 0x88760005.
    return 0x80000000u | (facility << 16) | number;
}
// Display entries use numbers up to 699 and 3D entries start at 700, so the two stay apart inside
// one facility: draw(699) is 0x887602BB and draw(700) is 0x887602BC. A new entry in either family
// must take a number that neither uses.
constexpr uint32_t draw(uint32_t number) { return fail(0x876, number); }  // display and 3D
// The facility keeps equal numbers of different families apart: play(10) is 0x8877000A, while
// draw(10) is 0x8876000A and sound(10) is 0x8878000A.
constexpr uint32_t play(uint32_t number) { return fail(0x877, number); }  // network play
constexpr uint32_t sound(uint32_t number) { return fail(0x878, number); }
// Serves both the COM group and the input group, so a number taken by one is not free for the
// other. For example, win32(14) gives 0x8007000E and win32(1247) gives 0x800704DF.
constexpr uint32_t win32(uint32_t number) { return fail(0x007, number); }

// Entries may be added in any position, because lookups go through the sorted copy and not through
// this array. Each code may have one name only: where two constants share a value, one has to be
// chosen, as with win32(2). Codes whose facility has no helper are written out in full.
constexpr DxErrorName unsorted[] = {
    // Shared with COM.
    {0x80004001u, "E_NOTIMPL"},
    {0x80004002u, "E_NOINTERFACE"},
    {0x80004005u, "E_FAIL"},
    {0x80040110u, "CLASS_E_NOAGGREGATION"},
    {0x800401F0u, "CO_E_NOTINITIALIZED"},
    {win32(5), "E_ACCESSDENIED"},
    {win32(14), "E_OUTOFMEMORY"},
    {win32(87), "E_INVALIDARG"},

    // Display.
    {draw(5), "DDERR_ALREADYINITIALIZED"},
    {draw(10), "DDERR_CANNOTATTACHSURFACE"},
    {draw(20), "DDERR_CANNOTDETACHSURFACE"},
    {draw(40), "DDERR_CURRENTLYNOTAVAIL"},
    {draw(55), "DDERR_EXCEPTION"},
    {draw(90), "DDERR_HEIGHTALIGN"},
    {draw(95), "DDERR_INCOMPATIBLEPRIMARY"},
    {draw(100), "DDERR_INVALIDCAPS"},
    {draw(110), "DDERR_INVALIDCLIPLIST"},
    {draw(120), "DDERR_INVALIDMODE"},
    {draw(130), "DDERR_INVALIDOBJECT"},
    {draw(145), "DDERR_INVALIDPIXELFORMAT"},
    {draw(150), "DDERR_INVALIDRECT"},
    {draw(160), "DDERR_LOCKEDSURFACES"},
    {draw(170), "DDERR_NO3D"},
    {draw(180), "DDERR_NOALPHAHW"},
    {draw(205), "DDERR_NOCLIPLIST"},
    {draw(210), "DDERR_NOCOLORCONVHW"},
    {draw(212), "DDERR_NOCOOPERATIVELEVELSET"},
    {draw(215), "DDERR_NOCOLORKEY"},
    {draw(220), "DDERR_NOCOLORKEYHW"},
    {draw(222), "DDERR_NODIRECTDRAWSUPPORT"},
    {draw(225), "DDERR_NOEXCLUSIVEMODE"},
    {draw(230), "DDERR_NOFLIPHW"},
    {draw(240), "DDERR_NOGDI"},
    {draw(250), "DDERR_NOMIRRORHW"},
    {draw(255), "DDERR_NOTFOUND"},
    {draw(260), "DDERR_NOOVERLAYHW"},
    {draw(270), "DDERR_OVERLAPPINGRECTS"},
    {draw(280), "DDERR_NORASTEROPHW"},
    {draw(290), "DDERR_NOROTATIONHW"},
    {draw(310), "DDERR_NOSTRETCHHW"},
    {draw(316), "DDERR_NOT4BITCOLOR"},
    {draw(317), "DDERR_NOT4BITCOLORINDEX"},
    {draw(320), "DDERR_NOT8BITCOLOR"},
    {draw(330), "DDERR_NOTEXTUREHW"},
    {draw(335), "DDERR_NOVSYNCHW"},
    {draw(340), "DDERR_NOZBUFFERHW"},
    {draw(350), "DDERR_NOZOVERLAYHW"},
    {draw(360), "DDERR_OUTOFCAPS"},
    {draw(380), "DDERR_OUTOFVIDEOMEMORY"},
    {draw(382), "DDERR_OVERLAYCANTCLIP"},
    {draw(384), "DDERR_OVERLAYCOLORKEYONLYONEACTIVE"},
    {draw(387), "DDERR_PALETTEBUSY"},
    {draw(400), "DDERR_COLORKEYNOTSET"},
    {draw(410), "DDERR_SURFACEALREADYATTACHED"},
    {draw(420), "DDERR_SURFACEALREADYDEPENDENT"},
    {draw(430), "DDERR_SURFACEBUSY"},
    {draw(435), "DDERR_CANTLOCKSURFACE"},
    {draw(440), "DDERR_SURFACEISOBSCURED"},
    {draw(450), "DDERR_SURFACELOST"},
    {draw(460), "DDERR_SURFACENOTATTACHED"},
    {draw(470), "DDERR_TOOBIGHEIGHT"},
    {draw(480), "DDERR_TOOBIGSIZE"},
    {draw(490), "DDERR_TOOBIGWIDTH"},
    {draw(510), "DDERR_UNSUPPORTEDFORMAT"},
    {draw(520), "DDERR_UNSUPPORTEDMASK"},
    {draw(537), "DDERR_VERTICALBLANKINPROGRESS"},
    {draw(540), "DDERR_WASSTILLDRAWING"},
    {draw(560), "DDERR_XALIGN"},
    {draw(561), "DDERR_INVALIDDIRECTDRAWGUID"},
    {draw(562), "DDERR_DIRECTDRAWALREADYCREATED"},
    {draw(563), "DDERR_NODIRECTDRAWHW"},
    {draw(564), "DDERR_PRIMARYSURFACEALREADYEXISTS"},
    {draw(565), "DDERR_NOEMULATION"},
    {draw(566), "DDERR_REGIONTOOSMALL"},
    {draw(567), "DDERR_CLIPPERISUSINGHWND"},
    {draw(568), "DDERR_NOCLIPPERATTACHED"},
    {draw(569), "DDERR_NOHWND"},
    {draw(570), "DDERR_HWNDSUBCLASSED"},
    {draw(571), "DDERR_HWNDALREADYSET"},
    {draw(572), "DDERR_NOPALETTEATTACHED"},
    {draw(573), "DDERR_NOPALETTEHW"},
    {draw(574), "DDERR_BLTFASTCANTCLIP"},
    {draw(575), "DDERR_NOBLTHW"},
    {draw(576), "DDERR_NODDROPSHW"},
    {draw(577), "DDERR_OVERLAYNOTVISIBLE"},
    {draw(578), "DDERR_NOOVERLAYDEST"},
    {draw(579), "DDERR_INVALIDPOSITION"},
    {draw(580), "DDERR_NOTAOVERLAYSURFACE"},
    {draw(581), "DDERR_EXCLUSIVEMODEALREADYSET"},
    {draw(582), "DDERR_NOTFLIPPABLE"},
    {draw(583), "DDERR_CANTDUPLICATE"},
    {draw(584), "DDERR_NOTLOCKED"},
    {draw(585), "DDERR_CANTCREATEDC"},
    {draw(586), "DDERR_NODC"},
    {draw(587), "DDERR_WRONGMODE"},
    {draw(588), "DDERR_IMPLICITLYCREATED"},
    {draw(589), "DDERR_NOTPALETTIZED"},
    {draw(590), "DDERR_UNSUPPORTEDMODE"},
    {draw(591), "DDERR_NOMIPMAPHW"},
    {draw(592), "DDERR_INVALIDSURFACETYPE"},
    {draw(600), "DDERR_NOOPTIMIZEHW"},
    {draw(601), "DDERR_NOTLOADED"},
    {draw(602), "DDERR_NOFOCUSWINDOW"},
    {draw(620), "DDERR_DCALREADYCREATED"},
    {draw(630), "DDERR_NONONLOCALVIDMEM"},
    {draw(640), "DDERR_CANTPAGELOCK"},
    {draw(660), "DDERR_CANTPAGEUNLOCK"},
    {draw(680), "DDERR_NOTPAGELOCKED"},
    {draw(690), "DDERR_MOREDATA"},
    {draw(695), "DDERR_VIDEONOTACTIVE"},
    {draw(699), "DDERR_DEVICEDOESNTOWNSURFACE"},

    // 3D.
    {draw(700), "D3DERR_BADMAJORVERSION"},
    {draw(701), "D3DERR_BADMINORVERSION"},
    {draw(705), "D3DERR_INVALID_DEVICE"},
    {draw(706), "D3DERR_INITFAILED"},
    {draw(707), "D3DERR_DEVICEAGGREGATED"},
    {draw(710), "D3DERR_EXECUTE_CREATE_FAILED"},
    {draw(711), "D3DERR_EXECUTE_DESTROY_FAILED"},
    {draw(712), "D3DERR_EXECUTE_LOCK_FAILED"},
    {draw(713), "D3DERR_EXECUTE_UNLOCK_FAILED"},
    {draw(714), "D3DERR_EXECUTE_LOCKED"},
    {draw(715), "D3DERR_EXECUTE_NOT_LOCKED"},
    {draw(716), "D3DERR_EXECUTE_FAILED"},
    {draw(717), "D3DERR_EXECUTE_CLIPPED_FAILED"},
    {draw(720), "D3DERR_TEXTURE_NO_SUPPORT"},
    {draw(721), "D3DERR_TEXTURE_CREATE_FAILED"},
    {draw(722), "D3DERR_TEXTURE_DESTROY_FAILED"},
    {draw(723), "D3DERR_TEXTURE_LOCK_FAILED"},
    {draw(724), "D3DERR_TEXTURE_UNLOCK_FAILED"},
    {draw(725), "D3DERR_TEXTURE_LOAD_FAILED"},
    {draw(726), "D3DERR_TEXTURE_SWAP_FAILED"},
    {draw(727), "D3DERR_TEXTURE_LOCKED"},
    {draw(728), "D3DERR_TEXTURE_NOT_LOCKED"},
    {draw(729), "D3DERR_TEXTURE_GETSURF_FAILED"},
    {draw(730), "D3DERR_MATRIX_CREATE_FAILED"},
    {draw(731), "D3DERR_MATRIX_DESTROY_FAILED"},
    {draw(732), "D3DERR_MATRIX_SETDATA_FAILED"},
    {draw(733), "D3DERR_MATRIX_GETDATA_FAILED"},
    {draw(734), "D3DERR_SETVIEWPORTDATA_FAILED"},
    {draw(735), "D3DERR_INVALIDCURRENTVIEWPORT"},
    {draw(736), "D3DERR_INVALIDPRIMITIVETYPE"},
    {draw(737), "D3DERR_INVALIDVERTEXTYPE"},
    {draw(738), "D3DERR_TEXTURE_BADSIZE"},
    {draw(739), "D3DERR_INVALIDRAMPTEXTURE"},
    {draw(740), "D3DERR_MATERIAL_CREATE_FAILED"},
    {draw(741), "D3DERR_MATERIAL_DESTROY_FAILED"},
    {draw(742), "D3DERR_MATERIAL_SETDATA_FAILED"},
    {draw(743), "D3DERR_MATERIAL_GETDATA_FAILED"},
    {draw(744), "D3DERR_INVALIDPALETTE"},
    {draw(745), "D3DERR_ZBUFF_NEEDS_SYSTEMMEMORY"},
    {draw(746), "D3DERR_ZBUFF_NEEDS_VIDEOMEMORY"},
    {draw(747), "D3DERR_SURFACENOTINVIDMEM"},
    {draw(750), "D3DERR_LIGHT_SET_FAILED"},
    {draw(751), "D3DERR_LIGHTHASVIEWPORT"},
    {draw(752), "D3DERR_LIGHTNOTINTHISVIEWPORT"},
    {draw(760), "D3DERR_SCENE_IN_SCENE"},
    {draw(761), "D3DERR_SCENE_NOT_IN_SCENE"},
    {draw(762), "D3DERR_SCENE_BEGIN_FAILED"},
    {draw(763), "D3DERR_SCENE_END_FAILED"},
    {draw(770), "D3DERR_INBEGIN"},
    {draw(771), "D3DERR_NOTINBEGIN"},
    {draw(772), "D3DERR_NOVIEWPORTS"},
    {draw(773), "D3DERR_VIEWPORTDATANOTSET"},
    {draw(774), "D3DERR_VIEWPORTHASNODEVICE"},
    {draw(775), "D3DERR_NOCURRENTVIEWPORT"},

    // Input: Win32 error numbers and a few numbers of its own.
    {0x8000000Au, "DIERR_PENDING"},
    {win32(2), "DIERR_NOTFOUND"},  // also DIERR_OBJECTNOTFOUND
    {win32(12), "DIERR_NOTACQUIRED"},
    {win32(21), "DIERR_NOTINITIALIZED"},
    {win32(30), "DIERR_INPUTLOST"},
    {win32(119), "DIERR_BADDRIVERVER"},
    {win32(170), "DIERR_ACQUIRED"},
    {win32(1150), "DIERR_OLDDIRECTINPUTVERSION"},
    {win32(1153), "DIERR_BETADIRECTINPUTVERSION"},
    {win32(1247), "DIERR_ALREADYINITIALIZED"},
    {0x80040154u, "DIERR_DEVICENOTREG"},
    {0x80040200u, "DIERR_INSUFFICIENTPRIVS"},
    {0x80040201u, "DIERR_DEVICEFULL"},
    {0x80040202u, "DIERR_MOREDATA"},
    {0x80040203u, "DIERR_NOTDOWNLOADED"},
    {0x80040204u, "DIERR_HASEFFECTS"},
    {0x80040205u, "DIERR_NOTEXCLUSIVEACQUIRED"},
    {0x80040206u, "DIERR_INCOMPLETEEFFECT"},
    {0x80040207u, "DIERR_NOTBUFFERED"},
    {0x80040208u, "DIERR_EFFECTPLAYING"},

    // Network play.
    {play(5), "DPERR_ALREADYINITIALIZED"},
    {play(10), "DPERR_ACCESSDENIED"},
    {play(20), "DPERR_ACTIVEPLAYERS"},
    {play(30), "DPERR_BUFFERTOOSMALL"},
    {play(40), "DPERR_CANTADDPLAYER"},
    {play(50), "DPERR_CANTCREATEGROUP"},
    {play(60), "DPERR_CANTCREATEPLAYER"},
    {play(70), "DPERR_CANTCREATESESSION"},
    {play(80), "DPERR_CAPSNOTAVAILABLEYET"},
    {play(90), "DPERR_EXCEPTION"},
    {play(120), "DPERR_INVALIDFLAGS"},
    {play(130), "DPERR_INVALIDOBJECT"},
    {play(150), "DPERR_INVALIDPLAYER"},
    {play(155), "DPERR_INVALIDGROUP"},
    {play(160), "DPERR_NOCAPS"},
    {play(170), "DPERR_NOCONNECTION"},
    {play(190), "DPERR_NOMESSAGES"},
    {play(200), "DPERR_NONAMESERVERFOUND"},
    {play(210), "DPERR_NOPLAYERS"},
    {play(220), "DPERR_NOSESSIONS"},
    {play(230), "DPERR_SENDTOOBIG"},
    {play(240), "DPERR_TIMEOUT"},
    {play(250), "DPERR_UNAVAILABLE"},
    {play(270), "DPERR_BUSY"},
    {play(280), "DPERR_USERCANCEL"},
    {play(290), "DPERR_CANNOTCREATESERVER"},
    {play(300), "DPERR_PLAYERLOST"},
    {play(310), "DPERR_SESSIONLOST"},
    {play(320), "DPERR_UNINITIALIZED"},
    {play(330), "DPERR_NONEWPLAYERS"},
    {play(340), "DPERR_INVALIDPASSWORD"},
    {play(350), "DPERR_CONNECTING"},
    {play(1000), "DPERR_BUFFERTOOLARGE"},
    {play(1010), "DPERR_CANTCREATEPROCESS"},
    {play(1020), "DPERR_APPNOTSTARTED"},
    {play(1030), "DPERR_INVALIDINTERFACE"},
    {play(1040), "DPERR_NOSERVICEPROVIDER"},
    {play(1050), "DPERR_UNKNOWNAPPLICATION"},
    {play(1070), "DPERR_NOTLOBBIED"},
    {play(1080), "DPERR_SERVICEPROVIDERLOADED"},
    {play(1090), "DPERR_ALREADYREGISTERED"},
    {play(1100), "DPERR_NOTREGISTERED"},
    {play(2000), "DPERR_AUTHENTICATIONFAILED"},
    {play(2010), "DPERR_CANTLOADSSPI"},
    {play(2020), "DPERR_ENCRYPTIONFAILED"},
    {play(2030), "DPERR_SIGNFAILED"},
    {play(2040), "DPERR_CANTLOADSECURITYPACKAGE"},
    {play(2050), "DPERR_ENCRYPTIONNOTSUPPORTED"},
    {play(2060), "DPERR_CANTLOADCAPI"},
    {play(2070), "DPERR_NOTLOGGEDIN"},
    {play(2080), "DPERR_LOGONDENIED"},

    // Sound.
    {sound(10), "DSERR_ALLOCATED"},
    {sound(30), "DSERR_CONTROLUNAVAIL"},
    {sound(50), "DSERR_INVALIDCALL"},
    {sound(70), "DSERR_PRIOLEVELNEEDED"},
    {sound(100), "DSERR_BADFORMAT"},
    {sound(120), "DSERR_NODRIVER"},
    {sound(130), "DSERR_ALREADYINITIALIZED"},
    {sound(150), "DSERR_BUFFERLOST"},
    {sound(160), "DSERR_OTHERAPPHASPRIO"},
    {sound(170), "DSERR_UNINITIALIZED"},
};

// Taken from the initializer, so adding or removing an entry resizes the sorted array with no
// count to maintain by hand.
constexpr std::size_t entry_count = std::size(unsorted);

// Runs during compilation, since its result initializes a constexpr variable; whatever is called
// here must therefore be usable in constant expressions, which std::sort is from C++20 on.
constexpr std::array<DxErrorName, entry_count> sorted_table() {
    std::array<DxErrorName, entry_count> table{};
    // The source array is constexpr and cannot be reordered in place, so the sort works on this
    // copy. Only the pointers to the names are copied; the string literals they point to last for
    // the whole program.
    std::copy(std::begin(unsorted), std::end(unsorted), table.begin());
    // Codes compare as unsigned values, which matters because every one has bit 31 set. The order
    // mixes the families: 0x8000000A from the input group comes first, ahead of 0x80004001 from
    // the COM group, and sound(170), 0x887800AA, comes last. std::sort does not keep equal
    // elements in order, but the uniqueness check below rules out equal codes.
    std::sort(table.begin(), table.end(),
              [](const DxErrorName& a, const DxErrorName& b) { return a.code < b.code; });
    return table;
}

// Has static storage duration, so pointers and spans into it stay valid until the program ends.
// The lookup and the exported span both read this one array.
constexpr std::array<DxErrorName, entry_count> table = sorted_table();

// Comparing neighbours is enough only because the table is sorted: equal codes end up side by
// side, however far apart they were written. Run on the unsorted array, it would miss a clash
// between, say, the COM group and the input group.
constexpr bool codes_unique() {
    // Starts at 1 because each step looks back at entry i - 1, which entry 0 does not have.
    for (std::size_t i = 1; i < table.size(); ++i)
        if (table[i - 1].code == table[i].code) return false;
    return true;
}
// Turns a duplicate into a build error. Without it the lookup would return whichever of the two
// names the sort happened to place first, and the other would never be reported.
static_assert(codes_unique(), "a result code is listed twice");

}  // namespace

// Compares the full 32-bit code, so a bare number such as 5 does not match the entry made by
// win32(5); the caller must pass the whole result code. The result is a string literal in either
// case, so it can be kept for as long as the program runs.
const char* dx_error_name(uint32_t code) {
    // Finds the first entry whose code is not less than the one asked for, in about eight
    // comparisons. The comparator must agree with the one used for sorting, or the search would
    // skip entries that exist.
    const auto it = std::lower_bound(
        table.begin(), table.end(), code,
        [](const DxErrorName& entry, uint32_t value) { return entry.code < value; });
    // The search gives a position, not a match. A code above the last entry, such as 0xFFFFFFFF,
    // yields end(), which must be ruled out before it is dereferenced. Any other absent code lands
    // on its next larger neighbour: 0 lands on 0x8000000A and 0x80070006 on 0x8007000C, and the
    // comparison rejects both.
    if (it == table.end() || it->code != code) return "Unknown Direct X error";
    return it->name;
}

// The span is a view of the static array, not a copy, so it costs no allocation and never dangles.
// Its elements are const, because the lookup relies on their order.
std::span<const DxErrorName> dx_error_table() { return table; }
