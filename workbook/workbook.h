// The shared records of the workbook model: values and references, the sorted
// containers of cells, columns and rows, fonts and cell formats, the records
// of names, rules and filters, charts, drawing objects, sheets and workbooks.
// All model text is UTF-16 (WCHAR), NUL-terminated; NULL means "no text".
// The operations on these records are declared in the topic headers beside it.
#pragma once

#include <windows.h>
#include <stdint.h>

#include "workbook/chart_records.h"

// ---------------------------------------------------------------------------
// Values and references
// ---------------------------------------------------------------------------

enum ValueType : uint16_t {
    VAL_EMPTY = 0,
    VAL_NUMBER = 1,
    VAL_TEXT = 2,
    VAL_LOGICAL = 4,
    VAL_AREA_LIST = 8,
    VAL_ERROR = 16,
    VAL_MACRO_JUMP = 32,
    VAL_ARRAY = 64,
    VAL_AREA = 1024,
};

enum ErrorCode : int32_t {
    ERR_NULL = 0,   // #NULL!
    ERR_DIV0 = 1,   // #DIV/0!
    ERR_VALUE = 2,  // #VALUE!
    ERR_REF = 3,    // #REF!
    ERR_NAME = 4,   // #NAME?
    ERR_NUM = 5,    // #NUM!
    ERR_NA = 6,     // #N/A
};

// A rectangle of one sheet; first <= last in both directions.
struct CellRange {
    uint16_t firstRow;
    uint8_t firstColumn;
    uint16_t lastRow;
    uint8_t lastColumn;
};

struct SheetRange {
    int16_t sheet;      // index into the current workbook's sheets; -1 = the evaluating cell's sheet
    CellRange range;
};

struct AreaRef {
    SheetRange area;
};

struct MultiAreaRef {
    int16_t sheet;      // -1 = the evaluating cell's sheet; every area lies on this sheet
    uint16_t count;     // at least 1
    CellRange* areas;   // owned, in the order joined
};

struct CellValue;

struct ArrayValue {
    CellValue* items;   // owned, rows x columns in row-major order; scalars only
    uint16_t rows;      // at least 1
    uint16_t columns;   // at least 1
};

struct MacroJump {
    uint8_t kind;       // always 2 (jump to a cell)
    uint8_t flag;       // handed to the control function on the target line
    int16_t sheet;
    uint16_t row;       // 0xFFFF = the macro stops
    uint8_t column;
};

struct CellValue {
    union {
        double number;          // VAL_NUMBER
        WCHAR* text;            // VAL_TEXT, owned
        int32_t logical;        // VAL_LOGICAL: 0 FALSE, 1 TRUE
        MultiAreaRef areaList;  // VAL_AREA_LIST
        int32_t error;          // VAL_ERROR: an ErrorCode
        MacroJump jump;         // VAL_MACRO_JUMP
        ArrayValue array;       // VAL_ARRAY
        AreaRef area;           // VAL_AREA
    };
    uint16_t type;              // a ValueType
};

// Bounds of the values that evaluation builds, beyond which the result is an
// error value instead of the memory: the longest text (in UTF-16 code units,
// as a cell holds; #VALUE! past it) and the most elements of an array (#N/A
// past it; an array of CellValues that size takes 24 MB).
enum { TEXT_VALUE_LIMIT = 32767, ARRAY_ELEMENT_LIMIT = 1048576 };

struct EvalContext {
    int32_t sheet;      // sheet of the evaluating cell
    uint16_t row;
    uint8_t column;
    int32_t arrayFlag;  // nonzero while an array formula or a Q argument is evaluated
};

// ---------------------------------------------------------------------------
// Sorted containers, cells, columns and rows
// ---------------------------------------------------------------------------

// Pointers to individually allocated records, sorted by key without duplicates.
struct FormulaProgram;

