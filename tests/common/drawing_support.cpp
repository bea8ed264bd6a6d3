// The drawing recorder, the DIB canvas and the readers of packed DIBs shared
// by every test executable. The recorder keeps a table of the objects the
// metafile creates, so that each figure carries the pen and brush in force.
#include "tests/common/drawing_support.h"

#include <stdio.h>
#include <string.h>

// The pointers point into this recording's own figures, so they hold only while the recording
// lives and its list is not changed. Texts, FindText and PointsOf all filter through here, which
// gives them drawing order too.
std::vector<const RecordedFigure*> DrawingRecording::Of(RecordedKind kind) const
{
    std::vector<const RecordedFigure*> out;
    for (const auto& f : figures) {
        if (f.kind == kind) out.push_back(&f);
    }
    return out;
}

std::vector<std::wstring> DrawingRecording::Texts() const
{
    std::vector<std::wstring> out;
    for (const auto* f : Of(RK_TEXT)) out.push_back(f->text);
    return out;
}

// The whole string must match, case included. The pointer returned belongs to the recording, so
// keep the recording in a variable while using it.
const RecordedFigure* DrawingRecording::FindText(const std::wstring& text) const
{
    for (const auto* f : Of(RK_TEXT)) {
        if (f->text == text) return f;
    }
    return NULL;
}

HDC BeginRecording()
{
    // With no reference context GDI takes the screen, and with no frame it works out the smallest
    // one around the drawing.
    return CreateEnhMetaFileW(NULL, NULL, NULL, NULL);
}

HDC BeginRecording(int width, int height)
{
    HDC screen = GetDC(NULL);
    // The frame is in 0.01 mm; the drawing itself is in device pixels.
    int mmX = GetDeviceCaps(screen, HORZSIZE), mmY = GetDeviceCaps(screen, VERTSIZE);
    int pxX = GetDeviceCaps(screen, HORZRES), pxY = GetDeviceCaps(screen, VERTRES);
    // Millimetres times 100 over pixels turns a width in pixels into frame units. On a screen 520
    // mm and 1920 pixels wide, a width of 192 gives 192 * 52000 / 1920 = 5200, which is 52 mm.
    // MulDiv keeps the product in 64 bits and rounds.
    RECT frame = {0, 0, MulDiv(width, mmX * 100, pxX), MulDiv(height, mmY * 100, pxY)};
    HDC dc = CreateEnhMetaFileW(screen, NULL, &frame, NULL);
    ReleaseDC(NULL, screen);
    return dc;
}

