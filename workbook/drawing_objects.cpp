// Drawing-object records: the sorted OfficeArt property list, its readers for
// line and fill, and the exact arc tangent shared with the shape renderers and
// the angle functions. Invariant of the property list: sorted by the low 12
// bits of the id (the property number), no two entries with the same number.
#include "workbook.h"

#include <math.h>
#include <string.h>

// The property number of an id: the OfficeArt flag bits above 12 are not part of it.
static uint32_t PropertyNumber(uint32_t id)
{
    return id & 0xFFF;
}

// 1 for the properties whose values are owned blocks.
static int IsBlockProperty(uint32_t number)
{
    return number == OP_VERTICES || number == OP_SEGMENT_INFO;
}

int GetShapeProperty(const DrawingObject* object, uint32_t number, uint32_t* value)
{
    number = PropertyNumber(number);
    for (int i = 0; i < object->propertyCount; i++) {
        if (PropertyNumber(object->properties[i].id) == number) {
            *value = object->properties[i].value;
            return 1;
        }
    }
    *value = 0;
    return 0;
}

int SetObjectProperty(DrawingObject* object, uint32_t id, uint32_t value)
{
    uint32_t number = PropertyNumber(id);
    int at = 0;
    while (at < object->propertyCount && PropertyNumber(object->properties[at].id) <= number) {
        ObjectProperty* entry = &object->properties[at];
        if (PropertyNumber(entry->id) == number) {
            // The object owns its vertex and segment blocks: a new block replaces the old one.
            if (IsBlockProperty(number) && entry->value != value) {
                void* old = (void*)(uintptr_t)entry->value;
                FreeAndNull(&old);
            }
            entry->value = value;
            return 1;
        }
        at++;
    }
    ObjectProperty* grown = object->properties;
    if (!ReallocOrComplain(&grown, (size_t)(object->propertyCount + 1) * sizeof(ObjectProperty))) return 0;
    memmove(&grown[at + 1], &grown[at], (size_t)(object->propertyCount - at) * sizeof(ObjectProperty));
    grown[at].id = id;
    grown[at].value = value;
    object->properties = grown;
    object->propertyCount++;
    return 1;
}

int ClampObjectArrayBlock(uint8_t* block, uint32_t length)
{
    if (!block || length < 6) return 0;
    uint16_t count, elementSize;
    memcpy(&count, block, 2);
    memcpy(&elementSize, block + 4, 2);
    if (elementSize == 0xFFF0) elementSize = 4;
    if (elementSize != 4) return 0;
    uint32_t room = (length - 6) / elementSize;
    if (count > room) {
        count = (uint16_t)room;
        memcpy(block, &count, 2);
    }
    return 1;
}

// 1 when the "shown" bit equals its "use" bit 16 places higher, or the property is absent.
static int IsStyleBitOn(const DrawingObject* object, uint32_t number, int bit)
{
    uint32_t flags;
    if (!GetShapeProperty(object, number, &flags)) return 1;
    return ((flags >> bit) & 1) == ((flags >> (bit + 16)) & 1);
}

int IsObjectLineOn(const DrawingObject* object)
{
    return IsStyleBitOn(object, OP_LINE_FLAGS, 3);
}

int GetObjectLineColor(const DrawingObject* object)
{
    uint32_t colour;
    return GetShapeProperty(object, OP_LINE_COLOUR, &colour) ? (int)(colour & 0xFF) : 64;
}

int IsObjectFillOn(const DrawingObject* object)
{
    return IsStyleBitOn(object, OP_FILL_FLAGS, 4);
}

int GetObjectFillColor(const DrawingObject* object)
{
    uint32_t colour;
    return GetShapeProperty(object, OP_FILL_COLOUR, &colour) ? (int)(colour & 0xFF) : 65;
}

double ComputeAtan2(double y, double x)
{
    static const double Pi = 3.14159265358979323846;
    if (x != 0) {
        if (y != 0) return atan2(y, x);
        return x > 0 ? 0.0 : Pi;
    }
    return y > 0 ? Pi / 2 : -Pi / 2;
}