// The slots of a sorted vector. The free slots lie as a gap where the last
// record went in or came out, so that insertions at rising positions (a sheet
// entered column by column) move only the records between one and the next,
// not every record after them. items[i] is the i-th record in order wherever
// the gap lies; the slots are not one array, so no element's address is used
// beyond that one slot (SettleSortedVector closes the gap for such uses).
struct SortedSlots {
    void** block;      // owned: capacity slots
    int32_t gapStart;  // records before the gap
    int32_t gapSize;   // free slots between the records; 0 = none
    void*& operator[](int32_t i) { return block[i < gapStart ? i : i + gapSize]; }
    void* operator[](int32_t i) const { return block[i < gapStart ? i : i + gapSize]; }
};

struct SortedVector {
    int32_t count;
    int32_t capacity;   // slots allocated: count + gapSize at least
    SortedSlots items;  // owned records, by key
};

enum CellState : uint8_t {
    CS_DIRTY = 0,
    CS_EVALUATING = 1,
    CS_VALUE_VALID = 2,
    CS_DISPLAY_VALID = 3,
};

enum VolatileKind : uint8_t {
    VK_NONE = 0,
    VK_VOLATILE = 1,    // calls a volatile function, or a name that is no reference
    VK_INFO = 2,        // calls INFO
    VK_CELL = 3,        // calls CELL
};

// Whether a cell keeps a compiled form of its formula beside the text.
enum FormulaProgramState : uint8_t {
    PROGRAM_UNTRIED = 0,    // not compiled since the text last changed
    PROGRAM_KEPT = 1,       // Cell::program holds it
    PROGRAM_REFUSED = 2,    // the formula is evaluated from its text only
    PROGRAM_TREE_LATER = 3, // no code: computed from its text, and compiled into a tree when computed again
    PROGRAM_TREE_NEXT = 4,  // computed from its text once: compiled into a tree at the next computation
};

struct Cell {
    uint16_t row;
    uint8_t column;
    WCHAR* inputText;       // owned; a formula begins with "="
    CellValue value;        // cached result of the last evaluation
    WCHAR* displayText;     // owned; cached text drawn in the grid
    uint16_t format;        // XF index
    uint16_t displayColour; // colour chosen by the number format
    int32_t precedentCount;
    int32_t precedentCapacity;
    SheetRange* precedents; // owned
    uint8_t state;          // a CellState
    uint8_t volatility;     // a VolatileKind
    uint8_t programState;   // a FormulaProgramState: whether a compiled form of the formula is kept
    int32_t dependentsSlot; // 1-based slot of the cell in its workbook's dependents index; 0 = not indexed
    FormulaProgram* program;    // owned compiled form of inputText while programState is PROGRAM_KEPT
};

struct ColumnInfo {
    uint8_t column;
    uint32_t flags;     // ColumnInfoFlag bits
    uint16_t width;     // in 1/256 of the width of "0", used when bit 0 is clear
    uint16_t xf;        // default XF of the column's empty cells
};

struct RowInfo {
    uint16_t row;
    uint32_t flags;     // RowInfoFlag bits
    uint16_t height;    // twips, used when bit 0 is clear
};

enum ColumnInfoFlag : uint32_t {
    COLUMN_DEFAULT_WIDTH = 0x01,
    COLUMN_HIDDEN = 0x02,
};

enum RowInfoFlag : uint32_t {
    ROW_DEFAULT_HEIGHT = 0x01,
    ROW_HIDDEN = 0x02,
    ROW_SET_BY_HAND = 0x04,     // automatic fitting leaves the row alone
};

// Growth steps of the sorted vectors, in slots.
enum { CELL_VECTOR_STEP = 1024, INFO_VECTOR_STEP = 8 };
// What a column without a record reads as.
enum { DEFAULT_COLUMN_XF = 15 };

struct GridBody;
struct CellAddress;

// ---------------------------------------------------------------------------
// Fonts, cell formats, number formats, styles
// ---------------------------------------------------------------------------

