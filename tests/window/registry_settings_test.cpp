// The settings stored between runs: what a first run sees and writes, the
// band layout, status bar and recent files carried from one run to the next,
// and stored values that are malformed and must be ignored.
#include "tests/window/gui_test_support.h"
#include "window/registry_settings.h"

#include <string.h>

#include <string>
#include <vector>

namespace {

// Checks the load and save calls for the bar layout and the recent files by comparing global state
// with the raw bytes in a private registry branch. The fixture points SettingsStore at the test
// keys, which is how calls that take no key argument reach them. A round trip sets the globals,
// saves, overwrites or frees them, loads and compares; without the overwriting, a load that did
// nothing could pass. The malformed cases plant values with WriteRaw instead of saving, and
// ReadRaw shows what a save left behind. BarSettings and RecentFiles outlive a test, so SetUp
// resets the first and TearDown frees the second.
const WCHAR TestRoot[] = L"Software\\Cellvane settings test";
// Both keys lie under TestRoot, so deleting that one tree clears them together.
const WCHAR TestOptions[] = L"Software\\Cellvane settings test\\Options";
const WCHAR TestRecent[] = L"Software\\Cellvane settings test\\Recent files";

class RegistrySettingsTest : public ModelTest {
protected:
    SettingsStoreRecord saved;
    void SetUp() override
    {
        ModelTest::SetUp();
        // Copied before the next line replaces it; TearDown puts it back, so later tests in the
        // same process see the earlier keys again.
        saved = SettingsStore;
        SettingsStore = {HKEY_CURRENT_USER, TestOptions, TestRecent};
        // A run that was broken off may have left values here, and several tests depend on a value
        // being missing.
        DeleteRegistryTree(HKEY_CURRENT_USER, TestRoot);
        BarSettings.toolbarShown = BarSettings.formulaBarShown = BarSettings.statusBarShown = 1;
        BarSettings.autoCalcFunction = 0;
    }
    void TearDown() override
    {
        // The paths a test loaded or duplicated are freed before the base class is torn down,
        // which comes last as the reverse of SetUp.
        FreeRecentFiles();
        DeleteRegistryTree(HKEY_CURRENT_USER, TestRoot);
        SettingsStore = saved;
        ModelTest::TearDown();
    }
    // Writes a raw value under one of the test keys.
    static void WriteRaw(const WCHAR* keyName, const char* name, DWORD type, const void* data, DWORD size)
    {
        HKEY key;
        // ASSERT_EQ returns from this helper only: after a failure the calling test goes on,
        // already marked as failed.
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, keyName, 0, NULL, 0, KEY_ALL_ACCESS, NULL, &key, NULL));
        ASSERT_EQ(ERROR_SUCCESS, RegSetValueExA(key, name, 0, type, (const BYTE*)data, size));
        RegCloseKey(key);
    }
    // A stored value's type and bytes; an empty vector when it is missing.
    static std::vector<BYTE> ReadRaw(const WCHAR* keyName, const char* name, DWORD* type)
    {
        std::vector<BYTE> bytes;
        HKEY key;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, keyName, 0, KEY_READ, &key) != ERROR_SUCCESS) return bytes;
        BYTE buffer[512];
        DWORD size = sizeof buffer;
        // An empty result also comes from a value of no bytes or of more than 512. A stored empty
        // text differs from it, as its closing null makes one byte. If the key cannot be opened,
        // type keeps what the caller had in it.
        if (RegQueryValueExA(key, name, NULL, type, buffer, &size) == ERROR_SUCCESS) bytes.assign(buffer, buffer + size);
        RegCloseKey(key);
        return bytes;
    }
};

