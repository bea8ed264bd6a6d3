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
// Writes into *out a copy of the value that owns its own texts, areas and
// elements; #N/A after the out-of-memory box when a part cannot be copied.
void CopyCellValue(const CellValue* source, CellValue* out);
// Sets the value to the error (after freeing what it owned).
void SetErrorValue(CellValue* value, ErrorCode code);

// The texts of the error codes 0 to 6 followed by "FALSE" and "TRUE".
enum { VALUE_TEXT_FALSE = 7, VALUE_TEXT_TRUE = 8, VALUE_TEXT_COUNT = 9 };
extern const WCHAR* const ValueTexts[VALUE_TEXT_COUNT];
// The text of an ErrorCode ("#N/A" for a code outside 0 to 6).
const WCHAR* ErrorCodeText(int code);
// The ErrorCode whose text equals text[0..length), A-Z folded; -1 when none.
int FindErrorName(const WCHAR* text, int length);
// 1 for "TRUE", 0 for "FALSE" (A-Z folded, exactly length characters); -1 otherwise.
int FindLogicalName(const WCHAR* text, int length);
// 1 when the length characters of a and b are equal with A-Z folded; else 0.
int EqualTextNoCase(const WCHAR* a, const WCHAR* b, int length);
// The character with a-z folded to upper case (every other character unchanged).
inline WCHAR FoldToUpper(WCHAR c) { return (c >= L'a' && c <= L'z') ? (WCHAR)(c - 32) : c; }
// The character with A-Z folded to lower case.
inline WCHAR FoldToLower(WCHAR c) { return (c >= L'A' && c <= L'Z') ? (WCHAR)(c + 32) : c; }

// ---------------------------------------------------------------------------
// Sorted containers, cells, columns and rows
// ---------------------------------------------------------------------------

// Pointers to individually allocated records, sorted by key without duplicates.
struct FormulaProgram;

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

// Whether a cell keeps a compiled form of its formula beside the text.
enum FormulaProgramState : uint8_t {
    PROGRAM_UNTRIED = 0,    // not compiled since the text last changed
    PROGRAM_KEPT = 1,       // Cell::program holds it
    PROGRAM_REFUSED = 2,    // the formula is evaluated from its text only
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

// The grid body of sheet `sheet` of the current workbook; NULL for a chart
// sheet, a bad index or no workbook.
GridBody* SheetGrid(int sheet);
// Binary search of a sorted vector for `key` (keyOf gives a record's key); 1 and
// the index, or 0 and the insertion index.
typedef uint32_t (*SortedVectorKey)(const void* record);
int SearchSortedVector(const SortedVector* vector, uint32_t key, SortedVectorKey keyOf, int* index);
// Puts an allocated record at index, growing a full vector by `step` slots (by
// its capacity once that is larger); 1, or 0 after the out-of-memory box with
// the vector unchanged and the record still the caller's.
int InsertSortedVectorItem(SortedVector* vector, int index, void* record, int step);

// The effective format of a position: the cell's own, else its column's, else 15.
uint16_t GetCellXfIndex(int sheet, int row, int column);
// A new string (the caller frees it) with the text the grid shows for the cell; NULL when none.
WCHAR* GetCellDisplayText(int sheet, Cell* cell);
// The same, measured on the caller's device context, for callers that build many.
WCHAR* GetCellDisplayTextOn(HDC dc, int sheet, Cell* cell);
// Creates or overwrites the row's record; 1, or 0 after the out-of-memory box with the vector unchanged.
int PutRowInfo(SortedVector* rows, int row, uint32_t flags, uint16_t height);
enum RowUndoFlag { ROWS_NO_UNDO = 0, ROWS_PUSH_UNDO = 1 };
// Fits the heights of the range's rows (255 to 8,180 twips) to their cells' lines;
// 1, or 0 after the out-of-memory box (rows before the failing one are fitted).
int AutofitRowHeights(const SheetRange* range, RowUndoFlag undo);
// Index of the first merged range of the body that holds the cell, or -1.
int FindMergedRange(const GridBody* grid, int row, int column);
// Writes the overlap of a and b into out (an inverted range when they are apart);
// 1 when it is not empty, else 0.
int IntersectRanges(const CellRange* a, const CellRange* b, CellRange* out);
// Removes and frees every hyperlink of the range's sheet whose cell lies in the range.
void RemoveHyperlinksInRange(const SheetRange* range);
// 1 when the cell lies in one of the active sheet's array-formula ranges.
int IsInArrayFormula(int row, int column);
// The input text of the cell at the range's first corner, or a shared empty
// text (never NULL, never freed by the caller).
const WCHAR* GetCellTextOrEmpty(const SheetRange* address);
// The largest column used by the sheet's cells, column records and merged ranges; 0 when none.
int LastUsedColumn(int sheet);
// The largest row and, separately, the largest column of cells with input text; 0 and 0 when none.
void FindUsedRange(const SortedVector* cells, CellAddress* out);
// Merges touching ranges (same columns and adjacent rows, or same rows and
// adjacent columns) until none touch; *count shrinks, later ranges move down.
void MergeAdjacentRanges(int32_t* count, CellRange* ranges);

// Sheet geometry. Column widths in 1/256 of the character width, row heights in
// twips; pixels at the active sheet's zoom, measured from the sheet's top-left.
enum { STANDARD_COLUMN_WIDTH = 2048, STANDARD_ROW_HEIGHT = 255 };
// 1 and the record's index, or 0 and the insertion index.
int SearchColumnInfo(const SortedVector* columns, int column, int* index);
int SearchRowInfo(const SortedVector* rows, int row, int* index);
// The record's values, or flags 1 (default), width 0 and XF 15 without a record.
void GetColumnInfo(const SortedVector* columns, int column, ColumnInfo* out);
// The record's values, or flags 1 (default) and height 0 without a record.
void GetRowInfo(const SortedVector* rows, int row, RowInfo* out);
// Width in 1/256 of the character width (0 when hidden).
int GetColumnWidth(int sheet, int column);
// Height in twips (0 when hidden).
int GetRowHeight(int sheet, int row);
// Pixel x of the point `fraction`/1024 into the column.
int GetColumnX(int sheet, int column, int fraction);
// Pixel y of the point `fraction`/256 into the row.
int GetRowY(int sheet, int row, int fraction);
// The pixel rectangle from the first cell's top-left to the last cell's bottom-right.
void GetRangePixelRect(int sheet, const CellRange* range, RECT* out);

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
    HFONT printerFont;      // cached at printer resolution; NULL = none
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

// Style arguments of FindOrAddFont, combined with |.
enum FontStyleFlag : uint32_t {
    FONT_PLAIN = 0,
    FONT_BOLD = 0x01,
    FONT_ITALIC = 0x02,
    FONT_UNDERLINE = 0x04,
    FONT_STRIKE_OUT = 0x08,
};
enum { AUTOMATIC_FONT_COLOUR = 0x7FFF };

// Index of the current workbook's first font equal to the one described,
// appended when there is none; 0 (font 0 stands in) after the out-of-memory box.
int FindOrAddFont(const WCHAR* face, uint32_t styleFlags, int height, int colour);
// The font of new objects, controls, comments and prompts (Tahoma 8 pt, automatic colour).
int GetObjectFontIndex();
// 1 when every field but the cached handles is equal (faces A-Z folded).
int AreFontsEqual(const FontRecord* a, const FontRecord* b);
// Enumerates the system fonts of the face (converted through the current
// workbook's code page) with the callback; returns the callback's last answer.
int EnumFontsWide(HDC dc, const WCHAR* face, FONTENUMPROCA callback, LPARAM data);
// Copies the first font's LOGFONTA into *(LOGFONTA*)data and stops the enumeration.
int CALLBACK EnumFontsProc(const LOGFONTA* font, const TEXTMETRICA* metrics, DWORD type, LPARAM data);
// The font's handle at the active sheet's zoom, made on first use and kept in the
// font record; an index outside the table gives font 0's; NULL without a workbook.
HFONT GetFontHandle(int index);
// 1 and the index of an equal XF (appended when none); 0 after the
// out-of-memory box with the table and *index unchanged.
int FindOrAddXf(const XfRecord* record, uint16_t* index);
// GetFontHandle of the XF's font (font 0 for an XF outside the table).
HFONT GetXfFontHandle(int xf);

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

// Chart types; surface and bubble charts get titles but no legend and no plot.
enum ChartType : int32_t {
    CHART_COLUMN = 0, CHART_BAR = 1, CHART_LINE = 2, CHART_PIE = 3, CHART_SCATTER = 4,
    CHART_AREA = 5, CHART_DOUGHNUT = 6, CHART_RADAR = 7, CHART_SURFACE = 8, CHART_BUBBLE = 9,
};

enum ChartAxisFlag : uint32_t {
    AXIS_LINE = 0x01,
    AXIS_GRIDLINES = 0x02,
    AXIS_TICK_MARKS = 0x04,
    AXIS_TICK_LABELS = 0x08,
    AXIS_LOGARITHMIC = 0x10,
    AXIS_FIXED_MINIMUM = 0x20,
    AXIS_FIXED_MAXIMUM = 0x40,
    AXIS_FIXED_UNIT = 0x80,
};

// Colour indexes from 64 up are automatic; charts store this one.
enum { CHART_AUTOMATIC_COLOUR = 77 };

struct ChartAxis {
    uint32_t flags;         // ChartAxisFlag bits
    double minimum;         // the user's value under a fixed bit, else the last automatic one
    double maximum;
    double majorUnit;       // 0 on a logarithmic axis
    uint16_t labelFont;     // workbook font index of the tick labels
    WCHAR* title;           // owned
    uint16_t titleFont;
};

struct ChartFontMap {
    uint16_t scaleBasis;    // the file's font-basis flag, written back unchanged
    uint16_t font;          // workbook font index
};

struct ChartSeries {
    WCHAR* name;            // owned; NULL shows "Series%d"
    WCHAR* categories;      // owned formula text
    WCHAR* values;          // owned formula text
    uint16_t categoryCount; // as read from a file
    uint16_t valueCount;    // as read from a file
    uint16_t dataSource;    // bit 0 categories are constants, bit 1 values are constants
    uint16_t newSeries;     // the file's new-series flag, kept
    uint16_t lineColour;
    uint16_t fillColour;
    uint16_t linePattern;   // 0 solid, 1-4 and 6-8 dashed and dotted, 5 none
    uint16_t markerType;    // 0 none, 1-9
    int32_t markerBorderColour;     // -1 = no border
    int32_t markerFillColour;       // -1 = no fill
    uint16_t labelFlags;    // 0x01 value, 0x02 percentage, 0x04 label and percentage, 0x10 category, 0x20 bubble
    uint16_t labelFont;
    uint16_t parentSeries;  // 0 ordinary; else the 1-based series a trend line or error bars belong to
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
    int32_t legendPosition; // 0 bottom, 1 corner (top right), 2 top, 3 right, 4 left
    uint16_t legendFont;
    uint16_t defaultTextFonts[4];   // by the file's default-text id; kept for the writer, not drawn
};

// A deep copy of source into copy (texts, series, font map); 1, or 0 after the
// out-of-memory box with copy left empty (nothing owned).
int CopyChartRecord(ChartRecord* copy, const ChartRecord* source);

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

// Object rectangles and anchors. Pixels are those of the sheet geometry.
enum ObjectRectFlag { OBJECT_KEEP_RECT = 0, OBJECT_COMPUTE_RECT = 1 };
// Appends a copy of the record to the sheet's objects (the copy takes over its
// texts and blocks) and computes its rectangle when asked; the new index, or -1
// after the out-of-memory box with nothing appended and the record still the caller's.
int AppendDrawingObject(int sheet, const DrawingObject* object, ObjectRectFlag rect);
// Sets the object's pixel rectangle from its anchors (right and bottom exclusive).
void ComputeObjectRect(int sheet, int index);
// Re-derives each object's rectangle, or for placement 3 its anchors, after a
// change of sizes or zoom; returns the object count.
int UpdateObjectRects(int sheet);
// ComputeObjectRect for every object of the active sheet; returns the count.
int RecomputeActiveSheetObjectRects();
// Moves the anchor's column and x offset (or row and y offset) by a signed
// pixel distance across the column widths (row heights); clamped to the sheet.
void MoveAnchorByColumns(int sheet, ObjectAnchor* anchor, int distance);
void MoveAnchorByRows(int sheet, ObjectAnchor* anchor, int distance);
// Completes a record whose text, author and comment cell are set as a comment
// beside its cell and appends it; the new index, or -1 after the out-of-memory
// box with the record still the caller's.
int CreateCommentObject(int sheet, DrawingObject* object);
// Anchors a comment w x h pixels large at the top-left of the cell right of its own.
void PlaceCommentObject(int sheet, DrawingObject* object, int width, int height);
// The active cell, or the first cell of the merged range that holds it.
void GetActiveCellOrMergeStart(const GridBody* grid, CellAddress* out);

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

struct DependentsIndex;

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
    int32_t circularMet;        // set by evaluation, cleared by each paint
    DependentsIndex* dependents;    // owned; NULL = built afresh from the precedent lists when next needed
    SpareStack spareStacks[SPARE_STACK_KINDS];  // stack blocks of 256 KB or more kept for the next walk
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
    HWND rebar;         // holds the toolbar and formula-bar bands; the sheet area starts below it
};
extern MainChildWindowSet MainChildWindows;

