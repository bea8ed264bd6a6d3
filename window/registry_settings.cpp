// The settings remembered between runs: the layout of the two rebar bands,
// the status bar with its AutoCalc function, and the recent-file list. They
// are read once at start-up and written once at exit; every registry failure
// is silent and keeps what is in memory. Value names and texts pass as UTF-16
// through the wide registry calls, so that a recent file whose name lies
// outside the ANSI code page comes back as the same file; a text holds a
// path of at most MAX_PATH characters with its terminator, other values at
// most 128 bytes.
#include "window/registry_settings.h"
#include "workbook/workbook.h"
#include "workbook/memory.h"

#include <string.h>
#include <wchar.h>

BarSettingsRecord BarSettings = {1, 1, 1, AUTOCALC_NONE};
SettingsStoreRecord SettingsStore = {
    HKEY_CURRENT_USER, L"Software\\Marl Forge\\Cellvane\\Options", L"Software\\Marl Forge\\Cellvane\\Recent files"};
BarLayoutRecord BarLayout;

enum { REGISTRY_VALUE_BYTES = 128, REGISTRY_TEXT_CHARS = MAX_PATH, BAR_LAYOUT_BYTES = 24 };
enum { DEFAULT_TOOLBAR_STYLE = 0x84, DEFAULT_FORMULA_BAR_STYLE = 0x85 };

// The registry query with a UTF-16 value name: REG_SZ data comes back as
// UTF-16 with *size the bytes of the text and its terminator; other types raw.
// Without data only *size and *type are set. Texts longer than
// REGISTRY_TEXT_CHARS with the terminator, and other values longer than 128
// bytes, fail with ERROR_MORE_DATA, as does a buffer too small for the data.
static LONG QueryRegistryValueWide(HKEY key, const WCHAR* name, DWORD* reserved, DWORD* type, BYTE* data, DWORD* size)
{
    WCHAR buffer[REGISTRY_TEXT_CHARS + 1];
    DWORD got = REGISTRY_TEXT_CHARS * sizeof(WCHAR), valueType = REG_NONE;
    LONG status = RegQueryValueExW(key, name, reserved, &valueType, (BYTE*)buffer, &got);
    if (status != ERROR_SUCCESS) return status;
    if (type) *type = valueType;
    if (valueType != REG_SZ) {
        if (got > REGISTRY_VALUE_BYTES) return ERROR_MORE_DATA;
        if (data) {
            if (*size < got) { *size = got; return ERROR_MORE_DATA; }
            memcpy(data, buffer, got);
        }
        *size = got;
        return ERROR_SUCCESS;
    }
    // Stored text need not carry its terminator; end it inside the buffer.
    buffer[got / sizeof(WCHAR)] = 0;
    size_t characters = wcslen(buffer) + 1;
    if (characters > REGISTRY_TEXT_CHARS) return ERROR_MORE_DATA;
    DWORD needed = (DWORD)(characters * sizeof(WCHAR));
    if (data) {
        if (*size < needed) { *size = needed; return ERROR_MORE_DATA; }
        memcpy(data, buffer, needed);
    }
    *size = needed;
    return ERROR_SUCCESS;
}

// Writes a value with a UTF-16 name: REG_SZ data as UTF-16 text with its
// terminator (at most REGISTRY_TEXT_CHARS characters: a longer text is
// refused rather than stored cut short); other types raw.
static LONG SetRegistryValueWide(HKEY key, const WCHAR* name, DWORD reserved, DWORD type, const BYTE* data, DWORD size)
{
    if (type != REG_SZ) return RegSetValueExW(key, name, reserved, type, data, size);
    size_t characters = wcslen((const WCHAR*)data) + 1;
    if (characters > REGISTRY_TEXT_CHARS) return ERROR_INVALID_PARAMETER;
    return RegSetValueExW(key, name, reserved, REG_SZ, data, (DWORD)(characters * sizeof(WCHAR)));
}

static void RecentFileValueName(int n, WCHAR* out)
{
    wsprintfW(out, L"File%d", n);
}