TEST_F(RegistrySettingsTest, FirstRunUsesDefaultsAndExitWritesEveryValue)
{
    // Differs from the 1 set in SetUp, so a read that forced a default on the switch would show.
    BarSettings.statusBarShown = 0;
    ReadBarLayout(640);
    EXPECT_EQ(0, BarLayout.formulaBarFirst);
    EXPECT_EQ(0x84, BarLayout.toolbar.style);
    EXPECT_EQ(0x85, BarLayout.formulaBar.style);
    EXPECT_EQ(640, BarLayout.toolbar.width);
    EXPECT_EQ(640, BarLayout.formulaBar.width);
    EXPECT_EQ(1, BarSettings.toolbarShown);
    EXPECT_EQ(1, BarSettings.formulaBarShown);
    EXPECT_EQ(0, BarSettings.statusBarShown) << "no stored status bar keeps the switch";
    LoadRecentFiles();
    for (WCHAR* slot : RecentFiles) EXPECT_EQ(nullptr, slot);

    // Shown with function 0 must be stored as the bytes 1, 0, 0, 0: the shown switch is the lowest
    // byte and the AutoCalc function the next one.
    BarSettings.statusBarShown = 1;
    SaveRecentFiles();
    SaveBarLayout();
    DWORD type = 0;
    std::vector<BYTE> layout = ReadRaw(TestOptions, "CmdBarData", &type);
    EXPECT_EQ((DWORD)REG_BINARY, type);
    ASSERT_EQ(24u, layout.size());
    // Three ints for each band, the toolbar's before the formula bar's, with the style second and
    // the width third: 6 * 4 = 24 bytes.
    static const int expected[6] = {0, 0x84, 640, 1, 0x85, 640};
    EXPECT_EQ(0, memcmp(expected, layout.data(), 24));
    std::vector<BYTE> status = ReadRaw(TestOptions, "StsBarData", &type);
    EXPECT_EQ((DWORD)REG_DWORD, type);
    EXPECT_EQ((std::vector<BYTE>{1, 0, 0, 0}), status);
    for (int n = 1; n <= 9; n++) {
        SCOPED_TRACE(n);
        std::string name = "File" + std::to_string(n);
        // Slots that are NULL are still written, each as an empty text of one null byte.
        EXPECT_EQ((std::vector<BYTE>{0}), ReadRaw(TestRecent, name.c_str(), &type));
        EXPECT_EQ((DWORD)REG_SZ, type);
    }
}