enum { CMD_SAVE = 113, CMD_UNDO = 130 };

// Zoom-dependent metrics of the view, for the zoom they were computed at. The
// model reads them; the view (or UpdateGridMetrics, before a window exists) sets them.
struct GridMetricsRecord {
    int32_t charWidth;          // pixels of "0" in the main window's default font x zoom / 100, rounded
    int32_t lineHeight;         // that font's character height x zoom / 100, rounded, plus 1
    int32_t pixelsPerInchX;     // the screen's x zoom / 100, rounded
    int32_t pixelsPerInchY;
    int32_t zoom;               // percent the values above belong to; 0 = not computed yet
    int32_t cellAreaLeft;       // pixel edges of the main window's cell area; 0 without a window
    int32_t cellAreaTop;
    int32_t cellAreaRight;
    int32_t cellAreaBottom;
    RECT cellArea;              // the same edges as one rectangle
    int32_t gridAreaBottom;     // pixel bottom of the grid area, kept by LayoutMainWindow
    int32_t clientAreaBottom;   // pixel bottom of the client area above the status bar
};
extern GridMetricsRecord GridMetrics;
// Recomputes the zoom-dependent metrics for the active sheet's zoom (100 without
// one) when they were made for another zoom; measures the main window's default
// font, or the screen's while there is no window.
void UpdateGridMetrics();

// The pens, brushes and bitmaps the view makes once at start-up and deletes at
// exit; the drawing code selects them and never deletes them.
struct SharedDrawingToolSet {
    HPEN lightGreyPen;  // solid, width 1, RGB(192, 192, 192): chart gridlines
    HPEN greyPen;       // RGB(128, 128, 128): pressed button faces
    HPEN redPen;
    HPEN bluePen;       // filter arrows whose column has a criterion
    HBRUSH blueBrush;
    HBITMAP glyphBitmap;    // bitmap 21: 13 x 13 cells at y = 0 check box off, 13 on, 26 mixed,
                            // 39 option mask, 52 option off, 65 option on
    HBITMAP trackBitmap;    // bitmap 22, the pattern of scroll-bar tracks
    HBRUSH trackBrush;      // pattern brush of trackBitmap
    HFONT uiFont;           // Helvetica, normal weight: the comment window's text
};
extern SharedDrawingToolSet SharedDrawingTools;
// Makes the tools that are missing; 1, or 0 when one could not be made.
int CreateSharedDrawingTools();
void DeleteSharedDrawingTools();
// The workbook font at printer resolution (vertical pixels per inch), made on
// first use and kept in the font record; NULL without a workbook.
HFONT GetPrinterFont(int font, int resolution);
// The main window's client rectangle below the rebar (and 3 pixels more);
// empty while there is no window.
void GetSheetAreaRect(RECT* out);
// Prints the active chart sheet's chart into the page rectangle of a printer
// device with its resolutions; 1, or 0 when the active sheet is no chart sheet
// or a chart is being drawn already.
int PrintChartPage(HDC printer, const RECT* page, int xResolution, int yResolution);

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

// 1 when the text (a reference, or a defined name whose definition is one)
// names a range on a macro sheet, written to out; 0 otherwise. The default
// sheet (-1 for none) is given to a reference written without one.
int ResolveMacroRef(int defaultSheet, const WCHAR* text, SheetRange* out);
// Fills out (capacity characters; INFO gives 260) with the process's current
// directory, read as narrow text and converted through the system code page;
// its length, or 0 with out empty when it cannot be read or does not fit.
int ReadCurrentDirectory(int capacity, WCHAR* out);
// Runs the custom function of defined name nameIndex with the argument slots
// (owned by the caller) and the caller reference; the result is #N/A unless
// the macro returns a value. 0 when the name is no macro.
int RunDefinedNameMacro(CellValue* args, int count, CellValue* result, int nameIndex, EvalContext* context,
                        const CellValue* caller);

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
// Cell blocks, pasting, shifting cells, the undo stack and internal clipboard
// ---------------------------------------------------------------------------

// One cell of a block, at its position in the block's own coordinates.
struct BlockCell {
    uint16_t row;
    uint8_t column;
    WCHAR* text;            // owned entered text; NULL for a cell with only a format
    uint16_t format;        // XF index in the workbook the block was taken from
    WCHAR* displayText;     // owned copy of the text the grid showed
};

// A self-contained copy of a rectangle of one sheet with everything anchored to
// it. Empty (all zero) until made; owns every pointer; freed exactly once.
struct CellBlock {
    SheetRange range;               // lowered by the hidden rows and columns left out
    int32_t cellCount;
    BlockCell* cells;               // owned, by row then column
    int32_t arrayFormulaCount;
    ArrayFormula* arrayFormulas;    // owned; only the ranges are set
    int32_t commentCount;
    DrawingObject* comments;        // owned deep copies of the comment objects
    int32_t validationCount;
    ValidationEntry* validations;   // owned; range lists cut to the block
    int32_t mergedCount;
    CellRange* merged;              // owned, cut to the block
    SortedVector columns;           // owned ColumnInfo copies of the block's columns
    int32_t conditionalFormatCount;
    ConditionalFormat* conditionalFormats;  // owned; range lists cut to the block
    int32_t skipHidden;             // nonzero: hidden rows and columns were left out, gaps closed
};

enum BlockHiddenFlag { BLOCK_KEEP_HIDDEN = 0, BLOCK_SKIP_HIDDEN = 1 };

// What a paste puts into the destination.
enum PasteType : int32_t {
    PASTE_ALL = 1,                  // texts (formulas adjusted), formats and every anchored record
    PASTE_FORMULAS = 2,             // texts and array formulas; destination formats kept
    PASTE_VALUES = 3,               // the source's display texts; destination formats kept
    PASTE_FORMATS = 4,              // formats, merged ranges, conditional formats
    PASTE_COMMENTS = 5,
    PASTE_ALL_EXCEPT_BORDERS = 6,   // no merged ranges, no comments, destination borders kept
    PASTE_VALIDATION = 7,
    PASTE_VISIBLE_CELLS = 8,        // a block made without its hidden rows and columns
};