void LoadRecentFiles()
{
    HKEY key;
    if (RegOpenKeyExW(SettingsStore.root, SettingsStore.recentFilesKey, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return;
    for (int n = 1; n <= RECENT_FILE_COUNT; n++) {
        WCHAR name[16];
        RecentFileValueName(n, name);
        DWORD type = REG_NONE, size = 0;
        if (QueryRegistryValueWide(key, name, NULL, &type, NULL, &size) != ERROR_SUCCESS) continue;
        if (type != REG_SZ || size == 0) continue;
        WCHAR** slot = &RecentFiles[n - 1];
        FreeAndNull((void**)slot);
        if (!AllocOrComplain(slot, size)) continue;
        if (QueryRegistryValueWide(key, name, NULL, &type, (BYTE*)*slot, &size) != ERROR_SUCCESS || type != REG_SZ)
            FreeAndNull((void**)slot);
    }
    RegCloseKey(key);
}

void SaveRecentFiles()
{
    HKEY key;
    if (RegCreateKeyExW(SettingsStore.root, SettingsStore.recentFilesKey, 0, NULL, REG_OPTION_NON_VOLATILE,
                        KEY_ALL_ACCESS, NULL, &key, NULL) != ERROR_SUCCESS)
        return;
    for (int n = 1; n <= RECENT_FILE_COUNT; n++) {
        WCHAR name[16];
        RecentFileValueName(n, name);
        const WCHAR* path = RecentFiles[n - 1] ? RecentFiles[n - 1] : L"";
        SetRegistryValueWide(key, name, 0, REG_SZ, (const BYTE*)path, (DWORD)((lstrlenW(path) + 1) * sizeof(WCHAR)));
    }
    RegCloseKey(key);
}

void FreeRecentFiles()
{
    for (int i = 0; i < RECENT_FILE_COUNT; i++) FreeAndNull((void**)&RecentFiles[i]);
}

static void ReadBand(const BYTE* data, BandSettings* band, int* shown)
{
    memcpy(&band->position, data, 4);
    memcpy(&band->style, data + 4, 4);
    memcpy(&band->width, data + 8, 4);
    *shown = (band->style & BAND_STYLE_HIDDEN) == 0;
    band->style &= ~BAND_STYLE_HIDDEN;
}

static void WriteBand(BYTE* data, const BandSettings* band, int shown)
{
    int style = (band->style & ~BAND_STYLE_HIDDEN) | (shown ? 0 : BAND_STYLE_HIDDEN);
    memcpy(data, &band->position, 4);
    memcpy(data + 4, &style, 4);
    memcpy(data + 8, &band->width, 4);
}

void ReadBarLayout(int clientWidth)
{
    BarLayout.toolbar = {0, DEFAULT_TOOLBAR_STYLE, clientWidth};
    BarLayout.formulaBar = {1, DEFAULT_FORMULA_BAR_STYLE, clientWidth};
    BarLayout.formulaBarFirst = 0;
    BarSettings.toolbarShown = 1;
    BarSettings.formulaBarShown = 1;
    HKEY key;
    if (RegOpenKeyExW(SettingsStore.root, SettingsStore.optionsKey, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return;
    BYTE data[BAR_LAYOUT_BYTES];
    DWORD type = REG_NONE, size = sizeof data;
    if (QueryRegistryValueWide(key, L"CmdBarData", NULL, &type, data, &size) == ERROR_SUCCESS && type == REG_BINARY &&
        size == BAR_LAYOUT_BYTES) {
        ReadBand(data, &BarLayout.toolbar, &BarSettings.toolbarShown);
        ReadBand(data + 12, &BarLayout.formulaBar, &BarSettings.formulaBarShown);
        BarLayout.formulaBarFirst = BarLayout.toolbar.position > BarLayout.formulaBar.position;
    }
    BYTE status[4];
    size = sizeof status;
    // Only a 4-byte DWORD is taken, and a function code only when it is known;
    // anything else keeps what is in memory.
    if (QueryRegistryValueWide(key, L"StsBarData", NULL, &type, status, &size) == ERROR_SUCCESS && size == 4 &&
        type == REG_DWORD) {
        BarSettings.statusBarShown = status[0] != 0;
        if (status[1] <= AUTOCALC_SUM) BarSettings.autoCalcFunction = status[1];
    }
    RegCloseKey(key);
}

void SaveBarLayout()
{
    HKEY key;
    if (RegCreateKeyExW(SettingsStore.root, SettingsStore.optionsKey, 0, NULL, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                        NULL, &key, NULL) != ERROR_SUCCESS)
        return;
    BYTE data[BAR_LAYOUT_BYTES];
    WriteBand(data, &BarLayout.toolbar, BarSettings.toolbarShown);
    WriteBand(data + 12, &BarLayout.formulaBar, BarSettings.formulaBarShown);
    SetRegistryValueWide(key, L"CmdBarData", 0, REG_BINARY, data, sizeof data);
    BYTE status[4] = {(BYTE)(BarSettings.statusBarShown ? 1 : 0), (BYTE)BarSettings.autoCalcFunction, 0, 0};
    SetRegistryValueWide(key, L"StsBarData", 0, REG_DWORD, status, sizeof status);
    RegCloseKey(key);
}
