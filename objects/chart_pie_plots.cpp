// The circular plots: pie (the first series as slices, coloured by category),
// doughnut (every series as a ring in its own colour around a white hole) and
// radar (a spoke per category, a closed line per series). Angles are radians
// clockwise from 12 o'clock.
// Data labels are drawn after every shape.
#include "objects/charts.h"
#include "workbook/workbook.h"
#include "workbook/values.h"
#include "workbook/memory.h"
#include "workbook/number_formats.h"

#include <math.h>

// Draws the circular charts into the plot rectangle and device context held in the shared
// ChartLayout. PlotPie and PlotRadar are the entry points: each takes label space off the
// rectangle, derives a centre and radius from what remains, draws series by series, and calls
// DrawQueuedLabels last. DrawSeriesSlices and DrawRadarSeries turn values into angles or distances
// and queue their label texts on the way. Text is measured while its font is selected, so font
// selection has to bracket the measuring code. A chart left without a positive radius ends early,
// before a shape is drawn.
static const double TwoPi = 6.283185307179586;
static const double OutlineStep = 0.0349065850398866;   // 2 degrees

// The point at angle a and distance d from the centre.
static POINT PointAt(int cx, int cy, double a, double d)
{
    POINT p = {TruncatePixel(cx + d * sin(a)), TruncatePixel(cy - d * cos(a))};
    return p;
}

static int ElementCount(const CellValue* value)
{
    // Zero for anything but an array lets callers loop over the result without testing the type
    // first.
    return value->type == VAL_ARRAY ? value->array.rows * value->array.columns : 0;
}

// Category label i of the first series for pie labels: a number with 15 digits, a text; NULL otherwise.
static const WCHAR* PieCategoryLabel(const SeriesData* data, int i)
{
    // There may be fewer categories than values, so slices past the last category get no category
    // text.
    if (i >= ElementCount(&data[0].categories)) return NULL;
    const CellValue* element = &data[0].categories.array.items[i];
    if (element->type == VAL_NUMBER || element->type == VAL_TEXT) return ChartElementText(element);
    return NULL;
}

// ---------------------------------------------------------------------------
// Pie and doughnut
// ---------------------------------------------------------------------------

// Room for the slice labels of a pie around the circle.
static void ReservePieLabelSpace(const SeriesData* first)
{
    int flags = first->labelFlags & 0x37;
    RECT* plot = &ChartLayout.plot;
    HFONT old = SelectChartFont(first->labelFont);
    int height = MeasureChartText(L"1").cy;
    // Flags 0x16 stack the category over the percentage, so two lines are reserved: a text height
    // of 14 takes 38 pixels above and below instead of 24. The 10 matches the gap DrawSeriesSlices
    // leaves between circle and label.
    int d = flags == 0x16 ? 2 * height + 10 : height + 10;
    plot->top += d;
    plot->bottom -= d;
    int widest = 0;
    int count = ElementCount(&first->values);
    for (int i = 0; count > 0 && i < count; i++) {
        const WCHAR* text = NULL;
        if (flags == 0x01) text = NumberToText(ChartElementNumber(&first->values.array.items[i]), 15);
        else if (flags == 0x10 || flags == 0x16) text = PieCategoryLabel(first, i);
        if (text) {
            int w = MeasureChartText(text).cx;
            if (w > widest) widest = w;
        }
    }
    // Percentages are measured by one fixed sample, so the total of the series is not needed at
    // this point.
    if (count > 0 && (flags == 0x02 || flags == 0x16)) {
        int w = MeasureChartText(L"99%").cx;
        if (w > widest) widest = w;
    }
    RestoreChartFont(old);
    // The widest label is reserved on both sides, as any slice may end up left or right. Without
    // values only the gap of 10 is taken.
    int e = count > 0 ? 10 + widest : 10;
    plot->left += e;
    plot->right -= e;
}