// How a pasted number is combined with the destination's.
enum PasteOperation : int32_t {
    PASTE_OP_NONE = 1, PASTE_OP_ADD = 2, PASTE_OP_SUBTRACT = 3, PASTE_OP_MULTIPLY = 4, PASTE_OP_DIVIDE = 5,
};
enum PasteBlanksFlag { PASTE_BLANKS = 0, PASTE_SKIP_BLANKS = 1 };
// Whether the cells that depend on a pasted cell are marked dirty.
enum PasteDependentsFlag { PASTE_KEEP_DEPENDENTS = 0, PASTE_MARK_DEPENDENTS = 1 };

// The sheet a range names: its own index, or the active sheet for -1.
int SheetOfRange(const SheetRange* range);
// The keys of row and column records (their row, their column), as the
// sorted vectors of those records order them.
uint32_t RowInfoKey(const void* record);
uint32_t ColumnInfoKey(const void* record);

// Makes the block a copy of the range (hidden rows and columns left out with
// BLOCK_SKIP_HIDDEN); 1, or 0 after the out-of-memory box with what was copied
// still in the block, which the caller frees.
int MakeCellBlock(CellBlock* block, const SheetRange* range, BlockHiddenFlag hidden);
// Fills a block whose range, skip flag and cell array are set; 0 only when a
// cell's text could not be copied (after the box).
int FillCellBlock(CellBlock* block);
// Frees everything the block owns and leaves it empty.
void FreeCellBlock(CellBlock* block);
// Frees the clipboard block when one is held.
void DropClipboardBlock();
// Deep copies of the anchored records; each 1, or 0 after the out-of-memory box
// with the copy left owning nothing.
int CopyDrawingObject(DrawingObject* copy, const DrawingObject* source);
int CopyValidationRule(ValidationRule* copy, const ValidationRule* source);
int CopyFormatConditions(ConditionalFormat* copy, const ConditionalFormat* source);
int CopyFormatCondition(FormatCondition* copy, const FormatCondition* source);
// The hidden rows (columns) from first to last inclusive; rows without a record are shown.
int CountHiddenRows(const SortedVector* rows, int first, int last);
int CountHiddenColumns(const SortedVector* columns, int first, int last);

// Pastes the block over the destination by its shape (a single cell, row or
// column is repeated over a larger destination), refits rows and refreshes.
// sourceBook is the open workbook whose XF indexes the block holds.
void PasteBlock(const CellBlock* block, const SheetRange* destination, PasteType type, int sourceBook,
                PasteDependentsFlag dependents, PasteOperation operation, PasteBlanksFlag blanks);
// Puts what the block holds at source (block coordinates) into the destination cell.
void PasteBlockCell(const CellBlock* block, PasteType type, int sourceBook, CellAddress source, int destinationSheet,
                    CellAddress destination, PasteDependentsFlag dependents, PasteOperation operation,
                    PasteBlanksFlag blanks);
// Adds the block's validation entries and conditional formats to the sheet with
// their ranges moved by the offsets (parts moved off the sheet are left out).
void PasteBlockRules(PasteType type, int sheet, const CellBlock* block, int rowOffset, int columnOffset);
// Index of the sheet's validation entry with an equal rule, appended (a copy,
// no ranges) when none; -1 after the out-of-memory box.
int MergeValidationRule(int sheet, const ValidationRule* rule);
// Index of the sheet's conditional format with equal conditions, appended
// (copies, no ranges) when none; -1 after the out-of-memory box.
int MergeConditionalFormat(int sheet, const FormatCondition* conditions, int count, uint16_t flag);
// 1 when every field is equal, the formula texts as strings.
int FormatConditionsEqual(const FormatCondition* a, const FormatCondition* b);
// Removes from the range what a paste of the type replaces.
void ClearRangeForPaste(const SheetRange* range, PasteType type);
// Remove the array formulas, merged ranges lying wholly inside the range.
void RemoveArrayFormulasIn(const SheetRange* range);
void RemoveMergedRangesIn(const SheetRange* range);
// Deletes the comment objects whose cell lies in the range.
void RemoveCommentsIn(const SheetRange* range);
// Cuts the range out of every conditional format (validation entry) of the
// sheet; a format (entry) left without ranges is deleted.
void RemoveConditionalFormatsIn(const SheetRange* range);
void RemoveRangeFromValidation(const SheetRange* range);
// Appends the parts of ranges[index] outside the hole (left, right, then above
// and below within the hole's columns) and shrinks ranges[index] to the hole;
// 1, or 0 after the out-of-memory box with the list unchanged.
int SplitRangeAround(int32_t* count, CellRange** ranges, int index, const CellRange* hole);
// Deletes every cell record inside the range.
void DeleteCellsInRange(const SheetRange* range);
// Marks the cell's dependents dirty, frees it and closes the gap.
void DeleteCellRecord(int sheet, SortedVector* cells, int index);
// Fits the heights of the range's used rows that follow their contents.
void RefitRowHeights(const SheetRange* range);
// Append an array-formula entry (no text) or a merged range; 1, or 0 after the box.
int AddArrayFormulaRange(int sheet, const CellRange* range);
int AddMergedRange(int sheet, const CellRange* range);
// The current workbook's XF equal to XF `format` of the clipboard's source
// workbook, its font and number format brought over; 15 after the box.
uint16_t MapClipboardXf(uint16_t format);

// Moves what lies in the range of the active sheet by the distance (one of
// rows and columns is 0) and rewrites every reference to the moved cells; 1,
// or 0 when a formula or record could not follow for lack of memory (after the
// box) or, with nothing changed, when the move would leave the sheet.
int ShiftCells(const SheetRange* range, int rows, int columns);
// Splits each range of the list that meets the moved range and moves the
// part inside by the distance; 1, or 0 after the box (that range left as it was).
int ShiftRangeList(const SheetRange* range, int rows, int columns, int32_t* count, CellRange** ranges);
// Gives comment object `object` a new cell and places it beside it, keeping its size.
void MoveCommentAnchor(int sheet, int object, int row, int column);
// qsort order of the cell vector (Cell** items): by row, then column.
int CompareCellPositions(const void* a, const void* b);
// Rewrites the series texts of the chart for cells moved on the active sheet.
void AdjustChartSeriesRefs(ChartRecord* chart, const SheetRange* range, int rows, int columns);

// What each undo record stands for; the Edit menu shows its display name.
enum UndoType : int32_t {
    UNDO_ENTRY = 0, UNDO_CLEAR = 1, UNDO_CUT = 2, UNDO_PASTE = 3, UNDO_DELETE_ROWS = 4, UNDO_DELETE_COLUMNS = 5,
    UNDO_DELETE_WORKSHEET = 6, UNDO_DELETE_CHART = 7, UNDO_INSERT_CELLS = 8, UNDO_INSERT_ROWS = 9,
    UNDO_INSERT_COLUMNS = 10, UNDO_INSERT_WORKSHEET = 11, UNDO_INSERT_CHART = 12, UNDO_INSERT_NAME = 13,
    UNDO_UPDATE_NAME = 14, UNDO_DELETE_NAME = 15, UNDO_CELL_FORMAT = 16, UNDO_ROW_HEIGHT = 17, UNDO_HIDE_ROWS = 18,
    UNDO_UNHIDE_ROWS = 19, UNDO_COLUMN_WIDTH = 20, UNDO_HIDE_COLUMNS = 21, UNDO_UNHIDE_COLUMNS = 22,
    UNDO_STANDARD_WIDTH = 23, UNDO_RENAME_SHEET = 24, UNDO_GRIDLINES = 25, UNDO_HEADERS = 26, UNDO_ZOOM = 27,
    UNDO_PROTECTION = 28, UNDO_FREEZE_PANES = 29, UNDO_UNFREEZE_PANES = 30, UNDO_SORT = 31,
    UNDO_DELETE_MACRO_SHEET = 32, UNDO_INSERT_MACRO_SHEET = 33, UNDO_SHOW_FORMULAS = 34, UNDO_DELETE_CELLS = 35,
    UNDO_FILL_DOWN = 36, UNDO_FILL_RIGHT = 37, UNDO_FILL_UP = 38, UNDO_FILL_LEFT = 39, UNDO_FILL_SERIES = 40,
    UNDO_REPLACE = 41, UNDO_INSERT_COMMENT = 42, UNDO_EDIT_COMMENT = 43, UNDO_HIDE_SHEET = 44,
    UNDO_UNHIDE_SHEET = 45, UNDO_VALIDATION = 46, UNDO_CONDITIONAL_FORMAT = 47, UNDO_GOAL_SEEK = 48,
    UNDO_TYPE_COUNT = 49,
};

enum { UNDO_LIMIT = 16 };

// The view position of a sheet as a record keeps it.
struct UndoViewPosition {
    CellAddress frozen;
    CellAddress split;
    CellAddress scrollOrigin;
    CellAddress lastVisible;
    CellAddress activeCell;
    CellRange selection;
};