namespace {

// A pen or brush of the metafile's object table, or selected in its device context.
struct RecorderObject {
    bool live;      // a pen or brush made in the metafile and not deleted yet
    // Decides which half of the state a selection replaces, since one record type selects both
    // pens and brushes.
    bool isPen;
    bool isNull;
    COLORREF colour;
};

// What EMR_SAVEDC stores and EMR_RESTOREDC brings back, copied as one value. The object table
// stays outside it, because creating and deleting objects is not undone by a restore.
struct RecorderState {
    RecorderObject pen;
    RecorderObject brush;
    COLORREF textColour;
};

// The stock pens and brushes; NULL for the other stock objects (fonts,
// palettes), which leave the pen and brush alone.
bool StockObject(DWORD index, RecorderObject* out)
{
    // A stock object's index in a record has the high bit set; clearing it leaves the
    // GetStockObject constant. The results are not live, as the metafile did not create them.
    switch (index & 0x7FFFFFFF) {
    case WHITE_BRUSH: *out = {false, false, false, RGB(255, 255, 255)}; return true;
    case LTGRAY_BRUSH: *out = {false, false, false, RGB(192, 192, 192)}; return true;
    case GRAY_BRUSH: *out = {false, false, false, RGB(128, 128, 128)}; return true;
    case DKGRAY_BRUSH: *out = {false, false, false, RGB(64, 64, 64)}; return true;
    case BLACK_BRUSH: *out = {false, false, false, RGB(0, 0, 0)}; return true;
    case NULL_BRUSH: *out = {false, false, true, 0}; return true;
    case WHITE_PEN: *out = {false, true, false, RGB(255, 255, 255)}; return true;
    case BLACK_PEN: *out = {false, true, false, RGB(0, 0, 0)}; return true;
    case NULL_PEN: *out = {false, true, true, 0}; return true;
    default: return false;
    }
}

// The box of a figure record as the drawing call passed it: the metafile keeps
// boxes with inclusive right and bottom edges.
RECT PassedBox(const RECTL& box)
{
    // A box passed as 10, 10, 20, 20 is stored as 10, 10, 19, 19, and adding one to the right and
    // bottom gives the caller's numbers back.
    return RECT{box.left, box.top, box.right + 1, box.bottom + 1};
}

// A template because the compact records hold 16-bit points and the others 32-bit ones; both are
// widened to POINT.
template <typename Point>
void AddPoints(RecordedFigure* f, const Point* points, DWORD count)
{
    for (DWORD i = 0; i < count; i++) f->points.push_back(POINT{(LONG)points[i].x, (LONG)points[i].y});
}

// Call this only for the six poly records: anything not a polygon or polyline comes back as a
// Bezier.
RecordedKind PolyKind(DWORD type)
{
    switch (type) {
    case EMR_POLYGON16:
    case EMR_POLYGON: return RK_POLYGON;
    case EMR_POLYLINE16:
    case EMR_POLYLINE: return RK_POLYLINE;
    default: return RK_POLYBEZIER;
    }
}

// Parses the records of an enhanced metafile into figures.
void ReadMetafileFigures(HENHMETAFILE metafile, DrawingRecording* out)
{
    // The first call, without a buffer, only asks for the size; the second copies the records.
    UINT size = GetEnhMetaFileBits(metafile, 0, NULL);
    std::vector<BYTE> bits(size);
    GetEnhMetaFileBits(metafile, size, bits.data());
    std::vector<RecorderObject> table(256, RecorderObject{false, false, false, 0});
    // The defaults of a fresh device context: black pen, white brush, black text. Figures drawn
    // before any selection carry these, and the copy kept below is what the final state is
    // compared with.
    RecorderState state = {{false, true, false, RGB(0, 0, 0)}, {false, false, false, RGB(255, 255, 255)}, RGB(0, 0, 0)};
    const RecorderState initial = state;
    std::vector<RecorderState> saved;
    // Starts a figure with the state as it is at this moment, so records must be handled strictly
    // in file order. The box, points and text are left for each case to fill in.
    auto figure = [&](RecordedKind kind) {
        RecordedFigure f = {};
        f.kind = kind;
        f.penNull = state.pen.isNull;
        f.penColour = state.pen.colour;
        f.brushNull = state.brush.isNull;
        f.brushColour = state.brush.colour;
        f.textColour = state.textColour;
        return f;
    };
    // A new object overwrites whatever its slot held before, since indexes are reused after a
    // deletion. An index beyond the table is still counted, but cannot be selected later.
    auto create = [&](DWORD index, RecorderObject object) {
        if (index < table.size()) table[index] = object;
        out->created++;
    };
    size_t at = 0;
    // Eight bytes are the type and size that begin each record, so the loop stops when not even
    // those are left.
    while (at + 8 <= bits.size()) {
        const ENHMETARECORD* record = (const ENHMETARECORD*)&bits[at];
        const BYTE* body = &bits[at];
        switch (record->iType) {
        case EMR_POLYGON16:
        case EMR_POLYLINE16:
        case EMR_POLYBEZIER16: {
            const EMRPOLYLINE16* r = (const EMRPOLYLINE16*)body;
            RecordedFigure f = figure(PolyKind(record->iType));
            AddPoints(&f, r->apts, r->cpts);
            out->figures.push_back(f);
            break;
        }
        case EMR_POLYGON:
        case EMR_POLYLINE:
        case EMR_POLYBEZIER: {
            const EMRPOLYLINE* r = (const EMRPOLYLINE*)body;
            RecordedFigure f = figure(PolyKind(record->iType));
            AddPoints(&f, r->aptl, r->cptl);
            out->figures.push_back(f);
            break;
        }
        case EMR_RECTANGLE:
        case EMR_ELLIPSE: {
            const EMRRECTANGLE* r = (const EMRRECTANGLE*)body;
            RecordedFigure f = figure(record->iType == EMR_RECTANGLE ? RK_RECTANGLE : RK_ELLIPSE);
            f.box = PassedBox(r->rclBox);
            f.points = {POINT{f.box.left, f.box.top}, POINT{f.box.right, f.box.bottom}};
            out->figures.push_back(f);
            break;
        }
        case EMR_ROUNDRECT: {
            const EMRROUNDRECT* r = (const EMRROUNDRECT*)body;
            RecordedFigure f = figure(RK_ROUNDRECT);
            f.box = PassedBox(r->rclBox);
            f.corner = SIZE{r->szlCorner.cx, r->szlCorner.cy};
            f.points = {POINT{f.box.left, f.box.top}, POINT{f.box.right, f.box.bottom}};
            out->figures.push_back(f);
            break;
        }
        case EMR_ARC:
        case EMR_PIE: {
            const EMRARC* r = (const EMRARC*)body;  // a pie record has the same layout
            RecordedFigure f = figure(record->iType == EMR_ARC ? RK_ARC : RK_PIE);
            f.box = PassedBox(r->rclBox);
            // The order is part of the contract with the tests: the two box corners, then the
            // start point, then the end point.
            f.points = {POINT{f.box.left, f.box.top}, POINT{f.box.right, f.box.bottom},
                        POINT{r->ptlStart.x, r->ptlStart.y}, POINT{r->ptlEnd.x, r->ptlEnd.y}};
            out->figures.push_back(f);
            break;
        }
        case EMR_SETPIXELV: {
            const EMRSETPIXELV* r = (const EMRSETPIXELV*)body;
            RecordedFigure f = figure(RK_PIXEL);
            f.points = {POINT{r->ptlPixel.x, r->ptlPixel.y}};
            f.colour = r->crColor;
            out->figures.push_back(f);
            break;
        }
        case EMR_EXTTEXTOUTW: {
            const EMREXTTEXTOUTW* r = (const EMREXTTEXTOUTW*)body;
            RecordedFigure f = figure(RK_TEXT);
            // The string's offset counts from the start of the record, header included, which is
            // where body points. The length comes from nChars, so no terminator is relied on.
            f.text.assign((const WCHAR*)(body + r->emrtext.offString), r->emrtext.nChars);
            f.points = {POINT{r->emrtext.ptlReference.x, r->emrtext.ptlReference.y}};
            out->figures.push_back(f);
            break;
        }
        case EMR_BITBLT: {
            const EMRBITBLT* r = (const EMRBITBLT*)body;
            // A blit without a source bitmap, such as PatBlt makes, only paints with the brush and
            // so counts as a fill.
            RecordedFigure f = figure(r->cbBmiSrc ? RK_BLIT : RK_FILL);
            f.box = {r->xDest, r->yDest, r->xDest + r->cxDest, r->yDest + r->cyDest};
            out->figures.push_back(f);
            break;
        }
        case EMR_FILLRGN: {
            RecordedFigure f = figure(RK_FILL);
            // Only the bounds of the region are kept, not its shape.
            f.box = PassedBox(((const EMRFILLRGN*)body)->rclBounds);
            out->figures.push_back(f);
            break;
        }
        case EMR_LINETO: {
            const EMRLINETO* r = (const EMRLINETO*)body;
            RecordedFigure f = figure(RK_LINE);
            // The record holds just the end point; the start is the current position, which is not
            // tracked here.
            f.points = {POINT{r->ptl.x, r->ptl.y}};
            out->figures.push_back(f);
            break;
        }
        case EMR_CREATEPEN: {
            const EMRCREATEPEN* r = (const EMRCREATEPEN*)body;
            create(r->ihPen, RecorderObject{true, true, r->lopn.lopnStyle == PS_NULL, r->lopn.lopnColor});
            break;
        }
        case EMR_EXTCREATEPEN: {
            const EMREXTCREATEPEN* r = (const EMREXTCREATEPEN*)body;
            // An extended pen's style also carries its type, end cap and join bits, so they are
            // masked off before comparing with PS_NULL.
            create(r->ihPen,
                   RecorderObject{true, true, (r->elp.elpPenStyle & PS_STYLE_MASK) == PS_NULL, r->elp.elpColor});
            break;
        }
        case EMR_CREATEBRUSHINDIRECT: {
            const EMRCREATEBRUSHINDIRECT* r = (const EMRCREATEBRUSHINDIRECT*)body;
            create(r->ihBrush, RecorderObject{true, false, r->lb.lbStyle == BS_NULL, r->lb.lbColor});
            break;
        }
        case EMR_SELECTOBJECT: {
            DWORD index = ((const EMRSELECTOBJECT*)body)->ihObject;
            RecorderObject o = {};
            // The high bit tells stock objects from table entries. Fonts never enter the table, so
            // selecting one finds no live entry and changes neither pen nor brush, even when it
            // reuses the slot of a deleted pen.
            bool known = (index & 0x80000000) ? StockObject(index, &o) : index < table.size() && table[index].live;
            if (!(index & 0x80000000) && known) o = table[index];
            if (known && o.isPen) state.pen = o;
            else if (known) state.brush = o;
            break;
        }
        case EMR_DELETEOBJECT: {
            DWORD index = ((const EMRDELETEOBJECT*)body)->ihObject;
            if (index < table.size() && table[index].live) {
                // The state holds copies, so a deletion does not disturb the pen or brush in
                // force. Requiring a live entry keeps deleted fonts out of the count.
                table[index].live = false;
                out->deleted++;
            }
            break;
        }
        case EMR_SETTEXTCOLOR:
            state.textColour = ((const EMRSETTEXTCOLOR*)body)->crColor;
            break;
        case EMR_SAVEDC:
            saved.push_back(state);
            break;
        case EMR_RESTOREDC: {
            int relative = ((const EMRRESTOREDC*)body)->iRelative;
            // The level is relative: -1 undoes the last save, while -2 drops two and ends with the
            // state of the save before it. Running out of saved states ends the loop early.
            while (relative < 0 && !saved.empty()) {
                state = saved.back();
                saved.pop_back();
                relative++;
            }
            break;
        }
        default:
            break;
        }
        // A size below the header's own would not move past the record, and zero would repeat it
        // forever.
        if (record->nSize < 8) break;
        at += record->nSize;
    }
    // Compared by colour and null flag rather than by handle, so another solid black pen also
    // counts as restored.
    out->penRestored =
        state.pen.isPen && state.pen.isNull == initial.pen.isNull && state.pen.colour == initial.pen.colour;
    out->brushRestored = state.brush.isNull == initial.brush.isNull && state.brush.colour == initial.brush.colour;
    out->finalTextColour = state.textColour;
}

}  // namespace