// The two label texts of a slice, one above the other in their box, queued
// outside a pie or in the middle of a ring.
static void QueueSliceLabel(const SeriesData* data, const SeriesData* series, int i, double v, double total,
                            POINT anchor, double middle, int doughnut)
{
    int flags = series->labelFlags & 0x37;
    WCHAR text[2 * RENDERED_NUMBER_CAPACITY] = L"";
    const WCHAR* text1 = NULL;
    if (flags == 0x01) text1 = NumberToText(v, 15);
    else if (flags == 0x10 || flags == 0x16) text1 = PieCategoryLabel(data, i);
    // The first text is copied before FormatNumber runs, so the joined label does not depend on
    // the returned string staying unchanged. The copy holds at most RENDERED_NUMBER_CAPACITY - 1
    // characters.
    if (text1) lstrcpynW(text, text1, RENDERED_NUMBER_CAPACITY);
    const WCHAR* text2 = (flags & 0x02) ? FormatNumber(v / total, L"0%", NULL, 0, NULL) : NULL;
    if (!text1 && !text2) return;
    SIZE size1 = {0, 0}, size2 = {0, 0};
    if (text1) size1 = MeasureChartText(text);
    if (text2) {
        size2 = MeasureChartText(text2);
        int length = lstrlenW(text);
        // The line break overwrites the terminator of the first text and the copy below writes a
        // new one. The first text and its break fill at most half the buffer, which leaves a full
        // RENDERED_NUMBER_CAPACITY for the second.
        if (text1) text[length++] = 10;
        lstrcpynW(text + length, text2, RENDERED_NUMBER_CAPACITY);
    }
    int w = size1.cx > size2.cx ? size1.cx : size2.cx;
    int hs = size1.cy + size2.cy;
    int x, y;
    if (doughnut) {
        x = anchor.x - w / 2;
        y = anchor.y - hs / 2;
    } else {
        // Slides the box with the angle so that it always lies outward of the anchor. At 3 o'clock
        // the sine is 1 and the box starts at the anchor; at 9 o'clock it is -1, so a box 40 wide
        // starts 40 to the left and ends there; at 12 o'clock it is centred and stands on top of
        // the anchor.
        x = anchor.x - TruncatePixel((1 - sin(middle)) * w / 2);
        y = anchor.y - TruncatePixel((1 + cos(middle)) * hs / 2);
    }
    QueueChartLabel(x, y, series->labelFont, text);
}

// The graphics system draws a wedge whose two arc ends meet as a whole disc.
// Radial points far out along the rays, rounded rather than truncated, keep a
// thin slice's directions true; a slice below a half turn whose ends still
// meet on the circle is too thin to show and is left out.
static const double RadialReach = 64;

static POINT RoundedPointAt(int cx, int cy, double a, double d)
{
    // Adding 0.5 before floor rounds to the nearest pixel, also for negative coordinates, which
    // far points can have: 10.6 becomes 11 and -2.3 becomes -2.
    POINT p = {TruncatePixel(floor(cx + d * sin(a) + 0.5)), TruncatePixel(floor(cy - d * cos(a) + 0.5))};
    return p;
}

