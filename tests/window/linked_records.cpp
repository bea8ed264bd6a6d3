// The window's tests reset the records of every layer beneath it and the
// view's own per-test state: End mode, point mode, the drag timers' record
// and the recent-file list. The running program's windows, settings store
// and bars stay as start-up made them.
#include "tests/common/record_resets.h"
#include "tests/common/test_support.h"
#include "window/grid_painting.h"
#include "window/main_window.h"
#include "window/registry_settings.h"
#include "window/selection.h"
#include "window/window.h"

void ResetLinkedRecords()
{
    ResetFunctionRecords();
    ResetObjectRecords();
    ResetFileRecords();
    ResetCommandRecords();
    ResetMacroRecords();
    RestoreStartupValue(KeyboardState);
    RestoreStartupValue(PointState);
    RestoreStartupValue(MainTimers);
    FreeRecentFiles();
}