TEST_F(RegistrySettingsTest, BarLayoutCarriesToTheNextRun)
{
    // The first number of each band carries the order: 0 and 1 keep the toolbar in front, while 1
    // and 0 in the second case must read back as formulaBarFirst 1.
    struct Case {
        const char* what;
        BandSettings toolbar, formulaBar;
        int toolbarShown, formulaBarShown, statusBarShown, autoCalc;
        int formulaBarFirst;
    };
    static const Case cases[] = {
        {"toolbar hidden keeps its width", {0, 0x84, 300}, {1, 0x85, 500}, 0, 1, 1, 6, 0},
        {"formula bar dragged in front", {1, 0x84, 200}, {0, 0x84, 400}, 1, 1, 1, 2, 1},
        {"both hidden, status bar off", {0, 0x84, 640}, {1, 0x85, 640}, 0, 0, 0, 4, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BarLayout.toolbar = c.toolbar;
        BarLayout.formulaBar = c.formulaBar;
        BarSettings.toolbarShown = c.toolbarShown;
        BarSettings.formulaBarShown = c.formulaBarShown;
        BarSettings.statusBarShown = c.statusBarShown;
        BarSettings.autoCalcFunction = c.autoCalc;
        SaveBarLayout();
        DWORD type = 0;
        std::vector<BYTE> layout = ReadRaw(TestOptions, "CmdBarData", &type);
        ASSERT_EQ(24u, layout.size());
        int stored[6];
        memcpy(stored, layout.data(), 24);
        // A hidden band is stored with bit 8 added to its style, so the first case turns the
        // toolbar's 0x84 into 0x8c and leaves the formula bar's 0x85 alone.
        EXPECT_EQ(c.toolbarShown ? 0 : 8, stored[1] & 8);
        EXPECT_EQ(c.formulaBarShown ? 0 : 8, stored[4] & 8);

        // Clears what the save started from, so the switches and the function compared below must
        // come from the registry.
        BarSettings.toolbarShown = BarSettings.formulaBarShown = BarSettings.statusBarShown = 1;
        BarSettings.autoCalcFunction = 0;
        // No case has a width of 999, so falling back to the default width would fail the
        // comparison.
        ReadBarLayout(999);
        EXPECT_EQ(c.formulaBarFirst, BarLayout.formulaBarFirst);
        EXPECT_EQ(c.toolbar.style, BarLayout.toolbar.style) << "the hidden bit is not part of the band's style";
        EXPECT_EQ(c.formulaBar.style, BarLayout.formulaBar.style);
        EXPECT_EQ(c.toolbar.width, BarLayout.toolbar.width);
        EXPECT_EQ(c.formulaBar.width, BarLayout.formulaBar.width);
        EXPECT_EQ(c.toolbarShown, BarSettings.toolbarShown);
        EXPECT_EQ(c.formulaBarShown, BarSettings.formulaBarShown);
        EXPECT_EQ(c.statusBarShown, BarSettings.statusBarShown);
        EXPECT_EQ(c.autoCalc, BarSettings.autoCalcFunction);
    }
}

TEST_F(RegistrySettingsTest, MalformedStoredBarValuesAreIgnored)
{
    // Only the last row may change anything: a layout must be REG_BINARY of exactly 24 bytes, and
    // the earlier status rows have a wrong type.
    struct Case {
        const char* what;
        const char* name;
        DWORD type;
        DWORD size;
        int statusBarShown; // expected afterwards
    };
    static const Case cases[] = {
        {"layout of 23 bytes", "CmdBarData", REG_BINARY, 23, 1},
        {"layout of 25 bytes", "CmdBarData", REG_BINARY, 25, 1},
        {"empty layout", "CmdBarData", REG_BINARY, 0, 1},
        {"layout stored as text", "CmdBarData", REG_SZ, 24, 1},
        {"status of 2 bytes", "StsBarData", REG_BINARY, 2, 1},
        {"status stored as text", "StsBarData", REG_SZ, 4, 1},
        {"unknown AutoCalc function keeps the known shown byte", "StsBarData", REG_DWORD, 4, 0},
    };
    // Hidden bits and a formula bar in front: any of it taken would show.
    int words[8] = {5, 0x8c, 77, 1, 0x8d, 88, 0, 0};
    // Shown byte 0 and function 9, which is not a known one. Taking a rejected status value would
    // hide the bar; the last row takes the 0 but not the 9.
    BYTE status[4] = {0, 9, 0, 0};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Otherwise a value planted by an earlier row would still be read with this one.
        DeleteRegistryTree(HKEY_CURRENT_USER, TestRoot);
        WriteRaw(TestOptions, c.name, c.type, c.name[0] == 'C' ? (const void*)words : (const void*)status, c.size);
        BarSettings.toolbarShown = BarSettings.formulaBarShown = BarSettings.statusBarShown = 1;
        // Neither the usual 0 nor the planted 9, so the check for 3 proves that the current
        // function is kept.
        BarSettings.autoCalcFunction = 3;
        // The planted widths are 77 and 88, so 320 can only be the default.
        ReadBarLayout(320);
        EXPECT_EQ(0, BarLayout.formulaBarFirst);
        EXPECT_EQ(0x84, BarLayout.toolbar.style);
        EXPECT_EQ(320, BarLayout.formulaBar.width);
        EXPECT_EQ(1, BarSettings.toolbarShown);
        EXPECT_EQ(1, BarSettings.formulaBarShown);
        EXPECT_EQ(c.statusBarShown, BarSettings.statusBarShown);
        EXPECT_EQ(3, BarSettings.autoCalcFunction);
    }
}