// Draws series s as wedges of a disc with outer radius R; r is the radius of the whole chart, from
// which the ring width is worked out. A doughnut ring is a full disc here too, and PlotPie covers
// its inside afterwards.
static void DrawSeriesSlices(const ChartRecord* chart, const SeriesData* data, int s, int cx, int cy, int R, int r)
{
    HDC dc = ChartLayout.dc;
    const SeriesData* series = &data[s];
    int doughnut = chart->type == CHART_DOUGHNUT;
    int count = ElementCount(&series->values);
    double total = 0;
    // Negative values add their size to the total but get no slice, so the circle then stays
    // partly open. Values 3, -1 and 4 total 8: the slices take 135 and 180 degrees, and 45 degrees
    // remain empty at the end.
    for (int i = 0; i < count; i++) total += fabs(ChartElementNumber(&series->values.array.items[i]));
    double a0 = 0;
    // The font stays selected through the whole loop because QueueSliceLabel measures its texts
    // with it.
    HFONT oldFont = (series->labelFlags & 0x37) ? SelectChartFont(series->labelFont) : NULL;
    for (int i = 0; i < count; i++) {
        double v = ChartElementNumber(&series->values.array.items[i]);
        // A skipped value leaves a0 alone, so the next slice starts where the last drawn one
        // ended. Past this test v is positive and so is the total, which makes the divisions by it
        // defined.
        if (!(v > 0)) continue;
        double sweep = v * TwoPi / total, a1 = a0 + sweep;
        int outline = SliceOutlineIndex(series), fill = SliceFillIndex(chart, data, s, i);
        HBRUSH brush = CreateSolidBrush(ChartColour(fill, 9));
        // Pattern 0 lets the pen draw the outline itself. For other patterns the pen takes the
        // fill's index so that no separate edge is meant to show, and the outline, if there is
        // one, is drawn further down.
        HPEN pen = CreatePen(PS_SOLID, 1, ChartColour(series->linePattern == 0 ? outline : fill, 8));
        HGDIOBJ oldPen = SelectObject(dc, pen), oldBrush = SelectObject(dc, brush);
        POINT end = RoundedPointAt(cx, cy, a1, R), start = RoundedPointAt(cx, cy, a0, R);
        // A single slice filling the circle also has meeting ends, but its sweep is at least a
        // half turn, so it passes and comes out as the whole disc.
        if (end.x != start.x || end.y != start.y || sweep >= TwoPi / 2) {
            // Pie runs counterclockwise from its first radial to its second, while the angles here
            // grow clockwise, so the end angle goes first. Swapping the two would fill the rest of
            // the circle instead. With R at 100 the radials lie 6400 pixels out, where a pixel of
            // rounding hardly turns the ray.
            POINT from = RoundedPointAt(cx, cy, a1, R * RadialReach), to = RoundedPointAt(cx, cy, a0, R * RadialReach);
            Pie(dc, cx - R, cy - R, cx + R, cy + R, from.x, from.y, to.x, to.y);
        }
        // The old objects go back before the deletes, since a pen or brush must not be deleted
        // while selected into a device context.
        SelectObject(dc, oldBrush);
        SelectObject(dc, oldPen);
        DeleteObject(brush);
        DeleteObject(pen);
        if (series->linePattern != 0 && series->linePattern != 5) {
            POINT previous = {cx, cy};
            // The first segment runs from the centre to the arc at a0, the next ones are short
            // chords. The loop stops at least one step before a1, so the closing chord can land
            // exactly on a1 before the line returns to the centre.
            for (double a = a0; a <= a1 - OutlineStep; a += OutlineStep) {
                POINT p = PointAt(cx, cy, a, R);
                DrawPatternLine(dc, series->linePattern, previous.x, previous.y, p.x, p.y, series->lineColour);
                previous = p;
            }
            POINT last = PointAt(cx, cy, a1, R);
            DrawPatternLine(dc, series->linePattern, previous.x, previous.y, last.x, last.y, series->lineColour);
            DrawPatternLine(dc, series->linePattern, last.x, last.y, cx, cy, series->lineColour);
        }
        if (series->labelFlags & 0x37) {
            double middle = a0 + sweep / 2;
            // Must stay the same formula as in PlotPie, or the labels leave the middle of their
            // rings.
            int ring = (r / 2) / chart->seriesCount;
            // Halfway between the ring's edges R and R - ring: with r at 100 and two series the
            // ring is 25 wide, and the outer labels sit at (200 - 25) / 2 = 87.
            double distance = doughnut ? (2 * R - ring) / 2 : R + 10;
            QueueSliceLabel(data, series, i, v, total, PointAt(cx, cy, middle, distance), middle, doughnut);
        }
        a0 = a1;
    }
    RestoreChartFont(oldFont);
}