// One undoable action: what it touched and what it is about to destroy. A
// record is cleared completely before it is filled and owns only what was put in.
struct UndoRecord {
    int32_t workbook;           // index in OpenWorkbooks
    int32_t type;               // UndoType
    int16_t sheet;              // index of the sheet in its workbook
    WCHAR sheetName[32];        // the sheet's name at push time
    uint16_t zoom;              // percent
    // Kept for worksheets and macro sheets only:
    uint32_t viewFlags;         // SheetViewFlag bits 0 to 7
    uint16_t defaultColumnWidth;    // 1/256 of "0"
    uint16_t defaultRowHeight;      // twips
    UndoViewPosition view;
    uint16_t password;          // the sheet's protection hash
    // Saved by the pusher:
    SortedVector savedColumns;  // owned ColumnInfo copies, in column order
    SortedVector savedRows;     // owned RowInfo copies, in row order
    CellBlock block;
    ChartRecord chart;          // deep copy of a deleted chart sheet's chart
    CellRange actionRange;      // rows or columns of a row or column action
    uint16_t nameIndex;         // position in the workbook's name table
    uint16_t nameFlags;
    uint8_t nameShortcut;
    uint16_t nameScope;         // 0 workbook, else sheet index + 1
    WCHAR* nameText;            // owned
    WCHAR* formulaText;         // owned
    uint8_t shiftDirection;     // 1 cells moved vertically, 0 horizontally
};

struct UndoStackRecord {
    int32_t count;                      // 0 to UNDO_LIMIT
    UndoRecord records[UNDO_LIMIT];     // oldest first; the last counted is the top
};
extern UndoStackRecord UndoStack;

// Pushes a record of the type for the sheet with its view state (the oldest
// is freed when the stack is full); 1, or 0 when there is no such sheet.
int PushUndoRecord(int sheet, int type);
// PushUndoRecord, then a block of the range; 0 when either fails (a record
// whose block could not be made stays on the stack).
int PushRangeUndo(int type, const SheetRange* range);
// Appends copies of the row (column) records of the range's rows (columns) to
// the top record; a copy that cannot be made is left out after the box.
void SaveUndoRowInfo(const SheetRange* range);
void SaveColumnInfosToUndo(const SheetRange* range);
// Frees the oldest record when the stack is full; 1.
int MakeUndoRoom();
// Sets a {count, capacity, items} header to empty without freeing anything.
void ResetVector(SortedVector* vector);
// Frees what an undo record owns and clears it.
void FreeUndoRecord(UndoRecord* record);
// Frees every record and empties the stack; the toolbar is left alone.
void FreeUndoStack();
// Drops the records of workbook `index`; records of later workbooks are renumbered.
void DropUndoRecordsOfWorkbook(int index);
// Records the insertion of a sheet of the kind at the position for undo.
void PushSheetInsertUndo(int position, int kind);
// The display name of an UndoType (empty for one outside the table).
const WCHAR* GetUndoTypeName(int type);

// Edit > Undo: undoes the typing while the formula bar is edited, else applies
// and pops the top record.
void CmdUndo();
// Puts the top record's block back into its sheet as the type asks.
void RestoreUndoCells(int type);
// Replaces the row (column) records of the top record's action range by the saved ones.
void RestoreUndoRowInfo();
void RestoreUndoColumnInfo();
// Free the row (column) records of the range's rows (columns), closing the gap.
void DeleteRowInfoRange(const SheetRange* range);
void DeleteColumnInfoRange(const SheetRange* range);
// Updates or inserts the record of the column; 1, or 0 after the box.
int SetColumnInfo(SortedVector* columns, int column, uint32_t flags, uint16_t width, uint16_t format);
// Deletes the active sheet of the current workbook and shows the next visible
// one; 0 (nothing done) when it is the only sheet.
int DeleteActiveSheet();
// The sheet to show instead of the active one: the next shown sheet, else the
// nearest shown one before it, else sheet 0.
int FindNextVisibleSheet();
// Refreshes the formulas that use defined name `index`, then frees it and closes the gap.
void DeleteDefinedName(int index);
// Shows the sheet and activates it; hides it with the state (1 hidden,
// 2 very hidden) and activates the next visible sheet.
void UnhideSheet(int sheet);
void HideSheet(int sheet, int state);

struct InternalClipboardRecord {
    int32_t present;        // nonzero while the block holds a copy
    int32_t workbook;       // the open workbook it was taken from
    CellBlock block;
};
extern InternalClipboardRecord InternalClipboard;

// Drops the block when it came from workbook `index`; renumbers a later one.
void DropClipboardBlockOfWorkbook(int index);

// What undo, pasting and shifting ask of the view (each acts on the window
// once it exists).
extern int32_t EditMode;                // nonzero while the formula bar is edited
extern int32_t RowScrollRangeStale;     // the used rows of the active sheet changed
extern int32_t ColumnScrollRangeStale;  // the used columns changed
// Makes the open workbook current (macros and refreshes included).
void SwitchWorkbook(int index);
// Makes the sheet of the current workbook the active one.
void ActivateSheet(int sheet);
// Brings the list arrow and input prompt in line with the active cell.
void ShowValidationPrompt();
// Invalidates the cell area of the main window.
void InvalidateGridArea();
// Ends any editing in the formula bar and gives the main window the focus.
void EndFormulaBarEdit();
// Writes the Edit menu's Undo item text for the stack as it stands into out
// (capacity units); returns out.
WCHAR* FormatUndoMenuLabel(WCHAR* out, int capacity);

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

// Fills LocaleSettings from the user default locale and derives the codes; once at start-up.
void ReadLocaleSettings();
// Rebuilds every derived value of LocaleSettings from its raw values (tests set
// raw values, then call this).
void DeriveLocaleSettings();
// Reads a locale item as system code-page text converted to UTF-16 (at most
// capacity units); the count the system reported, or 0 with out empty when the
// item is missing or its narrow text does not fit in capacity bytes.
int GetLocaleInfoWide(LCID locale, LCTYPE item, WCHAR* out, int capacity);
enum CurrencyDecimalsFlag { CURRENCY_NO_DECIMALS = 0, CURRENCY_DECIMALS = 1 };
enum CurrencyRedFlag { CURRENCY_NO_RED = 0, CURRENCY_RED = 1 };
enum CurrencySymbolFlag { CURRENCY_WITH_SYMBOL = 0, CURRENCY_WITHOUT_SYMBOL = 1 };
// Writes the format code of a currency or accounting pattern ("$" standing for
// the regional symbol) into out, cut to capacity units; returns out.
WCHAR* ExpandCurrencyPattern(WCHAR* out, int capacity, const WCHAR* pattern, CurrencyDecimalsFlag decimals,
                             CurrencyRedFlag red, CurrencySymbolFlag symbol);

// ---------------------------------------------------------------------------
// Number formats, number rendering and cell display text
// ---------------------------------------------------------------------------

enum {
    BUILTIN_FORMAT_COUNT = 36,
    FIRST_ADDED_FORMAT_ID = 50,     // ids 0 to 49 are built in
    FORMAT_CODE_CAPACITY = 256,     // characters of a built or delocalised code, terminator included
    RENDERED_NUMBER_CAPACITY = 260, // characters of FormatNumber's result, terminator included
};

// One built-in code: the file writer compares codes with this table.
struct BuiltinNumberFormat {
    uint16_t id;
    const WCHAR* code;      // internal form
};
extern const BuiltinNumberFormat BuiltinNumberFormats[BUILTIN_FORMAT_COUNT];

// The eight colour words of format codes, in colour order 0 to 7.
struct FormatColourWord {
    const WCHAR* internal;  // English, matched without regard to ASCII case
    const WCHAR* display;   // the localised word
};
extern const FormatColourWord FormatColourWords[8];
enum FormatWordForm { FORMAT_INTERNAL_WORD = 0, FORMAT_DISPLAY_WORD = 1 };
// The colour (0 to 7) whose word in the given form equals the `length` characters
// at `word` (internal words A-Z folded), or -1.
int FindFormatColourWord(const WCHAR* word, int length, FormatWordForm form);
// 1 when the `length` characters at `inner` are h, hh, m, mm, s or ss (any case):
// the inside of an elapsed-time bracket group.
int IsElapsedTimeGroup(const WCHAR* inner, int length);
// The index just past the unit of a format code that starts at i: a quoted text
// through its closing quote, "*", "\" or "_" with the character after it, or one
// character. Never beyond `length`; every scanner of format codes steps with it.
int SkipFormatCodeUnit(const WCHAR* code, int i, int length);

// The number-format table of the current workbook. Lookups are linear; ids of
// added codes start at FIRST_ADDED_FORMAT_ID.
// Index of the first entry with the id, or the count when there is none.
int FindNumberFormat(const Workbook* book, int id);
// The internal code of the id; "General" (entry 0's code) for an id not in the table.
const WCHAR* GetFormatCodeById(int id);
// The internal code of the number format of XF `xf`; "General" for an XF that does not exist.
const WCHAR* GetXfFormatCode(int xf);
// The id of the entry whose code equals `code`, appending an owned entry when there
// is none; 0 (General) after the out-of-memory box, with the table unchanged.
int FindOrAddNumberFormat(const WCHAR* code);
// Gives the id the internal code (copied), appending the id when absent; 1, or 0
// after the out-of-memory box with the entry as it was.
int SetNumberFormatCode(int id, const WCHAR* code);
// Rebuilds the display code of entry `index` from its code; 1, or 0 after the box
// with the entry keeping no display code.
int LocaliseFormatCode(int index);
// The internal code of a display code typed by the user, in a static buffer of
// FORMAT_CODE_CAPACITY characters that the next call overwrites; NULL (refused)
// when the result would not fit.
const WCHAR* DelocaliseFormatCode(const WCHAR* displayCode);
// Builds the code of an automatic format (count: decimals, or denominator digits
// for fractions) and stores its id in *id; 1, or 0 with *id = 0 after the
// out-of-memory box or when the code would not fit FORMAT_CODE_CAPACITY.
int BuildNumberFormatCode(int kind, int count, uint16_t* id, const WCHAR* givenCode);
// The XF index a cell gets for entered text: the cell's XF (XF 15 when sheet is -1)
// adjusted for the automatic number format, hyperlink font and wrapping the text
// asks for; the unadjusted XF when memory runs out (after the box).
uint16_t ChooseXfForInput(const WCHAR* text, int sheet, int row, int column);

