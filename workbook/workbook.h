// The shared records of the workbook model (workbooks, sheets, cells, values,
// formats, objects) and the operations that the other subsystems call.
// All model text is UTF-16 (WCHAR), NUL-terminated; NULL means "no text".
#pragma once

#include <windows.h>
#include <stdint.h>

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

struct EvalContext {
    int32_t sheet;      // sheet of the evaluating cell
    uint16_t row;
    uint8_t column;
    int32_t arrayFlag;  // nonzero while an array formula or a Q argument is evaluated
};

// Frees what a value owns (texts, area lists, arrays); the kind is kept.
void FreeCellValue(CellValue* value);
// A one-area list becomes an area; a longer list becomes #VALUE!. The list is freed.
void CollapseAreaList(CellValue* value);

// ---------------------------------------------------------------------------
// Sorted containers, cells, columns and rows
// ---------------------------------------------------------------------------

// Pointers to individually allocated records, sorted by key without duplicates.
struct SortedVector {
    int32_t count;
    int32_t capacity;   // slots allocated
    void** items;       // owned array of owned records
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
};

struct ColumnInfo {
    uint8_t column;
    uint32_t flags;     // bit 0 default width, bit 1 hidden
    uint16_t width;     // in 1/256 of the width of "0", used when bit 0 is clear
    uint16_t xf;        // default XF of the column's empty cells
};

struct RowInfo {
    uint16_t row;
    uint32_t flags;     // bit 0 default height, bit 1 hidden, bit 2 set by hand
    uint16_t height;    // twips, used when bit 0 is clear
};

// ---------------------------------------------------------------------------
// Fonts, cell formats, number formats, styles
// ---------------------------------------------------------------------------

struct FontRecord {
    uint16_t height;        // twips
    uint16_t style;         // bit 1 italic, bit 3 struck out
    uint16_t colour;        // palette index; 0x7FFF = automatic
    uint16_t weight;        // 400 normal, 700 bold
    uint8_t underline;      // BIFF underline code
    uint8_t pitchAndFamily;
    uint8_t charSet;
    uint8_t reserved;
    WCHAR face[32];
    HFONT screenFont;       // cached for cachedZoom; NULL = none
    int16_t cachedZoom;     // 0 = none
    HFONT printerFont;      // cached at printer resolution; NULL = none
};

struct XfRecord {
    uint16_t font;
    uint16_t numberFormat;
    uint32_t flags;         // bit 0 locked, 1 formula hidden, 2 style XF, 3 kept BIFF bit, 4 wrap
    uint8_t horizontalAlign;
    uint8_t verticalAlign;
    uint8_t fillPattern;
    uint8_t patternColour;
    uint8_t backgroundColour;
    uint8_t topStyle, topColour;
    uint8_t leftStyle, leftColour;
    uint8_t bottomStyle, bottomColour;
    uint8_t rightStyle, rightColour;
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
};

struct ValidationRule {
    int32_t type;
    int32_t errorStyle;
    int32_t literalList;
    int32_t ignoreBlank;
    int32_t noDropDown;
    int32_t showInput;
    int32_t showError;
    int32_t op;
    WCHAR* inputTitle;
    WCHAR* errorTitle;
    WCHAR* inputText;
    WCHAR* errorText;
    WCHAR* formula1;
    WCHAR* formula2;
};

struct ValidationEntry {
    ValidationRule rule;
    int32_t rangeCount;
    CellRange* ranges;      // owned
};

struct FontOverride {
    int32_t set;
    int32_t value;
};

struct BorderOverride {
    int32_t set;
    uint8_t style;
    uint8_t colour;
};

struct FormatCondition {
    int32_t type;           // 1 cell value, 2 formula
    int32_t op;             // ConditionOperator 1..8
    WCHAR* formula1;        // owned, relative to A1; may be NULL
    WCHAR* formula2;
    int32_t fontFlag;
    FontOverride strikeOut, italic, bold, underline, colour;
    int32_t borderFlag;
    BorderOverride borders[4];
    int32_t patternFlag;
    FontOverride pattern, foreground, background;
};

struct ConditionalFormat {
    int32_t needsRecalc;
    int32_t rangeCount;
    CellRange* ranges;              // owned
    int32_t conditionCount;         // 1 to 3
    FormatCondition* conditions;    // owned
};