// The order matters: label space comes off the rectangle first, then the rest is made square, then
// the rings are drawn from the outside in.
void PlotPie(const ChartRecord* chart, const SeriesData* data)
{
    int doughnut = chart->type == CHART_DOUGHNUT;
    RECT* plot = &ChartLayout.plot;
    BeginChartPlot();
    if (!doughnut && (data[0].labelFlags & 0x37)) ReservePieLabelSpace(&data[0]);
    int w = plot->right - plot->left, h = plot->bottom - plot->top;
    // A 300 by 200 plot loses 50 on each side, which gives a radius of 100. In the other case
    // moving the top is enough, because centre and radius are taken from the left, right and top
    // edges alone.
    if (w > h) {
        plot->left += (w - h) / 2;
        plot->right -= (w - h) / 2;
    } else {
        plot->top += (h - w) / 2;
    }
    int r = (plot->right - plot->left) / 2;
    if (r <= 0) return;
    int cx = plot->left + r, cy = plot->top + r;
    // Half the radius is shared out among the rings, so the hole keeps at least the other half.
    // seriesCount must not be zero, even for a pie.
    int ring = (r / 2) / chart->seriesCount;
    int R = r;
    // The last series is outermost and the first innermost. Each disc covers the middle of the one
    // before, so the reverse order would hide the inner rings. With r at 100 and three series the
    // radii are 100, 84 and 68, and the hole gets 52. A series that is not drawn still uses up its
    // ring width.
    for (int s = doughnut ? chart->seriesCount - 1 : 0; s >= 0; s--) {
        if (chart->series[s].parentSeries == 0 && data[s].values.type == VAL_ARRAY && R > 0)
            DrawSeriesSlices(chart, data, s, cx, cy, R, r);
        R -= ring;
        if (!doughnut) break;
    }
    if (doughnut && R > 0) {
        HDC dc = ChartLayout.dc;
        HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
        HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(WHITE_BRUSH));
        Ellipse(dc, cx - R, cy - R, cx + R, cy + R);
        SelectObject(dc, oldBrush);
        SelectObject(dc, oldPen);
    }
    DrawQueuedLabels();
}

// ---------------------------------------------------------------------------
// Radar
// ---------------------------------------------------------------------------

// Category label i of the first series: a number in its category format, a text, else empty.
static const WCHAR* RadarCategoryLabel(const SeriesData* data, int i)
{
    // There is no range check, unlike in PieCategoryLabel: i must be below the category count,
    // which PlotRadar ensures by limiting its label count.
    const CellValue* element = &data[0].categories.array.items[i];
    if (element->type == VAL_NUMBER) return FormatAxisValue(element->number, data[0].categoryFormat);
    return ChartElementText(element);
}

static void RadarLine(int x0, int y0, int x1, int y1)
{
    POINT points[2] = {{x0, y0}, {x1, y1}};
    // Uses whichever pen is selected in the chart's device context, so callers select one first.
    Polyline(ChartLayout.dc, points, 2);
}