// One parsed section of a format code.
enum FormatSectionKind : uint8_t {
    FSK_ABSENT = 0,     // also an empty section with a colour or condition (code "General")
    FSK_NOTHING = 1,    // an empty section: shows nothing
    FSK_CODE = 2,
    FSK_CONDITION = 3,  // a code with a condition
};
enum { FORMAT_NO_COLOUR = 8 };
enum SectionOperator : uint8_t {
    SOP_NONE = 0, SOP_EQUAL = 1, SOP_GREATER = 2, SOP_GREATER_EQUAL = 3,
    SOP_LESS = 4, SOP_LESS_EQUAL = 5, SOP_NOT_EQUAL = 6,
};
struct FormatSection {
    uint8_t kind;           // a FormatSectionKind
    uint8_t colour;         // 0 to 7 (a palette index too), FORMAT_NO_COLOUR = none
    uint8_t op;             // a SectionOperator
    double threshold;       // the number of the condition
    WCHAR* code;            // owned; the section without its colour and condition groups
};
// Splits a code into four sections; an absent one has kind 0 and no code, an empty
// one with a colour or condition kind 0 and the code "General". A code that could
// not be copied (after the out-of-memory box) is left NULL with its kind kept. The
// caller frees the codes with FreeFormatSections.
void ParseFormatSections(const WCHAR* code, FormatSection sections[4]);
void FreeFormatSections(FormatSection sections[4]);
// Finds section `index` (0 to 3) of a code with the scanner of ParseFormatSections:
// 1 with [*start, *end) its code after the colour and condition groups and
// *colour its colour (FORMAT_NO_COLOUR = none); 0 when the code has fewer sections.
int LocateFormatSection(const WCHAR* code, int index, int* start, int* end, uint8_t* colour);
// 1 when value stands in the operator's relation to the threshold (exact compare);
// 0 for SOP_NONE.
int TestSectionCondition(int op, double threshold, double value);
// The text of value rendered through the internal code (NULL = General), in a
// static buffer of RENDERED_NUMBER_CAPACITY that the next call overwrites. With a
// surface (dc), General numbers are fitted to `width` pixels and a fill character
// repeated to fill it, measured in the font the caller selected; *colour (when
// given) receives the chosen section's colour 0 to 7 and is untouched otherwise.
const WCHAR* FormatNumber(double value, const WCHAR* code, HDC dc, int width, uint16_t* colour);

// The cell display text itself is built by BuildCellDisplayText, declared with
// the engine interfaces.
// The pixel width a number of the cell may take: its column (or merged range, or
// its run of centred-across cells) at the current zoom, less 3.
int GetNumberCellPixelWidth(int sheet, const Cell* cell);
// Writes text (NULL = none) as the text section of code renders it into out;
// out needs TextSectionCapacity(text, code) characters (a need whose bytes no
// size holds gives SIZE_MAX / sizeof(WCHAR), which no allocation grants).
void ApplyTextSection(const WCHAR* text, const WCHAR* code, WCHAR* out);
size_t TextSectionCapacity(const WCHAR* text, const WCHAR* code);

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

// How a catalogue name is looked up: as a call (the name directly followed by
// "(" at the position) or as the whole text.
enum CatalogueLookup { LOOKUP_WHOLE_TEXT = 0, LOOKUP_CALL = 1 };
// Index of the main-catalogue row named at the position, or -1.
int FindBuiltinFunction(const WCHAR* text, int position, int end, CatalogueLookup mode);
// Index of the add-in row named at the position, or -1.
int FindAddInFunction(const WCHAR* text, int position, int end, CatalogueLookup mode);
// 0 when the name stands at the position (text folded to upper case); else the
// difference of the first unequal characters, 1 when the text ends first.
int CompareNameAt(const WCHAR* text, int position, int end, const WCHAR* name);
// Index of the constant (TRUE, FALSE, an error literal) that begins at the position, or -1.
int FindErrorLiteral(const WCHAR* text, int position, int end);
// Index of the defined name called at the position as a custom function (a
// name on a macro sheet followed by "("), or -1.
int FindMacroNameCall(const WCHAR* text, int position, int end);
// Evaluates the call whose name starts at the position into out (overwritten).
void EvaluateFunctionCall(const WCHAR* text, int position, int end, CellValue* out, EvalContext* context);
// Evaluates and converts the arguments of the call at the position, then runs
// the routine; a NULL routine runs the custom function of defined name nameIndex.
void EvaluateArguments(const WCHAR* text, int position, int end, CellValue* out, EvalContext* context,
                       FunctionRoutine routine, const char* letters, int nameIndex);
// A conversion applied in place to a value or to each element of an array.
typedef void (*ValueConverter)(CellValue* value);
// Dereferences an argument as letter A does, then applies the converter (may be NULL).
void ConvertArgument(CellValue* value, EvalContext* context, ValueConverter converter);
// Runs the routine once, or once per element of the mapped array argument that
// drives the call; consumes the argument slots and leaves the result in out.
void CallElementwise(CellValue* args, int letterCount, CellValue* out, FunctionRoutine routine,
                     const char* letters, EvalContext* context);
// Adds the add-in row's name to the current workbook's add-in names unless it
// is there (ignoring case); a failed growth leaves the list as it was.
void NoteAddInFunctionUse(int row);

// ---------------------------------------------------------------------------
// Formula syntax, references and names, the expression evaluator
// ---------------------------------------------------------------------------

// The regional separators that take part in the syntax. Where a setting is
// empty (never read), "," and "." stand in, so that no formula character is
// ever the terminator.
inline WCHAR FormulaListSeparator() { return LocaleSettings.listSeparator[0] ? LocaleSettings.listSeparator[0] : L','; }
inline WCHAR FormulaDecimalSeparator()
{
    return LocaleSettings.decimalSeparator[0] ? LocaleSettings.decimalSeparator[0] : L'.';
}
inline WCHAR FormulaColumnSeparator()
{
    return LocaleSettings.thousandsSeparator[0] ? LocaleSettings.thousandsSeparator[0] : L',';
}

// Whether the regional list separator joins areas (inside parentheses) or ends
// the expression (arguments, array elements, the top level).
enum ExpressionUnionFlag { EXPR_LIST_ENDS = 0, EXPR_LIST_UNITES = 1 };
// Whether a + or - is a sign that begins an expression.
enum OperatorKind { OPERATOR_BINARY = 0, OPERATOR_UNARY = 1 };

// 1 when the character may be part of a name.
int IsNameChar(WCHAR c);
// 1 when the character is an operator character.
int IsOperatorChar(WCHAR c);
// Precedence of the operator character (higher binds tighter).
int GetOperatorPrecedence(WCHAR c, OperatorKind kind);
// The first position at or after `position` that is not a blank, at most end.
int SkipBlanks(const WCHAR* text, int position, int end);
// Where an operand that ends at `position` hands over: end when only blanks
// follow, the next operator character after blanks, else `position` itself.
int SkipBlanksToOperator(const WCHAR* text, int position, int end);
// Position of the ")" that closes the "(" at `open`, or -1.
int FindClosingParen(const WCHAR* text, int open, int end);
// Nesting of parentheses, calls and array elements beyond which the checker
// refuses a text, so that no text can exhaust the stack.
enum { FORMULA_NESTING_LIMIT = 100 };
// The position where the expression ends, or -1 when the text there is no
// valid expression. The format hint (may be NULL) receives the result format
// of the first function called while it still holds -1.
int CheckExpression(int sheet, const WCHAR* text, int start, int end, ExpressionUnionFlag unionFlag, int* formatHint);
// The position after the call or constant at start, or -1.
int CheckFunctionCall(int sheet, const WCHAR* text, int start, int end, int* formatHint);
// The position after the ")" of the argument list of the call named at start, or -1.
int CheckArguments(int sheet, const WCHAR* text, int start, int end, const char* letters, int* formatHint);
// The position after the next operand (see SkipBlanksToOperator for what follows it).
int SkipOperand(int sheet, const WCHAR* text, int start, int end);
// The position after the number literal at start (without sign).
int SkipNumberLiteral(const WCHAR* text, int start, int end);
// SkipNumberLiteral that also sets *bad when a decimal separator or an
// exponent mark has no digit after it (the position then stops before it).
int ScanNumberLiteral(const WCHAR* text, int start, int end, int* bad);
// The position after the next "(" and the blanks behind it (end when none).
int SkipOpenParen(const WCHAR* text, int start, int end);
// 1 when the upper-case keyword stands at the position (text folded to upper case).
int MatchKeywordAt(const WCHAR* text, int position, int end, const WCHAR* keyword);
// 0 for an empty span; otherwise 1 and, when out is given, the span as a
// constant: a logical, an error, a number, or the text without surrounding quotes.
int ClassifyConstant(const WCHAR* text, int start, int end, CellValue* out);

// Absolute parts of a parsed reference (written with "$" in A1 notation).
enum ReferenceFlag : uint32_t {
    REF_LAST_COLUMN_ABSOLUTE = 1,
    REF_LAST_ROW_ABSOLUTE = 2,
    REF_FIRST_COLUMN_ABSOLUTE = 4,
    REF_FIRST_ROW_ABSOLUTE = 8,
};
enum ReferenceNotation { REF_R1C1 = 0, REF_A1 = 1 };
// Whether a "!" with no sheet name before it means the active sheet.
enum BareSheetPrefix { BARE_PREFIX_REFUSED = 0, BARE_PREFIX_ACTIVE_SHEET = 1 };
// The position where the reference at start ends, or -1; the sheet is -1 when
// none is written. Flags receive ReferenceFlag bits.
int ParseReference(const WCHAR* text, int start, int end, SheetRange* out, uint32_t* flags,
                   ReferenceNotation notation);