DrawingRecording EndRecording(HDC dc)
{
    DrawingRecording recording;
    // Closing ends the device context, so the caller must not use dc afterwards. If it fails, the
    // recording comes back empty with both restored flags false.
    HENHMETAFILE metafile = CloseEnhMetaFile(dc);
    if (!metafile) return recording;
    ReadMetafileFigures(metafile, &recording);
    // The figures hold copies of everything they need, so the metafile can go.
    DeleteEnhMetaFile(metafile);
    return recording;
}

std::vector<std::vector<POINT>> PointsOf(const DrawingRecording& recording, RecordedKind kind)
{
    std::vector<std::vector<POINT>> out;
    for (const auto* f : recording.Of(kind)) out.push_back(f->points);
    return out;
}

DibCanvas::DibCanvas(int w, int h, COLORREF background) : width(w), height(h)
{
    BITMAPINFO info;
    memset(&info, 0, sizeof info);
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = w;
    // A negative height puts the top row first, so pixel (x, y) is simply pixels[y * width + x];
    // at 32 bits a row needs no padding.
    info.bmiHeader.biHeight = -h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = NULL;
    bitmap = CreateDIBSection(NULL, &info, DIB_RGB_COLORS, &bits, NULL, 0);
    pixels = (uint32_t*)bits;
    dc = CreateCompatibleDC(NULL);
    // The context's original bitmap is remembered because the destructor must select it back
    // before the canvas's own can be deleted.
    previous = SelectObject(dc, bitmap);
    HBRUSH brush = CreateSolidBrush(background);
    RECT all = {0, 0, w, h};
    FillRect(dc, &all, brush);
    DeleteObject(brush);
}