// Where a category label's top-left corner goes, by the label's place round
// the circle; the label at 12 o'clock stands `lift` pixels higher, clear of
// the top value label.
static POINT PlaceRadarLabel(int i, int n, int cx, int cy, int radius, SIZE size, int lift)
{
    double a = TwoPi * i / n, r3 = radius + 3, s = sin(a), c = cos(a);
    int w = size.cx, h = size.cy;
    POINT p;
    // The tests run clockwise and depend on their order, each one taking what the earlier ones
    // left. Labels exactly at 3, 6 and 9 o'clock exist only when n divides evenly and are centred
    // on their spoke; the others touch it with the corner nearest the circle. With n at 5, label 1
    // goes upper right, 2 lower right, 3 lower left and 4 upper left.
    if (i == 0) {
        p.x = cx - w / 2;
        p.y = cy - h - radius - 3 - lift;
    } else if (n % 4 == 0 && i == n / 4) {
        p.x = cx + radius + 3;
        p.y = cy - h / 2;
    } else if (i <= n / 4) {
        p.x = TruncatePixel(cx + r3 * s);
        p.y = TruncatePixel(cy - r3 * c - h);
    } else if (n % 2 == 0 && i == n / 2) {
        p.x = cx - w / 2;
        p.y = cy + radius + 3;
    } else if (i <= n / 2) {
        p.x = TruncatePixel(cx + r3 * s);
        p.y = TruncatePixel(cy - r3 * c);
    } else if (n % 4 == 0 && i == 3 * n / 4) {
        p.x = cx - w - radius - 3;
        p.y = cy - h / 2;
    } else if (i <= 3 * n / 4) {
        p.x = TruncatePixel(cx + r3 * s - w);
        p.y = TruncatePixel(cy - r3 * c);
    } else {
        p.x = TruncatePixel(cx + r3 * s - w);
        p.y = TruncatePixel(cy - r3 * c - h);
    }
    return p;
}

// The category labels round a radar, as a row of labels.
struct RadarLabelRow {
    const SeriesData* data;
    // The number of spokes, which sets the angles; there may be fewer labels than this.
    int n;
    // The radius after PlotRadar has shrunk it to fit the labels.
    int cx, cy, radius;
    int lift;       // how much higher the 12 o'clock label stands
};

// Callback for ChooseLabelStep and PlaceLabelRow; context is a RadarLabelRow. An empty text
// returns NULL and leaves box untouched. The category font must be selected during the call, as
// the box is measured here.
static const WCHAR* RadarLabelOf(const void* context, int i, RECT* box)
{
    const RadarLabelRow* row = (const RadarLabelRow*)context;
    const WCHAR* text = RadarCategoryLabel(row->data, i);
    if (!text[0]) return NULL;
    SIZE size = MeasureChartText(text);
    POINT p = PlaceRadarLabel(i, row->n, row->cx, row->cy, row->radius, size, row->lift);
    SetRect(box, p.x, p.y, p.x + size.cx, p.y + size.cy);
    return text;
}