// The position after the column letters; column receives A = 0 ... (-1 for none).
int ParseColumnLetters(const WCHAR* text, int start, int end, int* column);
// The position after a sheet prefix and its blanks (or where the text begins
// when there is none) with the sheet or -1; -1 for an empty text or a bad quoted prefix.
int ParseSheetPrefix(const WCHAR* text, int start, int end, BareSheetPrefix bare, int* sheet);
// Index of the first worksheet or macro sheet with that name (A-Z folded), or -1.
int FindRefSheetByName(const WCHAR* name, int length);
// The position after the defined name at start (sheet-level before
// workbook-level for the sheet), or -1.
int ParseDefinedNameRef(int sheet, const WCHAR* text, int start, int end, int16_t* nameIndex);
// The first workbook-level and the first sheet-level defined name with that
// name and a definition; each -1 when absent.
void FindDefinedName(const WCHAR* name, int length, int sheet, int* workbookIndex, int* sheetIndex);
// 1 when the whole text is a reference, or a defined name whose definition is
// one; a reference without a sheet gets the default sheet. 0 otherwise.
int ResolveRangeText(const WCHAR* text, SheetRange* out, ReferenceNotation notation, int defaultSheet);
// 1 when a sheet name must be written in apostrophes in a formula.
int NameNeedsQuotes(const WCHAR* sheetName);

// Evaluator recursions (operands, parentheses, arguments, defined names)
// beyond which evaluation gives #VALUE! instead of exhausting the stack; names
// that refer to each other end here.
enum { EVALUATION_DEPTH_LIMIT = 400 };
// Evaluates the span into out (overwritten, whatever it held); the value may be
// of any kind, areas and arrays included.
void EvaluateExpression(const WCHAR* text, int start, int end, CellValue* out, EvalContext* context);
// EvaluateExpression narrowed to the one value a cell holds.
void EvaluateFormula(const WCHAR* text, int start, int end, CellValue* out, EvalContext* context);
// EvaluateExpression where a reference is required: anything but an area, a
// list of areas or an error becomes #REF!.
void EvaluateReferenceText(const WCHAR* text, int start, int end, CellValue* out, EvalContext* context);

// Rewriting the references of a formula text.
enum FormulaRewriteMode { REWRITE_SHIFT = 1, REWRITE_COPY = 2, REWRITE_REANCHOR = 3, REWRITE_RULE_SHIFT = 4 };
// Whether a reanchored reference without a sheet gets the formula's sheet written.
enum RewriteQualify { REWRITE_KEEP_SHEETS = 0, REWRITE_QUALIFY = 1 };
// The text with its references moved by rows and columns (the text given when
// nothing changed; otherwise a new text, the given one freed); NULL after the
// out-of-memory box, with the given text untouched.
WCHAR* AdjustFormulaRefs(FormulaRewriteMode mode, int formulaSheet, WCHAR* text, const CellRange* range, int rows,
                         int columns, RewriteQualify qualify);
// A new copy of the text whose relative references are moved by row and
// column; NULL after the out-of-memory box. The caller frees it.
WCHAR* ReanchorFormula(const WCHAR* text, uint16_t row, uint8_t column);
// Adds the distance to both corners of the range, in place, without checks.
void OffsetRange(CellRange* range, int rows, int columns);
// Rebuilds the precedents of every formula of the current workbook that uses
// the defined name and marks it and its dependents dirty.
void RefreshNameUsers(const WCHAR* name);
// 1 when the compiled formula refers to a defined name of that name (A-Z folded); else 0.
int FormulaReferencesName(int sheet, const WCHAR* text, const WCHAR* name);
// Sizes of the buffers the callers of the token compiler pass, in bytes.
enum { FORMULA_TOKEN_CAPACITY = 1024, FORMULA_EXTRA_CAPACITY = 1024 };
// Compiles the formula or reference text of a cell of the sheet into BIFF8
// tokens; the token length, or 0 when the text does not compile or does not fit.
uint16_t CompileFormula(int sheet, const WCHAR* text, uint8_t* tokens, int tokenCapacity, uint8_t* extra,
                        int extraCapacity);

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

// Value text and date serials, always in the 1900 system (serial 60 is the
// fictitious 29 February 1900). Text results live in static buffers that the
// next call of the same routine overwrites.
// The serial of a date; month and day may run over into the neighbouring months.
int32_t DateToSerial(int year, int month, int day);
// The calendar date of a whole serial.
void SerialToDate(int32_t serial, int* year, int* month, int* day);
// The day fraction of a time of day; nothing is validated.
double TimeToFraction(double hours, double minutes, double seconds, double milliseconds);
// Whole hours, minutes and seconds of the fractional part of value (24:00:00 when it rounds up).
void FractionToTime(double value, int* hours, int* minutes, int* seconds);
// The serial's short date text in the regional order, with a two-digit year.
const WCHAR* DateToText(double serial);
// "hh:mm:ss" of the fractional part, with the regional time separator.
const WCHAR* TimeToText(double value);
// The number with at most `digits` significant digits, the regional decimal
// separator and an exponent of at least three digits ("1E+020").
const WCHAR* NumberToText(double value, int digits);
// "A" to "IV" for columns 0 to 255; empty outside.
const WCHAR* FormatColumnLetters(int column);
// The decimal text of row + 1.
const WCHAR* FormatRowNumber(int row);
enum RowAbsoluteFlag { ROW_RELATIVE = 0, ROW_ABSOLUTE = 1 };
enum ColumnAbsoluteFlag { COLUMN_RELATIVE = 0, COLUMN_ABSOLUTE = 1 };
// Writes [$]column[$]row into out (at least 16 units) and returns out.
WCHAR* FormatCellAddress(int row, int column, RowAbsoluteFlag rowAbsolute, ColumnAbsoluteFlag columnAbsolute,
                         WCHAR* out);
// The nearest whole number, halves away from zero.
double RoundHalfAway(double value);

// Input classification and value parsing under the regional settings.
enum InputClass { INPUT_EMPTY = 0, INPUT_FORMULA = 1, INPUT_TEXT = 2, INPUT_NUMBER = 3, INPUT_LOGICAL = 4,
                  INPUT_ERROR = 5 };
// The kind of automatic number format a typed number suggests.
enum InputFormatKind { IFK_GENERAL = 0, IFK_FIXED = 1, IFK_CURRENCY = 2, IFK_ACCOUNTING = 3, IFK_DATE = 4,
                       IFK_TIME = 5, IFK_PERCENT = 6, IFK_FRACTION = 7, IFK_SCIENTIFIC = 8, IFK_TEXT = 9,
                       IFK_GIVEN = 10 };
// Classifies entered text as an InputClass; every out-argument may be NULL. A
// number gives its value, format kind and count; a logical 0 or 1; an error
// literal its ErrorCode (a number too large for a double is the error #NUM!);
// a formula the format hint of its first function call (-1 when none).
int ClassifyInput(int sheet, const WCHAR* text, double* number, int* logical, int* error, int* formatKind,
                  int* count, int* formulaFormat);
enum NumberThousandsFlag { NUMBER_NO_THOUSANDS = 0, NUMBER_THOUSANDS = 1 };
// 1 and *out when text[start..end) is a whole number (which may be infinite
// when its exponent overflows; callers that keep it make that #NUM!); else 0.
int ParseNumberText(const WCHAR* text, int start, int end, double* out, NumberThousandsFlag thousands);
// 1 and *out when text[start..end) is "whole numerator/denominator"; the count
// of significant denominator digits in *digits (may be NULL); else 0.
int ParseMixedFraction(const WCHAR* text, int start, int end, double* out, int* digits);
// 1 and the serial (current workbook's date system, time of day added) when the whole text is a date.
int ParseDateText(const WCHAR* text, double* out);
// 1 and the day fraction when the whole text is a time; *formatId (may be NULL)
// is 18, 19, 20, 21 or 47.
int ParseTimeText(const WCHAR* text, double* out, int* formatId);
// The local clock that dates typed without a year read; tests replace it.
typedef void (*LocalClockHandler)(SYSTEMTIME* now);
extern LocalClockHandler LocalClockHook;
// The current local time through LocalClockHook.
void ReadLocalClock(SYSTEMTIME* now);

// Coercion between value kinds (in place unless a destination is given).
// Writes source converted to the ValueType `kind` into destination, which is
// overwritten without being freed and is not the source; source is untouched.
// Every failure is a value: #VALUE! without a meaning, #N/A after the box.
void CoerceValue(const CellValue* source, CellValue* destination, int kind, EvalContext* context);
// Replaces an area by the value of one cell (implicit intersection), or by the
// array of its cells in an array formula.
void DereferenceArea(CellValue* value, EvalContext* context);
// Replaces an array by the element the evaluating cell stands for.
void PickArrayElement(CellValue* value, EvalContext* context);
void CoerceToError(CellValue* value);
void CoerceToNumber(CellValue* value);
void CoerceToText(CellValue* value);
void CoerceToBoolean(CellValue* value);