struct FontRecord {
    uint16_t height;        // twips
    uint16_t style;         // bit 1 italic, bit 3 struck out
    uint16_t colour;        // palette index; 0x7FFF = automatic
    uint16_t weight;        // 400 normal, 700 bold
    uint8_t underline;      // BIFF underline code; drawn underlined when bit 0 is set
    uint8_t pitchAndFamily;
    uint8_t charSet;
    uint8_t reserved;       // 0 cell font, 1 chart font (never shared with cells)
    WCHAR face[32];         // at most 31 characters
    HFONT screenFont;       // cached for cachedZoom; NULL = none
    int16_t cachedZoom;     // 0 = none
    HFONT printerFont;      // cached at printerResolution; NULL = none
    int32_t printerResolution;  // vertical pixels per inch printerFont was made for
};

struct XfRecord {
    uint16_t font;
    uint16_t numberFormat;
    uint32_t flags;         // bit 0 locked, 1 formula hidden, 2 style XF, 3 kept BIFF bit, 4 wrap
    uint8_t horizontalAlign;    // 0 general, 1 left, 2 centre, 3 right, 4 fill, 5 justify,
                                // 6 centre across selection, 7 distributed
    uint8_t verticalAlign;      // 0 top, 1 centre, 2 bottom, 3 justify, 4 distributed
    uint8_t fillPattern;        // BIFF pattern code; 0 none, 1 solid
    uint8_t patternColour;      // palette index; 64 automatic
    uint8_t backgroundColour;   // palette index; 65 automatic; the fill of a solid pattern
    uint8_t topStyle, topColour;    // BIFF line style, palette index
    uint8_t leftStyle, leftColour;
    uint8_t bottomStyle, bottomColour;
    uint8_t rightStyle, rightColour;
    uint8_t extraByte;          // kept from a file and written back unchanged
};

enum XfFlag : uint32_t {
    XF_LOCKED = 0x01,
    XF_FORMULA_HIDDEN = 0x02,
    XF_STYLE = 0x04,
    XF_KEPT_BIFF_BIT = 0x08,
    XF_WRAP = 0x10,
};

struct NumberFormat {
    uint16_t id;
    int32_t constant;       // nonzero: code points at static text and is not freed
    WCHAR* code;            // the internal (delocalised) code
    WCHAR* displayCode;     // owned; the localised form shown to the user
};

struct StyleEntry {
    uint16_t xf;            // bit 15 set: built-in style
    uint8_t builtinId;
    uint8_t outlineLevel;   // 0xFF = none
};

// ---------------------------------------------------------------------------
// Records kept for the commands: names, validation, conditional formats, filters
// ---------------------------------------------------------------------------

struct DefinedName {
    uint16_t flags;         // 0x20 = built-in name
    uint8_t shortcut;
    uint16_t scope;         // 0 = workbook; else sheet index + 1
    WCHAR* name;            // owned
    WCHAR* definition;      // owned formula text, may begin with "="; NULL = none
    uint16_t tokenLength;
    uint8_t* tokens;        // owned raw BIFF tokens, only while a file loads
    uint16_t tokenDataLength;   // bytes of constant-array data after the tokens
};

// What a data-validation rule accepts.
enum ValidationType : int32_t {
    VTYPE_ANY_VALUE = 0, VTYPE_WHOLE_NUMBER = 1, VTYPE_DECIMAL = 2, VTYPE_LIST = 3, VTYPE_DATE = 4, VTYPE_TIME = 5,
    VTYPE_TEXT_LENGTH = 6, VTYPE_CUSTOM = 7,
};
// How a rule compares an entry with its values.
enum ValidationOperator : int32_t {
    VO_BETWEEN = 0, VO_NOT_BETWEEN = 1, VO_EQUAL = 2, VO_NOT_EQUAL = 3, VO_GREATER = 4, VO_LESS = 5,
    VO_GREATER_OR_EQUAL = 6, VO_LESS_OR_EQUAL = 7,
};
// What the error alert of a broken rule lets the user do.
enum ValidationErrorStyle : int32_t { VES_STOP = 0, VES_WARNING = 1, VES_INFORMATION = 2 };