// The lines, markers and queued data labels of radar series s.
static void DrawRadarSeries(const ChartRecord* chart, const SeriesData* data, int s, int n, int cx, int cy,
                            int radius, int reach)
{
    HDC dc = ChartLayout.dc;
    const ChartAxis* axis = &chart->valueAxis;
    const SeriesData* series = &data[s];
    double span = AxisSpan(axis);
    int logarithmic = (axis->flags & AXIS_LOGARITHMIC) != 0;
    int count = ElementCount(&series->values);
    // Values beyond the last spoke are dropped; they would otherwise start a second turn round the
    // circle.
    if (count > n) count = n;
    POINT* points = NULL;
    int* present = NULL;
    // The second allocation is tried only if the first succeeded, and when it fails the first
    // block is released before returning.
    if (!AllocOrComplain(&points, (size_t)count * sizeof(POINT)) ||
        !AllocOrComplain(&present, (size_t)count * sizeof(int))) {
        FreeAndNull(&points);
        return;
    }
    HFONT old = (series->labelFlags & 0x37) ? SelectChartFont(series->labelFont) : NULL;
    for (int j = 0; j < count; j++) {
        double v = ChartElementNumber(&series->values.array.items[j]);
        // A logarithmic axis has no place for zero or negative values. They keep their index, so
        // later points stay on their own spokes, but get no line, marker or label.
        present[j] = !logarithmic || v > 0;
        // The value is first turned into whole pixels on the reach and then scaled to the radius,
        // the same two steps the gridlines take. Halfway up the axis with reach 120 and radius 90,
        // d is 60 and the distance 45. The 64-bit product cannot overflow as an int product could.
        int d = TruncatePixel(AxisOffset(axis, v) * reach / span);
        double distance = (double)((int64_t)d * radius / reach);
        points[j] = PointAt(cx, cy, TwoPi * j / n, distance);
        if (!present[j] || !(series->labelFlags & 0x37)) continue;
        const WCHAR* text = ChartDataLabel(series->labelFlags, v, data, j);
        if (!text) continue;
        SIZE size = MeasureChartText(text);
        double a = TwoPi * j / n, l = distance + 10;
        // The label is anchored 10 pixels beyond the point and shifted as in QueueSliceLabel, so
        // that it extends away from the centre.
        QueueChartLabel(TruncatePixel(cx + l * sin(a)) - TruncatePixel((1 - sin(a)) * size.cx / 2),
                        TruncatePixel(cy - l * cos(a)) - TruncatePixel((1 + cos(a)) * size.cy / 2),
                        series->labelFont, text);
    }
    RestoreChartFont(old);
    if (series->linePattern != 5) {
        int colour = SeriesLineIndex(chart, data, s);
        int previous = -1;
        for (int j = 0; j < count; j++) {
            // An absent point is bridged: the line joins the present points on either side of it.
            if (!present[j]) continue;
            if (previous >= 0)
                DrawPatternLine(dc, series->linePattern, points[previous].x, points[previous].y, points[j].x,
                                points[j].y, colour);
            previous = j;
        }
        // Closing needs point 0 and at least one later point. With 0, 2 and 3 present the lines
        // are 0-2, 2-3 and 3-0; with 0 absent the line stays open.
        if (count > 0 && present[0] && previous > 0)
            DrawPatternLine(dc, series->linePattern, points[previous].x, points[previous].y, points[0].x,
                            points[0].y, colour);
    }
    // Markers follow the lines so that they lie on top of them.
    if (series->markerType != 0) {
        int border = SeriesMarkerIndex(chart, data, s, series->markerBorderColour);
        int fill = SeriesMarkerIndex(chart, data, s, series->markerFillColour);
        for (int j = 0; j < count; j++) {
            if (present[j]) DrawMarker(dc, series->markerType, points[j].x, points[j].y, border, fill);
        }
    }
    FreeAndNull(&points);
    FreeAndNull(&present);
}