// Recalculation: reading cells computes dirty ones first.
// Rebuilds the cell's precedents and volatility from its text and keeps the
// dependents index in step; 1, or 0 after the out-of-memory box when the
// precedent list could not grow.
int ScanFormulaPrecedents(int sheet, Cell* cell);
void EvaluateCell(int sheet, Cell* cell);
Cell* FindCellAt(const SheetRange* address);
// The value at the address (a deep copy the caller frees); empty when there is no cell.
void GetCellValueAt(const SheetRange* address, CellValue* out);
void GetCellValue(int sheet, Cell* cell, CellValue* out);
enum MarkSelfFlag { DEPENDENTS_ONLY = 0, MARK_SELF = 1 };
// Marks every cell that depends on the cell (directly or through others) dirty
// and invalidates it on screen; the cell itself only with MARK_SELF. 1, or 0
// after the out-of-memory box when a stack could not grow.
int InvalidateDependents(int sheet, Cell* cell, MarkSelfFlag self);
// The same for the dependents of every cell of the range (no screen invalidation).
int InvalidateRangeDependents(const SheetRange* range);
// Appends the range to the cell's precedents unless an equal one is there;
// 0 after the out-of-memory box.
int AddPrecedentRange(Cell* cell, const SheetRange* range);
// Invalidates on screen the ranges of the active sheet's conditional formats
// that need recalculation.
void RepaintConditionalRanges();
// Marks the active sheet's cells that call a volatile function or INFO dirty (after scrolling).
void RefreshScrolledVolatileCells();
// Marks the non-dirty cells of volatile kinds 1 and 3 of every worksheet dirty, with their dependents.
void RefreshVolatileCells();
// Cells of the range of the active sheet whose display text was valid fall back to value-valid.
void InvalidateDisplayTexts(const CellRange* range);
// Frees the stack blocks that recalculation keeps in the workbook between walks.
void FreeSpareStacks(Workbook* book);
// Every cell of the sheet becomes dirty (a sheet that is no grid is left alone).
void MarkSheetCellsDirty(int sheet);
// Marks every cell of every worksheet of the current workbook dirty and
// invalidates the grid; the cells are computed again when painted or read.
void RecalculateWorkbook();

// The dependents index of a workbook: the worksheet formula cells filed under
// the cells and ranges they read, derived from the precedent lists.
// Frees the workbook's index; it is built again when dependents are next marked.
void DropDependentsIndex(Workbook* book);
// Files the cell of the current workbook under its precedents again after its
// list or volatility changed (nothing while the index is not built); a
// failure to grow the index drops it after the out-of-memory box.
void IndexCellDependents(int sheet, Cell* cell);
// Takes a cell that is about to be freed out of the index that holds it.
void ForgetIndexedCell(Cell* cell);
// Builds the current workbook's index when it is missing; 1, or 0 after the
// out-of-memory box with no index.
int BuildDependentsIndex();
// Receives a worksheet formula cell found in the index and its sheet index.
typedef void (*DependentVisitor)(void* context, Cell* cell, int sheet);
// Calls visit for each precedent of an indexed cell that holds the cell at
// (sheet, row, column), so a cell may come more than once, in no set order.
void VisitCellDependents(int sheet, int row, int column, DependentVisitor visit, void* context);
// The same for each precedent that overlaps the range (its sheet not -1).
void VisitRangeDependents(const SheetRange* range, DependentVisitor visit, void* context);
// Calls visit for every indexed cell of volatility 1 (which depends on every cell).
void VisitVolatileCells(DependentVisitor visit, void* context);

// Compiled forms of formulas, kept beside the text (evaluator.cpp): a formula
// of cell references on its own sheet, numbers, + - * / ^, signs and
// parentheses runs from a small program instead of being read again.
// Compiles the formula of a cell whose text has just been classified as a
// formula and keeps the program, or notes that the text evaluator computes it.
void CompileFormulaProgram(int sheet, Cell* cell);
// Computes the cell from its kept program when the program still matches the
// text, the regional separators and the names; 1 with the value in out, or 0
// (out untouched, a stale program dropped) when the text must be evaluated.
int RunFormulaProgram(int sheet, Cell* cell, CellValue* out);
// Frees the program kept for the cell; its next evaluation compiles it again.
void DropFormulaProgram(Cell* cell);

// Display text: evaluates a cell that is not valid and rebuilds its display text
// and colour (fitted to the cell's width when dc is not NULL); 1 with state 3, or
// 0 after the out-of-memory box with no display text.
int BuildCellDisplayText(HDC dc, int sheet, Cell* cell);

// Undo: pushes a record of the type for the rows of the range with their row
// records; nonzero when pushed.
int PushRowUndo(int type, const SheetRange* range);

// Objects: controls linked into the range take the value (NULL: none);
// objects' pixel rectangles follow their anchors (returns the object count);
// word-wrapped text laid out, and drawn with the draw flag (returns the y below it).
void UpdateLinkedControls(const SheetRange* range, const CellValue* value);
int UpdateObjectRects(int sheet);
enum WrapDrawFlag { WRAP_MEASURE = 0, WRAP_DRAW = 1 };
enum WrapJustifyFlag { WRAP_NO_JUSTIFY = 0, WRAP_JUSTIFY = 1 };
int DrawWrappedText(HDC dc, const WCHAR* text, int length, int width, WrapDrawFlag draw, int y, int align, int x,
                    const RECT* clip, int* lines, int extra, WrapJustifyFlag justify, int* widest);

// Function calls: numbers of one argument into a list (see NumberList).
void CollectNumbers(const CellValue* value, int sheet, NumberList* list);
void AppendNumbers(const CellValue* value, int sheet, NumberList* list);

// Shared numeric cores of the function library.
double ComputeFactorial(int n);
double ComputeBinomialCoefficient(int n, int k);
// The aggregates of collected numbers that SUBTOTAL's function numbers 1 to 11
// and the database functions share, numbered as SUBTOTAL numbers them.
enum ListAggregate { AGGREGATE_AVERAGE = 1, AGGREGATE_COUNT = 2, AGGREGATE_COUNT_FILLED = 3, AGGREGATE_MAX = 4,
                     AGGREGATE_MIN = 5, AGGREGATE_PRODUCT = 6, AGGREGATE_STDEV = 7, AGGREGATE_STDEVP = 8,
                     AGGREGATE_SUM = 9, AGGREGATE_VAR = 10, AGGREGATE_VARP = 11 };
// Stores the aggregate of the list's numbers in result: 0 for the sum, product,
// largest and smallest of no numbers; #DIV/0! for a mean or a variance without
// enough numbers; #NUM! for an infinite result. AGGREGATE_COUNT_FILLED counts
// cells rather than numbers, so its callers count themselves (here it gives #VALUE!).
void AggregateNumberList(ListAggregate which, const NumberList* list, CellValue* result);

// ---------------------------------------------------------------------------
// Formula utilities
// ---------------------------------------------------------------------------

enum WildcardCase { WILDCARD_IGNORE_CASE = 0, WILDCARD_CASE_SENSITIVE = 1 };
// 1 when the whole text matches the pattern (* ? and ~ escapes).
int WildcardMatch(const WCHAR* pattern, const WCHAR* text, WildcardCase sensitivity);
// The serial `count` weekdays (Monday to Friday) away; count may be negative.
int32_t AddWeekdays(int32_t serial, int32_t count);
// 1 when both are NULL or both are equal unit for unit.
int AreWideStringsEqual(const WCHAR* a, const WCHAR* b);
// 1 when the worksheet is filtered in place or has an AutoFilter criterion in use.
int SheetHasActiveFilter(int sheetIndex);
// The largest row among the last cell, the last row record and the merged ranges.
int LastUsedRow(int sheetIndex);
// Lowers the range's last row to LastUsedRow; returns LastUsedRow.
int ClampRangeToUsedRows(SheetRange* range);
// The input text of the cell of the current workbook's sheet, or NULL when there is no cell.
const WCHAR* GetCellTextOrNull(int sheetIndex, int row, int column);
// The same for a sheet body given directly.
const WCHAR* GetSheetCellText(const GridBody* grid, int row, int column);
// Number-format categories as the Number page and CELL("format") see them.
enum NumberFormatCategory : int32_t {
    NFC_GENERAL = 0, NFC_NUMBER = 1, NFC_CURRENCY = 2, NFC_ACCOUNTING = 3, NFC_DATE = 4, NFC_TIME = 5,
    NFC_PERCENT = 6, NFC_FRACTION = 7, NFC_SCIENTIFIC = 8, NFC_TEXT = 9, NFC_CUSTOM = 10,
};
// The category of the number format of XF `xf` of open workbook `book` (an XF
// outside the table reads as General) and its detail: the decimals, the digits
// of a fraction's denominator, or the format id of a built-in time (0 for a
// time code). displayCode (FORMAT_CODE_CAPACITY characters, may be NULL) is
// emptied, then receives the display form of a custom code.
void ClassifyNumberFormat(int book, int xf, int* category, int* detail, WCHAR* displayCode);

// ---------------------------------------------------------------------------
// Arithmetic and engineering cores of the function library
// ---------------------------------------------------------------------------

// Writes the number into the result; #NUM! instead for an infinite or NaN value,
// which no cell can hold.
void SetFiniteNumberResult(CellValue* result, double value);
// 1 and the value truncated toward zero into *out; 0 (out untouched) when the
// value is NaN or its integer part lies outside the signed 32-bit range.
int TruncateToInt32(double value, int32_t* out);
// Starts the generator behind RAND and RANDBETWEEN from a seed (the time in seconds at start-up).
void SeedRandomGenerator(uint32_t seed);
// The next fraction of the generator, a multiple of 1/32768 in [0, 1).
double DrawRandomFraction();

// A complex number read from text; suffix is L'i', L'j', or 0 when the text has no unit.
// 1 when the whole text is a complex number with finite parts, else 0 (outputs untouched).
int ParseComplexText(const WCHAR* text, double* real, double* imaginary, WCHAR* suffix);
// The text of a complex number in a static buffer that the next call overwrites;
// a suffix of 0 means "i".
const WCHAR* FormatComplexText(double real, double imaginary, WCHAR suffix);
// Puts the text of the complex number into the result as owned text; #NUM! for
// a part that is not finite, #N/A after the out-of-memory box.
void StoreComplexResult(double real, double imaginary, WCHAR suffix, CellValue* result);