// A data-validation rule. Formula values are stored relative to cell A1; a
// literal list is its items joined by the regional list separator.
struct ValidationRule {
    int32_t type;           // ValidationType
    int32_t errorStyle;     // ValidationErrorStyle
    int32_t literalList;    // 1: formula1 is a literal list of items, not a reference
    int32_t ignoreBlank;    // 1: blank entries are accepted
    int32_t noDropDown;     // 1: no in-cell list arrow for a list rule
    int32_t showInput;      // 1: the input message is shown when a cell is selected
    int32_t showError;      // 1: the error alert is shown for a broken rule
    int32_t op;             // ValidationOperator
    WCHAR* inputTitle;      // owned; NULL = none
    WCHAR* errorTitle;      // owned; NULL = none
    WCHAR* inputText;       // owned input message; NULL = none
    WCHAR* errorText;       // owned error message; NULL = none
    WCHAR* formula1;        // owned value 1: first bound, list source or custom formula; NULL = none
    WCHAR* formula2;        // owned value 2: second bound (between and not between); NULL = none
};

// One rule and the ranges it covers; equal rules share one entry.
struct ValidationEntry {
    ValidationRule rule;
    int32_t rangeCount;
    CellRange* ranges;      // owned; touching ranges merged
};

// One override of a format condition: applied only when set.
struct FontOverride {
    int32_t set;
    int32_t value;          // 0 or 1; a palette index for colours (font: 0x7FFF automatic, -1 not set)
};

struct BorderOverride {
    int32_t set;
    uint8_t style;          // BorderLineStyle
    uint8_t colour;         // palette index, 64 automatic
};

// The edges of a condition's border overrides.
enum ConditionEdge { EDGE_LEFT = 0, EDGE_RIGHT = 1, EDGE_TOP = 2, EDGE_BOTTOM = 3 };

// One condition of a conditional format and the overrides applied while it holds.
struct FormatCondition {
    int32_t type;           // 0 empty slot, 1 cell value, 2 formula
    int32_t op;             // cell value: 1 between, 2 not between, 3 =, 4 <>, 5 >, 6 <, 7 >=, 8 <=; 0 none
    WCHAR* formula1;        // owned value 1, "=" first, relative to A1; the formula of type 2; NULL = none
    WCHAR* formula2;        // owned value 2, between and not between only; NULL = none
    int32_t fontFlag;       // nonzero when one of the five font overrides is set
    FontOverride strikeOut, italic, bold, underline, colour;
    int32_t borderFlag;     // nonzero when one of the edges is set
    BorderOverride borders[4];  // by ConditionEdge
    int32_t patternFlag;    // nonzero when one of the three fill overrides is set
    FontOverride pattern, foreground, background;   // FillPattern, pattern colour, background colour
};

// Conditions sharing the ranges they apply to; the first that holds formats a cell.
struct ConditionalFormat {
    int32_t needsRecalc;            // nonzero: a condition refers to cells, so the ranges repaint on changes
    int32_t rangeCount;
    CellRange* ranges;              // owned
    int32_t conditionCount;         // 1 to 3 from the dialog; a file may hold more
    FormatCondition* conditions;    // owned
};

// Condition types of a filter column; the values are those of the file's records.
enum FilterConditionType : uint8_t { FCT_NONE = 0, FCT_COMPARE = 6, FCT_BLANKS = 12, FCT_NON_BLANKS = 14 };

struct FilterCondition {
    uint8_t type;           // FilterConditionType; 0 = not in use
    uint8_t op;             // 1 <, 2 =, 3 <=, 4 >, 5 <>, 6 >=
    WCHAR* text;            // owned; for = and <> may hold the wildcards * and ?; NULL = none
};