DibCanvas::~DibCanvas()
{
    // The order matters: a bitmap still selected into a device context cannot be deleted.
    SelectObject(dc, previous);
    DeleteDC(dc);
    DeleteObject(bitmap);
}

COLORREF DibCanvas::Pixel(int x, int y) const
{
    // GDI may batch its drawing calls; flushing makes them reach the bitmap before its memory is
    // read directly.
    GdiFlush();
    if (x < 0 || y < 0 || x >= width || y >= height) return CLR_INVALID;
    uint32_t p = pixels[y * width + x];
    // The section stores blue in the lowest byte while a COLORREF has red there, so 0x00FF8000
    // reads as RGB(255, 128, 0).
    return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
}

// Parts of the range beyond the canvas read as CLR_INVALID, so they add nothing when counting a
// real colour.
int DibCanvas::Count(COLORREF colour, int left, int top, int right, int bottom) const
{
    int n = 0;
    for (int y = top; y < bottom; y++) {
        for (int x = left; x < right; x++) n += Pixel(x, y) == colour;
    }
    return n;
}

int DibCanvas::CountOutside(const RECT& rect, COLORREF colour) const
{
    int n = 0;
    for (int y = 0; y < height; y++) {
        for (int x = 0; x < width; x++) {
            POINT p = {x, y};
            // PtInRect leaves out the right and bottom edges, so pixels on those edges count as
            // outside.
            if (!PtInRect(&rect, p) && Pixel(x, y) != colour) n++;
        }
    }
    return n;
}