// One unit of CONVERT: its size in the base measure of its category, and an
// offset that only the temperature scales have.
struct ConversionUnit {
    const WCHAR* name;      // compared exactly, case-sensitive
    int32_t category;       // 0 mass (g), 1 distance (m), 2 time (s), 3 pressure (Pa), 4 force (N),
                            // 5 energy (J), 6 power (HP), 7 magnetism (T), 8 temperature (C), 9 liquid (tsp)
    double factor;
    double offset;
};
enum { CONVERSION_UNIT_COUNT = 368 };
extern const ConversionUnit ConversionUnitTable[CONVERSION_UNIT_COUNT];
// The category of the first unit named exactly `name`, with its factor and
// offset; -1 (outputs untouched) when there is none.
int FindConversionUnit(const WCHAR* name, double* factor, double* offset);

// ---------------------------------------------------------------------------
// Screen invalidation of cells and objects
// ---------------------------------------------------------------------------

enum RangeGrowFlag { RANGE_EXACT = 0, RANGE_GROWN = 1 };
// Invalidates the range's pixel rectangle in every pane of the active sheet;
// RANGE_GROWN first grows it by 2 pixels left and up and 1 right and down.
void InvalidateRange(const CellRange* range, RangeGrowFlag grow);
// Invalidates the object of the active sheet in every pane, with a margin.
void RedrawObject(int index);
// Tests watch what the model invalidates: called for every range and object
// before the window is asked (object index -1 for a range).
typedef void (*InvalidationWatcher)(const CellRange* range, int object);
extern InvalidationWatcher InvalidationHook;

// ---------------------------------------------------------------------------
// Conditional-format evaluation
// ---------------------------------------------------------------------------

// Equality for conditional formats: exact for numbers, A-Z folded for texts.
int ConditionValuesEqual(const CellValue* a, const CellValue* b);
// 1 when a > b, ranking empty < numbers < texts < logicals.
int ConditionValueGreater(const CellValue* a, const CellValue* b);
// 1 and the value of the formula text (relative to A1) evaluated at the cell
// of the active sheet; 0 when the moved copy could not be made.
int EvaluateTextAtCell(const WCHAR* text, CellValue* out, int row, int column);
// 1 when the text evaluated at the cell converts to TRUE, else 0.
int EvaluateConditionText(const WCHAR* text, int row, int column);
// The first condition that holds for the cell of the sheet, or NULL.
const FormatCondition* FindFormatCondition(const GridBody* grid, int row, int column, const CellValue* value);

// ---------------------------------------------------------------------------
// Lookup, reference and information functions
// ---------------------------------------------------------------------------

// A new address text as ADDRESS writes it (the caller frees it): the sheet text
// first when given (in apostrophes, inner ones doubled, when it needs them)
// and "!", then the cell of 0-based row and column in the notation, absNum
// choosing the absolute parts (1 both, 2 row, 3 column, 4 neither; in A1 any
// other value makes both relative, in R1C1 both absolute). NULL after the
// out-of-memory box.
WCHAR* BuildAddressText(int row, int column, int absNum, ReferenceNotation notation, const WCHAR* sheetText);
// Sets result (overwritten) to the area the text names in the notation (a
// reference, or a defined name whose definition is one; without a sheet it lies
// on defaultSheet), or to #REF!.
void ConvertTextToReference(const WCHAR* text, ReferenceNotation notation, CellValue* result, int defaultSheet);

// The one area of a reference (an area, or a list holding a single area) with
// a sheet of -1 resolved to the evaluating cell's; 0 for a list of several
// areas or any other value.
int ResolveSingleArea(const CellValue* reference, const EvalContext* context, SheetRange* out);
// The next existing cell of the range in its sheet's cell vector after *index
// (-1 to start), in vector order; NULL when none is left.
Cell* NextCellInRange(int sheet, const CellRange* range, int* index);

// The platform as INFO reads it, through routines that tests replace.
struct PlatformQueryRecord {
    int (*readCurrentDirectory)(int capacity, WCHAR* out);      // ReadCurrentDirectory
    int (*readPhysicalMemory)(double* total, double* available); // bytes; 1, or 0 when unknown
    int (*readSystemVersion)();                                  // the operating system's major version
};
extern PlatformQueryRecord PlatformQueries;

// ---------------------------------------------------------------------------
// Wide-text window wrappers
// ---------------------------------------------------------------------------

// The one crossing point between the program's UTF-16 texts and windows driven
// through their ANSI forms: texts go through the system ANSI code page in
// 1024-byte stack buffers. A text whose ANSI form exceeds 1023 bytes is cut at
// its last whole character; a text read back is cut at the last whole character
// that fits the caller's capacity, and always terminated.

// Sets the window's text (NULL = empty); the result of SetWindowTextA.
BOOL SetWindowTextWide(HWND window, const WCHAR* text);
// SetWindowTextWide on the dialog's control with that id; 0 when it is missing.
BOOL SetDlgItemTextWide(HWND dialog, int id, const WCHAR* text);
// Reads at most 1023 bytes of the window's text into out (capacity UTF-16
// units, terminator included; nothing written when capacity < 1); the ANSI
// length in bytes that GetWindowTextA returned, 0 for a missing window.
int GetWindowTextWide(HWND window, WCHAR* out, int capacity);
// GetWindowTextWide on the dialog's control with that id; same result.
int GetDlgItemTextWide(HWND dialog, int id, WCHAR* out, int capacity);
// Sends the ANSI form of the message: the text messages (EM_REPLACESEL, the
// list and combo box add, insert and exact-find messages, SB_SETTEXTA) get the
// ANSI form of the UTF-16 text in lParam; WM_GETTEXT, CB_GETLBTEXT and
// LB_GETTEXT read into a 1024-byte buffer and convert into the caller's
// UTF-16 buffer of 256 units (an item too long for the buffer is refused with
// LB_ERR or CB_ERR and an empty text). Every other message goes unchanged. The
// result of the ANSI message: indexes and lengths count ANSI bytes.
LRESULT SendMessageWide(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// SendMessageWide to the dialog's control with that id.
LRESULT SendDlgItemMessageWide(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam);
// Checks the box when the flag is nonzero, else clears it; BM_SETCHECK's result.
LRESULT SetDlgItemCheck(HWND dialog, int id, int flag);
// 1 when the box is checked; 0 when clear, indeterminate or missing.
int IsDlgItemChecked(HWND dialog, int id);

// ---------------------------------------------------------------------------
// Settings kept in the registry between runs
// ---------------------------------------------------------------------------

// Bar switches of the application window (1 shown, 0 hidden) and the status
// bar's AutoCalc function (0 none, 1 average, 2 count, 3 count of numbers,
// 4 maximum, 5 minimum, 6 sum).
extern int ToolbarShown;
extern int FormulaBarShown;
extern int StatusBarShown;
extern int AutoCalcFunction;

enum { RECENT_FILE_COUNT = 9 };
// The recent-file paths, slot 0 first; NULL for an unused slot.
extern WCHAR* RecentFiles[RECENT_FILE_COUNT];

// Where the settings live: the root (HKEY_CURRENT_USER) and the two subkeys.
// Tests point these at a key of their own.
struct SettingsStoreRecord {
    HKEY root;
    const WCHAR* optionsKey;
    const WCHAR* recentFilesKey;
};
extern SettingsStoreRecord SettingsStore;

// Band style bit that marks a band hidden in the stored layout.
enum { BAND_STYLE_HIDDEN = 8 };
// One rebar band as stored: its index in the rebar, its style and its width.
struct BandSettings {
    int position;
    int style;
    int width;
};
// The two bands (toolbar, id 7; formula bar, id 9) in rebar order: the view
// inserts them as ReadBarLayout leaves them and keeps them current while it
// runs, so SaveBarLayout finds their positions, styles and widths here.
struct BarLayoutRecord {
    BandSettings toolbar;
    BandSettings formulaBar;
    int formulaBarFirst; // 1 when the formula-bar band is inserted before the toolbar band
};
extern BarLayoutRecord BarLayout;

// The registry query with a UTF-16 value name: REG_SZ data comes back as
// UTF-16 with *size the bytes of the text and its terminator; other types raw.
// Without data only *size and *type are set. Values longer than 128 bytes fail
// with ERROR_MORE_DATA, as does a buffer too small for the data.
LONG QueryRegistryValueWide(HKEY key, const WCHAR* name, DWORD* reserved, DWORD* type, BYTE* data, DWORD* size);
// Writes a value with a UTF-16 name: REG_SZ data is converted to ANSI (at most
// 128 bytes with the terminator) and stored with its length + 1; other types raw.
LONG SetRegistryValueWide(HKEY key, const WCHAR* name, DWORD reserved, DWORD type, const BYTE* data, DWORD size);

// Reads the nine recent-file slots (slots left as they are when the key is
// missing; a missing, mistyped or over-long value leaves its slot NULL).
void LoadRecentFiles();
// Writes the nine slots, an empty string for each unused one; silent on failure.
void SaveRecentFiles();
// Frees the nine slots and clears them.
void FreeRecentFiles();
// Sets BarLayout and the bar switches from the stored layout, or the defaults
// (toolbar first, both bands clientWidth wide and shown) when no 24-byte layout
// is stored; then the status bar switch and AutoCalc function when stored.
void ReadBarLayout(int clientWidth);
// Writes BarLayout (hidden bit from the switches) and the status bar settings;
// silent when the key cannot be created.
void SaveBarLayout();
