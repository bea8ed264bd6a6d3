// The BIFF formula token format: token sizes in the three layouts, the error
// bytes, the EXTERNSHEET numbering of this program's writers and the test for
// calls of volatile functions. The token reader and the compiler walk token
// strings only through FormulaTokenSize, which never steps past a length.
#include "files/workbook_file.h"
#include "files/files.h"
#include "workbook/workbook.h"
#include "workbook/workbooks.h"
#include "workbook/byte_order.h"

// Bytes of a token with a fixed size, id included; 0 where the token
// describes its own size (tStr, the extended token, tAttr).
struct TokenSizeRow {
    uint8_t biff8;
    uint8_t biff5;      // also Pocket Excel
};

static const TokenSizeRow TokenSizes[0x40] = {
    // BIFF8 BIFF5    id   token
    {1, 1},     // 0x00 unknown
    {5, 5},     // 0x01 tExp
    {5, 5},     // 0x02 tTbl
    {1, 1},     // 0x03 tAdd
    {1, 1},     // 0x04 tSub
    {1, 1},     // 0x05 tMul
    {1, 1},     // 0x06 tDiv
    {1, 1},     // 0x07 tPower
    {1, 1},     // 0x08 tConcat
    {1, 1},     // 0x09 tLT
    {1, 1},     // 0x0A tLE
    {1, 1},     // 0x0B tEQ
    {1, 1},     // 0x0C tGE
    {1, 1},     // 0x0D tGT
    {1, 1},     // 0x0E tNE
    {1, 1},     // 0x0F tIsect
    {1, 1},     // 0x10 tUnion
    {1, 1},     // 0x11 tRange
    {1, 1},     // 0x12 tUplus
    {1, 1},     // 0x13 tUminus
    {1, 1},     // 0x14 tPercent
    {1, 1},     // 0x15 tParen
    {1, 1},     // 0x16 tMissArg
    {0, 0},     // 0x17 tStr: by count and flags
    {0, 0},     // 0x18 extended token: by sub-id
    {0, 0},     // 0x19 tAttr: the choose form by its count
    {1, 1},     // 0x1A unknown
    {1, 1},     // 0x1B unknown
    {2, 2},     // 0x1C tErr
    {2, 2},     // 0x1D tBool
    {3, 3},     // 0x1E tInt
    {9, 9},     // 0x1F tNum
    {8, 8},     // 0x20 tArray (value and array classes; the reference class counts one byte)
    {3, 3},     // 0x21 tFunc
    {4, 4},     // 0x22 tFuncVar
    {5, 15},    // 0x23 tName
    {5, 4},     // 0x24 tRef
    {9, 7},     // 0x25 tArea
    {7, 7},     // 0x26 tMemArea
    {7, 7},     // 0x27 tMemErr
    {7, 7},     // 0x28 tMemNoMem
    {3, 3},     // 0x29 tMemFunc
    {5, 4},     // 0x2A tRefErr
    {9, 7},     // 0x2B tAreaErr
    {5, 4},     // 0x2C tRefN
    {9, 7},     // 0x2D tAreaN
    {3, 3},     // 0x2E tMemAreaN
    {3, 3},     // 0x2F tMemNoMemN
    {1, 1},     // 0x30 unknown
    {1, 1},     // 0x31 unknown
    {1, 1},     // 0x32 unknown
    {1, 1},     // 0x33 unknown
    {1, 1},     // 0x34 unknown
    {1, 1},     // 0x35 unknown
    {1, 1},     // 0x36 unknown
    {1, 1},     // 0x37 unknown
    {1, 1},     // 0x38 unknown
    {7, 25},    // 0x39 tNameX
    {7, 18},    // 0x3A tRef3d
    {11, 21},   // 0x3B tArea3d
    {7, 18},    // 0x3C tRefErr3d
    {11, 21},   // 0x3D tAreaErr3d
    {1, 1},     // 0x3E unknown
    {1, 1},     // 0x3F unknown
};
static_assert(sizeof TokenSizes / sizeof TokenSizes[0] == 0x40, "one row per reference-class id");

// The error bytes of the ErrorCodes 0 to 6.
static const uint8_t ErrorTokenBytes[ERR_NA + 1] = {
    0,      // ERR_NULL   #NULL!
    7,      // ERR_DIV0   #DIV/0!
    15,     // ERR_VALUE  #VALUE!
    23,     // ERR_REF    #REF!
    29,     // ERR_NAME   #NAME?
    36,     // ERR_NUM    #NUM!
    42,     // ERR_NA     #N/A
};