// The criterion of one column of an AutoFilter range.
struct FilterCriterion {
    int32_t blanksListed;   // 1 when the column's list ends with the blank and non-blank entries
    int32_t joinWithOr;     // how condition 2 joins condition 1: 0 And, 1 Or
    int32_t top10;          // nonzero: the Top 10 rule replaces the conditions
    int32_t top;            // 1 the largest values, 0 the smallest
    uint16_t count;         // 1 to 500, items or percent
    int32_t percent;        // 1 when count is a percentage
    double threshold;       // the Top 10 boundary, computed when the rule is set
    FilterCondition conditions[2];
    HWND listWindow;        // the filter list while the custom dialog is open; NULL otherwise
};

struct Hyperlink {
    uint16_t row;
    uint8_t column;
    WCHAR* target;          // owned
};

struct ArrayFormula {
    CellRange range;
    WCHAR* text;            // owned
};

// ---------------------------------------------------------------------------
// Drawing objects
// ---------------------------------------------------------------------------

struct ObjectProperty {
    uint32_t id;            // property number in the low 12 bits, flag bits above
    uint32_t value;         // for 325 and 326 an owned block
};

struct ObjectAnchor {
    uint16_t column;
    uint16_t xOffset;       // 1/1024 of the column's width
    uint16_t row;
    uint16_t yOffset;       // 1/256 of the row's height
};

struct PictureEntry {
    uint32_t type;          // 7 = device-independent bitmap
    uint32_t size;          // bytes
    uint8_t* data;          // owned
    uint8_t id[16];
};

struct DrawingObject {
    int32_t placement;
    ObjectAnchor topLeft;
    ObjectAnchor bottomRight;
    int32_t type;           // ObjectType
    int32_t propertyCount;
    ObjectProperty* properties;     // owned, sorted by the low 12 bits of the id
    uint16_t font;
    WCHAR* macro;           // owned
    WCHAR* linkedCell;      // owned
    WCHAR* inputRange;      // owned
    WCHAR* text;            // owned
    WCHAR* author;          // owned
    uint16_t commentRow;
    uint8_t commentColumn;
    uint8_t commentShown;   // nonzero: a comment drawn beside its cell at all times, not only on pointing
    uint16_t value;
    uint16_t minimum;
    uint16_t maximum;
    uint16_t increment;
    uint16_t page;
    uint16_t horizontal;
    uint16_t itemCount;
    uint16_t selectedItem;
    uint16_t dropLines;
    int32_t pressedPart;
    int32_t lineDirection;
    RECT rect;              // pixels on the sheet, right and bottom exclusive
    ChartRecord chart;      // for type 5
    PictureEntry picture;   // for type 8
    uint16_t shapeFlags;
    uint16_t shapeType;
};

enum ObjectType : int32_t {
    OT_LINE = 1, OT_RECTANGLE = 2, OT_OVAL = 3, OT_ARC = 4, OT_CHART = 5,
    OT_TEXT_BOX = 6, OT_BUTTON = 7, OT_PICTURE = 8, OT_POLYGON = 9,
    OT_CHECK_BOX = 11, OT_OPTION_BUTTON = 12, OT_LABEL = 14, OT_SPINNER = 16,
    OT_SCROLL_BAR = 17, OT_LIST_BOX = 18, OT_GROUP_BOX = 19, OT_DROP_DOWN = 20,
    OT_COMMENT = 25, OT_AUTOSHAPE = 30,
};

// ---------------------------------------------------------------------------
// Sheets and workbooks
// ---------------------------------------------------------------------------

enum SheetKind : int32_t {
    SK_MODULE = 6,
    SK_WORKSHEET = 0x10,
    SK_CHART = 0x20,
    SK_MACRO = 0x40,
};