void PlotRadar(ChartRecord* chart, const SeriesData* data, int n)
{
    ChartAxis* axis = &chart->valueAxis;
    RECT* plot = &ChartLayout.plot;
    HDC dc = ChartLayout.dc;
    BeginChartPlot();
    int lift = 0;
    if (axis->flags & AXIS_TICK_LABELS) {
        HFONT old = SelectChartFont(axis->labelFont);
        // Half a text height is kept free above the circle for the value label at the top of the
        // 12 o'clock spoke. It must come off before the centre is worked out.
        lift = MeasureChartText(L"1").cy / 2;
        RestoreChartFont(old);
        plot->top += lift;
    }
    int cx = (plot->left + plot->right) / 2, cy = (plot->top + plot->bottom) / 2;
    int w = plot->right - plot->left, h = plot->bottom - plot->top;
    int radius = (w < h ? w : h) / 2;
    int labels = data[0].categories.type == VAL_ARRAY ? ElementCount(&data[0].categories) : 0;
    // This limit also keeps the loop below from running when n is zero, so its division by n is
    // never reached then.
    if (labels > n) labels = n;
    HFONT oldFont = SelectChartFont(chart->categoryAxis.labelFont);
    for (int i = 0; i < labels; i++) {
        SIZE size = MeasureChartText(RadarCategoryLabel(data, i));
        double a = TwoPi * i / n, r3 = radius + 3;
        if (i == 0) {
            // With cy 150, plot top 10, text height 14, lift 7 and radius 140, the label would
            // start at -14; the radius drops to 116 and the label starts exactly at 10.
            if (cy - size.cy - radius - 3 - lift < plot->top) radius = cy - plot->top - size.cy - 3 - lift;
        } else if (i < n / 2) {
            // Solves the label's right edge for the radius. Here i lies strictly between 0 and n /
            // 2, so the sine is positive and can be divided by; the left half mirrors this with
            // the absolute sine. Later labels are tested against the radius already reduced.
            if (plot->right < cx + r3 * sin(a) + size.cx) radius = TruncatePixel((plot->right - size.cx - cx) / sin(a) - 3);
        } else if (i > n / 2) {
            if (plot->left > cx - r3 * fabs(sin(a)) - size.cx)
                radius = TruncatePixel((cx - plot->left - size.cx) / fabs(sin(a)) - 3);
        }
    }
    RestoreChartFont(oldFont);
    // A chart too small for a circle draws no radar.
    int reach = cy - plot->top;
    // Label fitting can push the radius to zero or below, and reach is a divisor further on.
    if (n <= 0 || radius <= 0 || reach <= 0) return;
    // Needs the final radius and gets the writable axis, so it stays after the label fitting and
    // ahead of everything that reads the axis for drawing.
    FitValueLabelsToHeight(axis, data[0].valueFormat, radius);
    double span = AxisSpan(axis);
    int logarithmic = (axis->flags & AXIS_LOGARITHMIC) != 0;

    if (axis->flags & AXIS_GRIDLINES) {
        HGDIOBJ old = SelectObject(dc, ChartGridlinePen());
        static double ticks[MAX_AXIS_TICKS];
        int count = ListAxisTicks(axis, ticks, MAX_AXIS_TICKS);
        for (int t = 0; t < count; t++) {
            // On a logarithmic axis the first tick is pinned to the centre, where its gridline
            // shrinks to a point.
            int y = t == 0 && logarithmic ? cy : TruncatePixel(cy - reach * AxisOffset(axis, ticks[t]) / span);
            int distance = (int)((int64_t)(cy - y) * radius / reach);
            for (int k = 0; k < n; k++) {
                // Each gridline is a polygon with its corners on the spokes; for the last k the
                // end angle is a full turn, which closes it at 12 o'clock.
                POINT p = PointAt(cx, cy, TwoPi * k / n, distance), q = PointAt(cx, cy, TwoPi * (k + 1) / n, distance);
                RadarLine(p.x, p.y, q.x, q.y);
            }
        }
        SelectObject(dc, old);
    }
    if (axis->flags & AXIS_LINE) {
        HGDIOBJ old = SelectObject(dc, GetStockObject(BLACK_PEN));
        for (int k = 0; k < n; k++) {
            POINT p = PointAt(cx, cy, TwoPi * k / n, radius);
            RadarLine(cx, cy, p.x, p.y);
        }
        SelectObject(dc, old);
    }
    for (int s = 0; s < chart->seriesCount; s++) {
        if (chart->series[s].parentSeries == 0 && data[s].values.type == VAL_ARRAY)
            DrawRadarSeries(chart, data, s, n, cx, cy, radius, reach);
    }
    // The scale up the 12 o'clock spoke goes over the series' lines, so that they cross no label.
    DrawValueTicksAndLabels(cx, data[0].valueFormat, chart, cy, cy - radius);
    if (labels > 0) {
        RadarLabelRow row = {data, n, cx, cy, radius, lift};
        oldFont = SelectChartFont(chart->categoryAxis.labelFont);
        // Choosing the step and placing the labels share one callback and one row, so the boxes
        // compared for the step are those used for placing. Both calls need the category font
        // selected.
        int k = ChooseLabelStep(labels, RadarLabelOf, &row, ChartLabelGap(), 1);
        PlaceLabelRow(labels, k, RadarLabelOf, &row);
        RestoreChartFont(oldFont);
    }
    DrawQueuedLabels();
}