void DibCanvas::Save(const char* path) const
{
    FILE* file = fopen(path, "wb");
    if (!file) return;
    // File rows are padded to a multiple of four bytes: a width of 5 needs 15 bytes and gets 16.
    int stride = (width * 3 + 3) & ~3;
    // The signature spells "BM" in little-endian order, and 54 is the 14-byte file header plus the
    // 40-byte info header, where the pixels begin.
    BITMAPFILEHEADER fh = {0x4D42, (DWORD)(54 + stride * height), 0, 0, 54};
    BITMAPINFOHEADER ih;
    memset(&ih, 0, sizeof ih);
    ih.biSize = sizeof ih;
    ih.biWidth = width;
    ih.biHeight = height;
    ih.biPlanes = 1;
    ih.biBitCount = 24;
    fwrite(&fh, sizeof fh, 1, file);
    fwrite(&ih, sizeof ih, 1, file);
    std::vector<uint8_t> row(stride, 0);
    // The positive height in the header means bottom row first, so the canvas is walked upwards.
    for (int y = height - 1; y >= 0; y--) {
        for (int x = 0; x < width; x++) {
            uint32_t p = pixels[y * width + x];
            row[3 * x] = p & 0xFF;
            row[3 * x + 1] = (p >> 8) & 0xFF;
            row[3 * x + 2] = (p >> 16) & 0xFF;
        }
        fwrite(row.data(), 1, stride, file);
    }
    fclose(file);
}

RECT InkBox(const DibCanvas& canvas, COLORREF background, const RECT& within)
{
    // The lambda picks the template overload, which does the scan.
    return InkBox([&](int x, int y) { return canvas.Pixel(x, y); }, background, within);
}