// View flag bits of a worksheet body.
enum SheetViewFlag : uint32_t {
    SVF_STANDARD_WIDTH = 0x01,
    SVF_STANDARD_HEIGHT = 0x02,
    SVF_UNSYNCED_HEIGHT = 0x04,
    SVF_GRIDLINES = 0x08,
    SVF_HEADERS = 0x10,
    SVF_PROTECTED = 0x20,
    SVF_SHOW_FORMULAS = 0x40,
    SVF_FROZEN = 0x80,
};

struct MacroEntry {
    int32_t set;
    WCHAR* name;            // owned; a defined name whose macro runs
};

struct CellAddress {
    uint16_t row;
    uint8_t column;
};

struct PrintSettings {
    int32_t printHeaders;
    int32_t printGridlines;
    int32_t gridlinesSet;
    uint16_t gutters[4];
    WCHAR* header;          // owned
    WCHAR* footer;          // owned
    int32_t centreHorizontally;
    int32_t centreVertically;
    double margins[4];      // inches: left, right, top, bottom
    uint8_t* printerSettings;   // owned device mode
    uint32_t printerSettingsSize;
    int32_t setupPresent;
    uint8_t setup[34];
    int32_t fitToPage;
};

// The body of a worksheet, macro sheet or module.
struct GridBody {
    uint32_t viewFlags;             // SheetViewFlag bits
    uint16_t defaultColumnWidth;    // 1/256 of "0"; used when SVF_STANDARD_WIDTH is clear
    uint16_t defaultRowHeight;      // twips; used when SVF_STANDARD_HEIGHT is clear
    SortedVector cells;             // Cell, by row then column
    SortedVector columns;           // ColumnInfo, by column
    SortedVector rows;              // RowInfo, by row
    CellAddress frozen;             // first row and column shown in the frozen panes
    CellAddress split;              // first row and column outside the frozen panes; 0 = none
    CellAddress scrollOrigin;       // top row and left column of the scrolling pane
    CellAddress lastVisible;
    CellAddress activeCell;
    CellRange selection;
    int32_t arrayFormulaCount;
    ArrayFormula* arrayFormulas;    // owned
    int32_t filterFlags;            // bit 0 AutoFilter on, bit 1 filtered in place
    CellRange filterRange;
    FilterCriterion* filterCriteria;    // owned, one per column of the filter range
    int32_t objectCount;
    DrawingObject* objects;         // owned, by value
    int32_t selectedObject;         // -1 = none
    int32_t validationCount;
    ValidationEntry* validations;   // owned
    int32_t listArrowObject;        // -1 = none
    POINT promptPosition;           // of the input-message box, as the file keeps it
    RECT promptRect;                // pixels
    int32_t promptRule;
    CellAddress promptCell;
    int32_t mergedCount;
    CellRange* merged;              // owned
    int32_t hyperlinkCount;
    Hyperlink* hyperlinks;          // owned
    PrintSettings print;
    int32_t conditionalFormatCount;
    ConditionalFormat* conditionalFormats;  // owned
    uint16_t password;              // hash of the BIFF PASSWORD record
};

struct Sheet {
    WCHAR name[32];         // at most 31 characters
    uint16_t bofVersion;
    uint16_t zoom;          // percent, 10 to 400
    int32_t kind;           // SheetKind
    int32_t visibility;     // 0 visible, 1 hidden, 2 very hidden
    uint8_t tabColour;      // palette index, 0 = none
    MacroEntry activateMacro;
    MacroEntry deactivateMacro;
    GridBody grid;          // worksheet, macro sheet or module
    ChartRecord chart;      // chart sheet
};

struct DependentsIndex;
struct CleanRanges;
struct LookupIndexes;
struct NumberFormatIndex;

// A block of one of recalculation's explicit stacks, kept between walks.
struct SpareStack {
    void* items;    // owned; NULL = none
    size_t bytes;
};
enum SpareStackKind {
    SPARE_EVALUATION_FRAMES = 0,
    SPARE_MARK_FRAMES = 1,
    SPARE_MARK_CANDIDATES = 2,
    SPARE_STACK_KINDS = 3,
};

