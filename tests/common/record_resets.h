// The process-wide records of the layers above the model, put back between
// tests by ResetModelState through each test folder's ResetLinkedRecords
// (tests/<folder>/linked_records.cpp names the layers its executable links).
// The records the running program owns (its windows, its settings store, the
// drawing tools it made, the installed service tables) are left alone.
#pragma once

#include "commands/commands.h"
#include "files/files.h"
#include "files/workbook_file.h"
#include "functions/functions.h"
#include "macros/macros.h"
#include "objects/charts.h"
#include "objects/controls.h"

// Puts the record back to the value it had when this was first called for its
// type, which ResetModelState does before the first test; one record per type.
template <typename Record>
void RestoreStartupValue(Record& record)
{
    static const Record startup = record;
    record = startup;
}

// The platform queries INFO reads: the real ones.
inline void ResetFunctionRecords()
{
    RestoreStartupValue(PlatformQueries);
}

// The pointer's press, drag and drop-down records and the chart layout pass;
// an open drop-down list or comment pop-up is destroyed.
inline void ResetObjectRecords()
{
    if (ComboList.window && IsWindow(ComboList.window)) DestroyWindow(ComboList.window);
    if (CommentWindow.showing && IsWindow(CommentWindow.showing)) DestroyWindow(CommentWindow.showing);
    RestoreStartupValue(ComboList);
    RestoreStartupValue(CommentWindow);
    RestoreStartupValue(PressedControl);
    RestoreStartupValue(RubberBand);
    RestoreStartupValue(ChartLayout);
}

// The reader's and writer's scratch, cursors and tables, and the save seam.
inline void ResetFileRecords()
{
    FreeLoaderScratch();
    FreeWriterStrings();
    RestoreStartupValue(FileExternReferences);
    RestoreStartupValue(ExternSheetRanges);
    RestoreStartupValue(BiffRecord);
    RestoreStartupValue(CompoundReader);
    RestoreStartupValue(CompoundWriter);
    RestoreStartupValue(SaveFileSeam);
}

// The find and replace settings, what the function chooser remembers and the sort settings.
inline void ResetCommandRecords()
{
    ResetFindSettings();
    RestoreStartupValue(InsertFunctionSettings);
    RestoreStartupValue(SortSettings);
}

// The consent setting, the macro runner's state and the hooks it reads.
inline void ResetMacroRecords()
{
    RestoreStartupValue(MacroConsent);
    RestoreStartupValue(MacroRunner);
    RestoreStartupValue(MacroRunnerHooks);
}