bool SamePixels(const DibCanvas& a, const DibCanvas& b)
{
    GdiFlush();
    // The sizes are compared first, so memcmp runs only over buffers of equal length. It compares
    // all four bytes of a pixel, including the high one that Pixel leaves out.
    return a.width == b.width && a.height == b.height &&
           memcmp(a.pixels, b.pixels, (size_t)a.width * a.height * sizeof(uint32_t)) == 0;
}

COLORREF SystemPixel(int index)
{
    DibCanvas canvas(1, 1);
    RECT one = {0, 0, 1, 1};
    // The brush belongs to the system and must not be deleted here.
    FillRect(canvas.dc, &one, GetSysColorBrush(index));
    return canvas.Pixel(0, 0);
}

// Built byte by byte, so the address needs no alignment.
static uint32_t LoadU16(const uint8_t* p) { return (uint32_t)p[0] | (uint32_t)p[1] << 8; }
static uint32_t LoadU32(const uint8_t* p) { return LoadU16(p) | LoadU16(p + 2) << 16; }

COLORREF PackedDibPixel(const uint8_t* dib, int x, int y)
{
    // The header's first field is its own size, which tells the two layouts apart: a core header
    // has 16-bit dimensions at offsets 4 and 6, an info header 32-bit ones at 4 and 8.
    uint32_t header = LoadU32(dib);
    int core = header == 12;
    int width = core ? (int)LoadU16(dib + 4) : (int32_t)LoadU32(dib + 4);
    int height = core ? (int)LoadU16(dib + 6) : (int32_t)LoadU32(dib + 8);
    int bits = (int)LoadU16(dib + (core ? 10 : 14));
    // A core header's table has an entry for every index; an info header states its count.
    uint32_t colours = core ? (bits <= 8 ? 1u << bits : 0) : LoadU32(dib + 32);
    // Core tables hold three-byte entries, info tables four with a reserved byte; both start blue,
    // green, red.
    int entry = core ? 3 : 4;
    // Rows are rounded up to whole 32-bit units: 10 pixels of 4 bits are 40 bits, which take 8
    // bytes.
    uint32_t rowSize = ((uint32_t)width * bits + 31) / 32 * 4;
    const uint8_t* table = dib + header;
    // Rows are stored bottom first, so y = 0 is the last one. The table is skipped by its stated
    // count, even for 24-bit pixels.
    const uint8_t* row = table + entry * colours + (size_t)(height - 1 - y) * rowSize;
    if (bits == 24) return RGB(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
    // The leftmost pixel sits in the highest bits of a byte. At 4 bits, x = 3 is in byte 1 with
    // shift 8 - 4 - 4 = 0, the low half; at 1 bit, x = 10 is in byte 1 with shift 5.
    int index = (row[x * bits / 8] >> (8 - bits - (x * bits) % 8)) & ((1 << bits) - 1);
    if ((uint32_t)index >= colours) return CLR_INVALID;
    const uint8_t* c = table + entry * index;
    return RGB(c[2], c[1], c[0]);
}

COLORREF RowsPixel(const uint8_t* rows, int width, int height, int x, int y)
{
    // Each row is padded to four bytes, so a width of 5 steps by 16, and y = 0 is the last row in
    // memory.
    const uint8_t* p = rows + (size_t)(height - 1 - y) * ((3 * width + 3) & ~3) + 3 * x;
    return RGB(p[2], p[1], p[0]);
}

// Lets googletest compare points, also inside the vectors PointsOf returns.
bool operator==(const POINT& a, const POINT& b)
{
    return a.x == b.x && a.y == b.y;
}

// Googletest finds this by argument-dependent lookup, so it must stay in the global namespace with
// POINT; failures then show coordinates instead of raw bytes.
void PrintTo(const POINT& p, std::ostream* os)
{
    *os << "(" << p.x << ", " << p.y << ")";
}

bool operator==(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

void PrintTo(const RECT& r, std::ostream* os)
{
    *os << "{" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << "}";
}