TokenLayout GetTokenLayout(int version, int target)
{
    // BIFF8 strings always carry the flags byte that Pocket Excel adds to BIFF5.
    if (version == FORMULA_BIFF8) return LAYOUT_BIFF8;
    return target == TARGET_POCKET ? LAYOUT_POCKET : LAYOUT_BIFF5;
}

uint8_t TokenBaseId(uint8_t id)
{
    if (id < 0x20 || id >= 0x80) return id;
    return (uint8_t)((id & 0x1F) | 0x20);
}

// The size of an extended token by its sub-id.
static int ExtendedTokenSize(int subId)
{
    if (subId == 10 || subId == 11) return 15;
    if (subId == 1 || subId == 2 || subId == 3 || subId == 6 || subId == 7 || (subId >= 12 && subId <= 16) ||
        subId == 29) {
        return 6;
    }
    return 1;
}

int FormulaTokenSize(const uint8_t* tokens, int offset, int length, TokenLayout layout)
{
    if (offset < 0 || offset >= length) return 0;
    const uint8_t* token = tokens + offset;
    int left = length - offset;
    uint8_t id = token[0];
    int size;
    if (id >= 0x80 || id == tArray) {
        size = 1;
    } else if (id == tStr) {
        if (layout == LAYOUT_BIFF5) {
            if (left < 2) return 0;
            size = 2 + token[1];
        } else {
            if (left < 3) return 0;
            size = 3 + token[1] * (token[2] ? 2 : 1);
        }
    } else if (id == tExtended) {
        size = left < 2 ? 1 : ExtendedTokenSize(token[1]);
    } else if (id == tAttr) {
        if (left < 4) return 0;
        size = (token[1] & ATTR_CHOOSE) ? 6 + 2 * LoadU16(token + 2) : 4;
    } else {
        const TokenSizeRow& row = TokenSizes[TokenBaseId(id) & 0x3F];
        size = layout == LAYOUT_BIFF8 ? row.biff8 : row.biff5;
    }
    return size <= left ? size : 0;
}

uint8_t ErrorCodeToTokenByte(int code)
{
    return ErrorTokenBytes[(code >= 0 && code <= ERR_NA) ? code : ERR_NA];
}

int TokenByteToErrorCode(uint8_t tokenByte)
{
    for (int code = 0; code <= ERR_NA; code++) {
        if (ErrorTokenBytes[code] == tokenByte) return code;
    }
    return ERR_NA;
}

int GetExternSheetIndex(int version, int sheet)
{
    Workbook* book = CurrentWorkbook();
    int addins = book && book->addinCount > 0 ? 1 : 0;
    int sheetNames = book && HasSheetLevelNames(book) ? 1 : 0;
    int sheets = book ? book->sheetCount : 0;
    int biff8 = version == FORMULA_BIFF8;
    if (sheet >= 0) return biff8 ? sheet + addins : -(sheet + 1) - addins;
    if (sheet == -1) return 0;
    if (sheet == -2) return biff8 ? sheets + addins : -(sheets + 1) - addins;
    return biff8 ? sheetNames + sheets + addins : sheetNames + sheets + addins + 1;
}

ExternSheetRangeTable ExternSheetRanges;

int FirstExternSheetRangeIndex()
{
    Workbook* book = CurrentWorkbook();
    if (!book) return 0;
    // After the entry that GetExternSheetIndex gives -3, which the writer puts
    // in place whenever ranges follow it.
    return (book->addinCount > 0 ? 1 : 0) + book->sheetCount + HasSheetLevelNames(book) + 1;
}

int GetExternSheetRangeIndex(int first, int last)
{
    ExternSheetRangeTable* table = &ExternSheetRanges;
    int i = 0;
    while (i < table->count && !(table->first[i] == first && table->last[i] == last)) i++;
    if (i == table->count) {
        if (table->count == EXTERN_SHEET_RANGE_LIMIT) return -1;
        table->first[i] = (uint16_t)first;
        table->last[i] = (uint16_t)last;
        table->count++;
    }
    return FirstExternSheetRangeIndex() + i;
}

int HasVolatileCall(const uint8_t* tokens, int length, const uint16_t* functions, int count, TokenLayout layout)
{
    for (int offset = 0; offset < length;) {
        int size = FormulaTokenSize(tokens, offset, length, layout);
        if (size == 0) return 0;
        uint8_t id = TokenBaseId(tokens[offset]);
        int number = -1;
        if (id == tFunc) number = LoadU16(tokens + offset + 1);
        if (id == tFuncVar) number = LoadU16(tokens + offset + 2);
        for (int i = 0; i < count && number >= 0; i++) {
            if (functions[i] == number) return 1;
        }
        offset += size;
    }
    return 0;
}