struct Workbook {
    WCHAR* path;                // owned: the file's full path or the default name
    int32_t fileKind;           // 0 text or never saved, 1 Pocket Excel, 2 BIFF compound file
    uint8_t biffVersion;        // 2..4, 7 (BIFF5/7 and Pocket Excel), 8
    uint16_t bofVersion, bofBuild, bofYear;
    uint32_t fileHistory;
    uint32_t lowestVersion;
    uint16_t fileCodePage;
    uint16_t conversionCodePage;    // every narrow-text conversion for this workbook
    uint16_t country[2];
    uint16_t userNameLength;
    uint8_t userName[114];
    int32_t modified;
    int32_t openedFromFile;     // 1 when read from a file of any type (text too): its macros,
                                // CALL and custom functions run only with the user's consent
    int32_t macrosEnabled;      // 1 once the user let the macros of a workbook read from a file run
    int32_t circularMet;        // set when an evaluation meets a cycle; cleared only by RecalculateWorkbook
    DependentsIndex* dependents;    // owned; NULL = built afresh from the precedent lists when next needed
    SpareStack spareStacks[SPARE_STACK_KINDS];  // stack blocks of 256 KB or more kept for the next walk
    CleanRanges* cleanRanges;   // owned; ranges of more than one cell known to hold no dirty cell; NULL = none
    LookupIndexes* lookupIndexes;   // owned; the exact-match indexes of lookup lines; NULL = none
    COLORREF palette[64];
    int32_t nameCount;
    DefinedName* names;         // owned
    int32_t addinCount;
    WCHAR** addins;             // owned array of owned names
    int32_t formatCount;
    NumberFormat* formats;      // owned
    NumberFormatIndex* formatIndex;  // owned; hashes of formats by id and code; NULL = none (a cache)
    int32_t xfCount;
    XfRecord* xfs;              // owned
    int32_t styleCount;
    StyleEntry* styles;         // owned
    int32_t fontCount;
    FontRecord* fonts;          // owned
    int32_t sheetCount;
    Sheet** sheets;             // owned array of owned sheets
    int32_t sheetNumbering;     // counts the times sheets were numbered anew (formula programs hold indexes)
    int32_t activeSheet;
    int16_t firstVisibleTab;
    int32_t dates1904;
    HFONT tabFont;
    SheetRange gotoReturn;
    int32_t vScrollShown, hScrollShown, tabsShown;
    MacroEntry activateMacro;
    MacroEntry deactivateMacro;
};

// The process-wide list of open workbooks.
struct OpenWorkbookList {
    Workbook* books;        // owned array, by value
    int32_t count;
    int32_t current;        // index of the current workbook
    int32_t lastDefaultName;    // number of the last "Book%d" handed out; never decreases
};

extern OpenWorkbookList OpenWorkbooks;

// A message the main window kept back while the open workbooks were held.
struct KeptMessage {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};
enum { KEPT_MESSAGE_CAPACITY = 16 };
// The hold on the open workbooks while a load, a save or a workbook's close
// runs: their boxes and dialogs run modal loops, and a message dispatched
// there that frees or switches workbooks would pull the workbook from under
// the operation.
struct WorkbookHoldRecord {
    int32_t depth;          // operations running, nested; 0 = none
    int32_t keptCount;      // entries of kept in use
    int32_t closeKept;      // 1 when a WM_CLOSE was kept (it is kept once, after the others)
    KeptMessage kept[KEPT_MESSAGE_CAPACITY];   // posted to the main window again at the release, in order
};
extern WorkbookHoldRecord WorkbookHold;

enum { MAX_SHEETS = 32767 };

enum SheetUndoFlag { SHEET_NO_UNDO = 0, SHEET_PUSH_UNDO = 1 };
enum SheetChangeKind { SHEET_DELETED = 0, SHEET_INSERTED = 1 };