struct FilterCondition {
    uint8_t type;           // 0 = not in use
    uint8_t op;
    WCHAR* text;            // owned
};

struct FilterCriterion {
    int32_t top10;          // nonzero: Top 10 filtering on for the column
    FilterCondition conditions[2];
    int32_t joinWithOr;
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
// Charts
// ---------------------------------------------------------------------------

struct ChartAxis {
    uint32_t flags;
    double minimum;
    double maximum;
    double majorUnit;
    uint16_t labelFont;
    WCHAR* title;           // owned
    uint16_t titleFont;
};

struct ChartFontMap {
    uint16_t scaleBasis;
    uint16_t font;
};

struct ChartSeries {
    WCHAR* name;            // owned; NULL shows "Series%d"
    WCHAR* categories;      // owned formula text
    WCHAR* values;          // owned formula text
    uint16_t lineColour;
    uint16_t fillColour;
    uint16_t linePattern;
    uint16_t markerType;
    int32_t markerBorderColour;     // -1 = no border
    int32_t markerFillColour;       // -1 = no fill
    uint16_t labelFlags;
    uint16_t labelFont;
    uint16_t parentSeries;
    uint8_t trendType;
    uint8_t trendOrder;
    double trendIntercept;
    double trendForecast;
    double trendBackcast;
    uint8_t trendShowEquation;
    uint8_t trendShowRSquared;
    int32_t trendInterceptSet;
};

struct ChartRecord {
    int32_t type;           // ChartType
    WCHAR* title;           // owned
    uint16_t titleFont;
    int32_t seriesCount;
    ChartSeries* series;    // owned
    ChartAxis categoryAxis;
    ChartAxis valueAxis;
    int32_t fontMapCount;
    ChartFontMap* fontMap;  // owned
    int32_t legendShown;
    int32_t legendPosition;
    uint16_t legendFont;
    uint16_t defaultTextFonts[2];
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

// OfficeArt property numbers (the low 12 bits of an ObjectProperty id) that the
// model and the shape renderers read.
enum ObjectPropertyNumber : uint32_t {
    OP_ROTATION = 4,            // 16.16 fixed degrees
    OP_TEXT_ID = 128,
    OP_TEXT_FLAGS = 191,
    OP_VERTICES = 325,          // owned block: u16 count, u16 allocated, u16 element size, elements
    OP_SEGMENT_INFO = 326,      // owned block, same layout
    OP_ADJUST_FIRST = 327,      // adjust values 327 to 336, in 21600ths of the width or height
    OP_ADJUST_LAST = 336,
    OP_GEOMETRY_158 = 344,
    OP_FILL_COLOUR = 385,       // low byte: colour index
    OP_FILL_BACK_COLOUR = 387,
    OP_FILL_FLAGS = 447,
    OP_LINE_COLOUR = 448,       // low byte: colour index
    OP_LINE_START_ARROWHEAD = 464,
    OP_LINE_END_ARROWHEAD = 465,
    OP_LINE_FLAGS = 511,
    OP_SHADOW_COLOUR = 513,
    OP_SHADOW_FLAGS = 575,
    OP_GROUP_FLAGS = 959,
};

// Shape types the model names (the OfficeArt preset numbering 0 to 202).
enum ShapeType : uint16_t {
    ST_FREEFORM = 0, ST_RECTANGLE = 1, ST_ELLIPSE = 3, ST_LINE = 20,
    ST_STRAIGHT_CONNECTOR = 32, ST_BENT_CONNECTOR3 = 34, ST_CURVED_CONNECTOR3 = 38,
    ST_TEXT_BOX = 202,
};

// Property list: 1 and the value of the first entry whose low 12 bits equal
// the number; 0 and value 0 when there is none.
int GetShapeProperty(const DrawingObject* object, uint32_t number, uint32_t* value);
// Replaces the value of the entry with the same number (its stored id kept; a
// replaced vertex or segment block is freed) or inserts (id, value) in order;
// 1, or 0 after the out-of-memory box with the list unchanged.
int SetObjectProperty(DrawingObject* object, uint32_t id, uint32_t value);
// Clamps the element count of a vertex or segment block read from a file so
// that 6 header bytes plus count x element size fit in `length` bytes; 1 when
// the block is usable (element size 4, or 0xFFF0 standing for 4), else 0.
int ClampObjectArrayBlock(uint8_t* block, uint32_t length);
// Line and fill: shown-flags and colour indexes (64 and 65 when absent).
int IsObjectLineOn(const DrawingObject* object);
int GetObjectLineColor(const DrawingObject* object);
int IsObjectFillOn(const DrawingObject* object);
int GetObjectFillColor(const DrawingObject* object);
// The angle of the point (x, y) in radians, in (-pi, pi]; (0, 0) gives -pi/2.
double ComputeAtan2(double y, double x);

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
    int32_t circularMet;        // set by evaluation, cleared by each paint
    COLORREF palette[64];
    int32_t nameCount;
    DefinedName* names;         // owned
    int32_t addinCount;
    WCHAR** addins;             // owned array of owned names
    int32_t formatCount;
    NumberFormat* formats;      // owned
    int32_t xfCount;
    XfRecord* xfs;              // owned
    int32_t styleCount;
    StyleEntry* styles;         // owned
    int32_t fontCount;
    FontRecord* fonts;          // owned
    int32_t sheetCount;
    Sheet** sheets;             // owned array of owned sheets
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

// The current workbook, or NULL when none is open.
Workbook* CurrentWorkbook();
// The active sheet of the current workbook, or NULL.
Sheet* ActiveSheet();

enum { MAX_SHEETS = 32767 };

enum SheetUndoFlag { SHEET_NO_UNDO = 0, SHEET_PUSH_UNDO = 1 };
enum SheetChangeKind { SHEET_DELETED = 0, SHEET_INSERTED = 1 };

// Appends a workbook with the defaults and makes it current; 1, or 0 after
// the out-of-memory box with the previous workbook current again.
int CreateWorkbook(const WCHAR* path);
// Releases everything the current workbook owns, its undo records and any
// clipboard block taken from it; the record stays in OpenWorkbooks.
void FreeWorkbook();
// Replaces the current workbook's tab font.
void CreateTabFont();
// Inserts a sheet at the position and makes it active; 1, or 0 after the
// message (out of memory or sheet limit) with the workbook unchanged.
int InsertSheet(int position, const WCHAR* name, int kind, SheetUndoFlag undo);
// Resets the active sheet of the current workbook for the kind.
void InitSheet(int kind, int visibility);
// Index of the first sheet with the name (A-Z folded), or -1.
int FindSheetByName(const WCHAR* name);
// Repairs the precedents of formula cells after a sheet was inserted or deleted at the index.
void FixFormulasForSheetChange(SheetChangeKind change, const WCHAR* name, int index);
// 1 when the pattern occurs in the text, A-Z folded; else 0.
int ContainsTextNoCase(const WCHAR* text, const WCHAR* pattern);
// Releases one sheet of the current workbook; its slot becomes NULL.
void FreeSheet(int index);

// Release routines of the ownership tree; each tolerates NULL and empty parts.
void FreeAutoFilter(Sheet* sheet);
void FreeSheetObjects(Sheet* sheet);
void FreeObjectParts(DrawingObject* object);
void FreeSheetObject(Sheet* sheet, int index);
void DeleteDrawingObject(Sheet* sheet, int index);
void FreeCells(SortedVector* cells);
void FreeCell(Cell* cell);
void FreeColumnInfos(SortedVector* columns);
void FreeRowInfos(SortedVector* rows);
void FreeArrayFormulas(GridBody* grid);
void FreeValidationRules(GridBody* grid);
void FreeValidationRule(ValidationRule* rule);
void FreeMergedRanges(GridBody* grid);
void FreeHyperlinks(GridBody* grid);
void FreeConditionalFormats(GridBody* grid);
void FreeConditionalFormat(ConditionalFormat* format);
void FreePrintSettings(PrintSettings* print);
void FreeChartRecord(ChartRecord* chart);
void FreeChartSeries(ChartSeries* series);
void FreeDefinedName(DefinedName* name);
void FreeNumberFormatTable(Workbook* book);
void FreeXfTable(Workbook* book);
void FreeStyleTable(Workbook* book);
void FreeFontTable(Workbook* book);
// Deletes a font, pen or brush handle when it is not NULL, and clears it.
void DeleteGdiObject(HGDIOBJ* handle);

// Resets a chart record to a new chart's defaults (nothing owned).
void InitChartRecord(ChartRecord* chart);

// The default 64-colour palette of a new workbook.
extern const COLORREF DefaultPalette[64];

// ---------------------------------------------------------------------------
// Memory and text helpers
// ---------------------------------------------------------------------------

// Allocates into *slot; 1, or 0 after the out-of-memory box with *slot NULL.
int AllocOrComplain(void* slot, size_t size);
// Resizes the block in *slot (NULL allocates); 1, or 0 after the box with the old block kept.
int ReallocOrComplain(void* slot, size_t size);
// AllocOrComplain, then zero-fills the block.
int AllocZeroed(void* slot, size_t size);
// Frees the block in *slot, if any, and clears the slot.
void FreeAndNull(void* slot);
// Shows the "메모리 부족" box.
void ShowOutOfMemory();
// Copies source into *out (NULL gives NULL); 1, or 0 after the box with *out untouched.
int DupString(WCHAR** out, const WCHAR* source);
// Index of the first ch at or after start, or -1.
int FindCharFrom(const WCHAR* text, WCHAR ch, int start);
// Pointer behind the last backslash of the path (the path itself when none).
const WCHAR* GetFileNamePart(const WCHAR* path);
// Opens a UTF-16 path through the ANSI code page; INVALID_HANDLE_VALUE on failure.
HANDLE CreateFileWide(const WCHAR* path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                      DWORD disposition, DWORD flags, HANDLE templateFile);
// -1, 1 or 0 (NaN compares equal) for two doubles, qsort style.
int CompareDoubles(const void* a, const void* b);
// The decimal text of value in a static buffer that the next call overwrites.
const WCHAR* FormatUnsigned(uint16_t value);

// A list of doubles collected from function arguments; the options are set
// by the caller before the first collection.
struct NumberList {
    int32_t numbersOnly;    // 1: only cell values that are numbers; 0: every cell value coerced
    int32_t stopAtError;    // 1: the first error ends the collection
    int32_t skipSubtotals;  // 1: skip cells whose text holds "SUBTOTAL(" (numbers only)
    int32_t hiddenRows;     // 0 all rows, 1 skip hidden rows, 2 skip them when the sheet is filtered
    double* values;         // owned by the caller
    int32_t count;
    int32_t capacity;
    CellValue error;        // empty, or the error that stopped the collection
};
// Sorts the list ascending in place.
void SortNumberList(NumberList* list);

// Test support: the allocation after `after` more successful ones fails
// (0 = never); and the number of heap blocks held through these helpers.
void SetAllocationFailure(int after);
long CountLiveBlocks();

// ---------------------------------------------------------------------------
// Services of the view and the macro runner that the model calls
// ---------------------------------------------------------------------------

// The main window and the children the model talks to; NULL while absent.
struct MainChildWindowSet {
    HWND main;          // owner of every message box; its default font measures text
    HWND formulaBar;    // the formula-bar edit control
    HWND toolbar;
};
extern MainChildWindowSet MainChildWindows;

enum { CMD_SAVE = 113, CMD_UNDO = 130 };

// Enables or disables a toolbar button when the toolbar exists.
void EnableToolbarCommand(int command, int enable);
// The view's refreshes after model changes (no-ops while the window is absent).
void RefreshFormulaBar();
void LayoutMainWindow();
void ScrollSheetTabsToActive();
void RefreshAfterBookSwitch();
// Runs the activate (0) or deactivate (1) macro of the active sheet or workbook.
void RunActivationMacro(int which);

// The macro call stack: frames are renumbered when sheets come and go.
struct MacroFrame {
    int32_t sheet;      // macro sheet being run
    uint16_t row;
    uint8_t column;
    uint8_t jumpFlag;
};
struct MacroStackRecord {
    uint16_t depth;     // 0 when no macro runs
    MacroFrame* frames; // owned, the last the running one
    int32_t capacity;
};
extern MacroStackRecord MacroStack;

// ---------------------------------------------------------------------------
// Message boxes
// ---------------------------------------------------------------------------

// Shows the string-table text `id` in a box owned by the main window with the
// default caption; returns the button chosen.
int ShowMessage(UINT id, UINT type);
// As ShowMessage, with the text formatted by one %s argument.
int ShowMessageArg(UINT id, UINT type, const WCHAR* arg);
// A replacement for MessageBoxW that tests install to record and answer boxes.
typedef int (*MessageBoxHandler)(const WCHAR* text, const WCHAR* caption, UINT type);
extern MessageBoxHandler MessageBoxHook;
// The text of a string-table entry in a static buffer (empty when absent).
const WCHAR* LoadUiString(UINT id);

// ---------------------------------------------------------------------------
// Undo stack and internal clipboard
// ---------------------------------------------------------------------------

enum { UNDO_LIMIT = 16 };

struct UndoRecord {
    int32_t workbook;       // index of the open workbook the action belongs to
    int32_t type;           // UndoType
    int32_t sheet;
};

struct UndoStackRecord {
    int32_t count;
    UndoRecord records[UNDO_LIMIT];     // the last is the top
};
extern UndoStackRecord UndoStack;

// Releases what an undo record owns.
void FreeUndoRecord(UndoRecord* record);
// Drops the records of workbook `index`; records of later workbooks are renumbered.
void DropUndoRecordsOfWorkbook(int index);
// Records the insertion of a sheet for undo.
void PushSheetInsertUndo(int position, int kind);

struct InternalClipboardRecord {
    int32_t present;        // nonzero while a block is held
    int32_t workbook;       // the open workbook it was taken from
};
extern InternalClipboardRecord InternalClipboard;

// Drops the block when it came from workbook `index`; renumbers a later one.
void DropClipboardBlockOfWorkbook(int index);

// ---------------------------------------------------------------------------
// Hooks that later parts of the engine complete
// ---------------------------------------------------------------------------

// Adds the built-in number formats to a new workbook; 1, or 0 after the box.
int AddBuiltinNumberFormats(Workbook* book);
// The rounded default font height in twips from the screen font's metrics.
int ComputeDefaultFontHeight(int charHeight, int internalLeading, int pixelsPerInchY);

// ---------------------------------------------------------------------------
// Regional settings
// ---------------------------------------------------------------------------

// The regional values read once at start-up and the codes derived from them.
// Capacities are in UTF-16 units, terminator included.
struct LocaleSettingsRecord {
    WCHAR dateOrder[2];         // "0" m-d-y, "1" d-m-y, else y-m-d
    WCHAR dateSeparator[2];
    WCHAR timeSeparator[2];
    WCHAR decimalSeparator[2];
    WCHAR thousandsSeparator[2];    // also the column separator of array constants
    WCHAR currencySymbol[4];
    WCHAR currencyDigits[2];
    WCHAR listSeparator[2];     // argument and union separator; CSV field separator
    WCHAR dayNames[7][16];      // [0] is Monday
    WCHAR abbrevDayNames[7][8];
    WCHAR monthNames[12][16];
    WCHAR abbrevMonthNames[12][8];
    WCHAR am[4];                // "AM" when the system's does not fit
    WCHAR pm[4];
    WCHAR shortDatePicture[16];
    WCHAR leadingZeroHours[2];
    WCHAR negativeCurrencyMode[4];
    // Derived values.
    WCHAR ampmUpper[16], ampmLower[16];     // "AM/PM" folded
    WCHAR apUpper[4], apLower[4];           // "A/P" folded
    WCHAR amUpper[4], amLower[4], pmUpper[4], pmLower[4];
    WCHAR amLetterUpper[2], amLetterLower[2], pmLetterUpper[2], pmLetterLower[2];
    WCHAR dateEntryPattern[32];
    WCHAR timeEntryPattern[32];
    WCHAR dateTimeEntryPattern[64];
    WCHAR shortDateCode[64];
    WCHAR timeCode[16];
    WCHAR dateTimeCode[96];
    WCHAR currencyCodes[4][64];     // plain, [Red], decimals, decimals and [Red]
    WCHAR accountingCodes[4][96];   // no symbol, symbol, decimals no symbol, decimals symbol
};
extern LocaleSettingsRecord LocaleSettings;

// ---------------------------------------------------------------------------
// The function catalogue
// ---------------------------------------------------------------------------

// Every catalogue routine: 30 converted argument slots owned by the caller (NULL
// for an entry without letters), the result it must fill completely, the context.
typedef void (*FunctionRoutine)(CellValue* args, CellValue* result, EvalContext* context);

struct FunctionEntry {
    const WCHAR* name;          // upper case; rows sorted by UTF-16 code units
    const char* letters;        // one ArgumentType letter per argument
    FunctionRoutine routine;
    uint32_t flags;             // main: BIFF index (bit 15 command), category <<16, format <<24; add-in: category
    const WCHAR* description;   // argument list shown after "NAME("; NULL for none
};

struct ConstantEntry {
    const WCHAR* literal;
    FunctionRoutine routine;
    int16_t code;               // BIFF index of TRUE/FALSE, or the negated BIFF error code
};

enum { MAIN_CATALOGUE_SIZE = 334, ADDIN_CATALOGUE_SIZE = 93, CONSTANT_TABLE_SIZE = 9 };
extern const FunctionEntry FunctionCatalogue[MAIN_CATALOGUE_SIZE];
extern const FunctionEntry AddInCatalogue[ADDIN_CATALOGUE_SIZE];
extern const ConstantEntry ConstantTable[CONSTANT_TABLE_SIZE];

// Parts of a catalogue row's flags.
inline int FunctionBiffIndex(const FunctionEntry* e) { return (int)(e->flags & 0xFFFF); }
inline int FunctionCategoryOf(const FunctionEntry* e) { return (int)(int8_t)((e->flags >> 16) & 0xFF); }
inline int FunctionResultFormat(const FunctionEntry* e) { return (int)(int8_t)((e->flags >> 24) & 0xFF); }

// ---------------------------------------------------------------------------
// Engine interfaces shared across the subsystems. Each is implemented in the
// workbook/ file of its topic (cells, value text, coercion, recalculation,
// function calls) and called from everywhere else.
// ---------------------------------------------------------------------------

// Cells: binary search by row then column; 1 and the index, or 0 and the insertion point.
int FindCell(const SortedVector* cells, int row, int column, int* index);
// Stores entered text (ownership passes) and format, rescans and computes the cell;
// 1, or 0 after the out-of-memory box.
enum CellDependentsFlag { CELL_KEEP_DEPENDENTS = 0, CELL_MARK_DEPENDENTS = 1 };
enum CellAutofitFlag { CELL_NO_AUTOFIT = 0, CELL_AUTOFIT = 1 };
int SetCellText(int sheet, int row, int column, WCHAR* text, uint16_t xf, CellDependentsFlag dependents,
                CellAutofitFlag autofit);

// Value text and date serials. Text results live in static buffers that the
// next call of the same routine overwrites.
int32_t DateToSerial(int year, int month, int day);
void SerialToDate(int32_t serial, int* year, int* month, int* day);
double TimeToFraction(double hours, double minutes, double seconds, double milliseconds);
void FractionToTime(double value, int* hours, int* minutes, int* seconds);
const WCHAR* DateToText(double serial);
const WCHAR* TimeToText(double value);
const WCHAR* NumberToText(double value, int digits);
const WCHAR* FormatColumnLetters(int column);
const WCHAR* FormatRowNumber(int row);
// Writes [$]column[$]row into out and returns out.
WCHAR* FormatCellAddress(int row, int column, int rowAbsolute, int columnAbsolute, WCHAR* out);
double RoundHalfAway(double value);

// Coercion between value kinds (in place unless a destination is given).
void CoerceValue(const CellValue* source, CellValue* destination, int kind, EvalContext* context);
void DereferenceArea(CellValue* value, EvalContext* context);
void PickArrayElement(CellValue* value, EvalContext* context);
void CoerceToError(CellValue* value);
void CoerceToNumber(CellValue* value);
void CoerceToText(CellValue* value);
void CoerceToBoolean(CellValue* value);

// Recalculation: reading cells computes dirty ones first.
int ScanFormulaPrecedents(int sheet, Cell* cell);
void EvaluateCell(int sheet, Cell* cell);
Cell* FindCellAt(const SheetRange* address);
// The value at the address (a deep copy the caller frees); empty when there is no cell.
void GetCellValueAt(const SheetRange* address, CellValue* out);
void GetCellValue(int sheet, Cell* cell, CellValue* out);
enum MarkSelfFlag { DEPENDENTS_ONLY = 0, MARK_SELF = 1 };
void InvalidateDependents(int sheet, Cell* cell, MarkSelfFlag self);

// Function calls: numbers of one argument into a list (see NumberList).
void CollectNumbers(const CellValue* value, int sheet, NumberList* list);
void AppendNumbers(const CellValue* value, int sheet, NumberList* list);

// Shared numeric cores of the function library.
double ComputeFactorial(int n);
double ComputeBinomialCoefficient(int n, int k);