TEST_F(RegistrySettingsTest, RecentFilesCarryToTheNextRun)
{
    // The last path holds characters of no ANSI code page (and a Hangul syllable and Cyrillic).
    static const WCHAR* const paths[] = {L"C:\\Books\\plan.xls", L"D:\\a.xls", L"C:\\x\\y\\z.xlw",
                                         L"C:\\표\\Жж\xD83D\xDE00\x0101.xls"};
    // DupString gives each slot its own copy, which FreeRecentFiles releases; the other five slots
    // stay NULL.
    for (int i = 0; i < 4; i++) ASSERT_EQ(1, DupString(&RecentFiles[i], paths[i]));
    SaveRecentFiles();
    FreeRecentFiles();
    for (WCHAR* slot : RecentFiles) EXPECT_EQ(nullptr, slot);
    LoadRecentFiles();
    // Slots 4 to 8 were NULL when saved but come back as empty texts, unlike on a first run, where
    // missing values leave NULL.
    for (int i = 0; i < 9; i++) {
        SCOPED_TRACE(i);
        ASSERT_NE(nullptr, RecentFiles[i]) << "an empty stored slot gives an empty text";
        EXPECT_STREQ(i < 4 ? paths[i] : L"", RecentFiles[i]);
    }
}

TEST_F(RegistrySettingsTest, MalformedRecentFileValuesLeaveTheSlotEmpty)
{
    // 300 characters are too many, whereas the 259 of the next string and their null fill MAX_PATH
    // (260) exactly and must load.
    std::string longPath(MAX_PATH + 40, 'p');
    std::string fitting(MAX_PATH - 1, 'q');
    DWORD number = 7;
    WriteRaw(TestRecent, "File1", REG_SZ, longPath.c_str(), (DWORD)longPath.size() + 1);
    WriteRaw(TestRecent, "File2", REG_DWORD, &number, 4);
    // The path has 19 characters, so this size leaves out the closing null; the path must still
    // load whole.
    WriteRaw(TestRecent, "File3", REG_SZ, "C:\\unterminated.xls", 19);
    WriteRaw(TestRecent, "File5", REG_SZ, fitting.c_str(), MAX_PATH);
    LoadRecentFiles();
    EXPECT_EQ(nullptr, RecentFiles[0]) << "a path longer than the buffer is skipped";
    EXPECT_EQ(nullptr, RecentFiles[1]) << "a number is no path";
    ASSERT_NE(nullptr, RecentFiles[2]);
    EXPECT_STREQ(L"C:\\unterminated.xls", RecentFiles[2]);
    // File4 was never written. The gap does not move File5 up: value n belongs to slot n - 1.
    EXPECT_EQ(nullptr, RecentFiles[3]);
    ASSERT_NE(nullptr, RecentFiles[4]);
    EXPECT_EQ(std::wstring(MAX_PATH - 1, L'q'), RecentFiles[4]);
}

TEST_F(RegistrySettingsTest, RecentFileWithoutMemoryLeavesItsSlotEmpty)
{
    WriteRaw(TestRecent, "File1", REG_SZ, "C:\\a.xls", 9);
    WriteRaw(TestRecent, "File2", REG_SZ, "C:\\b.xls", 9);
    // Set just before the load so that the failure meets the first path. It costs one message box
    // and that slot, and loading goes on with File2.
    SetAllocationFailure(1);
    LoadRecentFiles();
    EXPECT_EQ(1u, RecordedMessageBoxes().size());
    EXPECT_EQ(nullptr, RecentFiles[0]);
    ASSERT_NE(nullptr, RecentFiles[1]);
    EXPECT_STREQ(L"C:\\b.xls", RecentFiles[1]);
}

TEST_F(RegistrySettingsTest, TooLongPathIsNotStoredCutShort)
{
    // 260 characters and a null need 261, one more than MAX_PATH.
    std::wstring longPath(MAX_PATH, L'r');
    ASSERT_EQ(1, DupString(&RecentFiles[0], longPath.c_str()));
    SaveRecentFiles();
    DWORD type = 0;
    // Empty means that no value was written at all, while File2 below holds the single null of an
    // empty slot: skipping one path does not stop the save.
    EXPECT_TRUE(ReadRaw(TestRecent, "File1", &type).empty());
    EXPECT_EQ((std::vector<BYTE>{0}), ReadRaw(TestRecent, "File2", &type));
}

}  // namespace
