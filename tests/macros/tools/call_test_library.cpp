// Procedures that the macros' tests call through CALL: both calling
// conventions, every way of passing a value, and procedures that write into
// what they were given.
#include <windows.h>
#include <string.h>

#define EXPORT extern "C" __declspec(dllexport)

EXPORT double __stdcall AddDoubles(double a, double b) { return a + b; }
EXPORT double __cdecl SubtractDoubles(double a, double b) { return a - b; }
EXPORT int __cdecl LengthPlus(const char* text, int n) { return (int)strlen(text) + n; }
EXPORT int __stdcall CountedLength(const unsigned char* counted) { return counted[0] * 1000 + (int)strlen((const char*)counted + 1); }
EXPORT void __stdcall UpperInPlace(char* text)
{
    for (; *text; text++) {
        if (*text >= 'a' && *text <= 'z') *text = (char)(*text - 32);
    }
}
EXPORT int __stdcall NegateLogical(short logical) { return logical ? 0 : 1; }
EXPORT short __stdcall MinusOneShort() { return -1; }
EXPORT int __stdcall DoublePointed(double* number) { *number *= 2; return 1; }
EXPORT int __stdcall TripleInteger(int* number) { *number *= 3; return 1; }
// The record's type times 1000, plus its number when it holds one.
EXPORT double __stdcall RecordOf(const unsigned char* record)
{
    unsigned short type;
    memcpy(&type, record + 8, 2);
    double number = 0;
    if (type == 1) memcpy(&number, record, 8);
    if (type == 2) number = record[0] ? ((const unsigned char*)*(const void* const*)record)[0] : 0;
    return type * 1000.0 + number;
}
EXPORT const unsigned char* __stdcall MakeRecord(int type, double number)
{
    static unsigned char record[16];
    static unsigned char text[] = "\x05hello";
    memset(record, 0, sizeof record);
    if (type == 1) memcpy(record, &number, 8);
    if (type == 2) {
        const unsigned char* pointer = text;
        memcpy(record, &pointer, sizeof pointer);
    }
    if (type == 4 || type == 16) {
        unsigned short value = (unsigned short)number;
        memcpy(record, &value, 2);
    }
    unsigned short kind = (unsigned short)type;
    memcpy(record + 8, &kind, 2);
    return record;
}
// The sum of the numbers of an array block (rows, columns, doubles from byte 8).
EXPORT double __stdcall SumBlock(const unsigned char* block)
{
    unsigned short shape[2];
    memcpy(shape, block, 4);
    double sum = shape[0] * 1000.0 + shape[1] * 100.0;
    for (int i = 0; i < shape[0] * shape[1]; i++) {
        double number;
        memcpy(&number, block + 8 + 8 * i, 8);
        sum += number;
    }
    return sum;
}
EXPORT const char* __stdcall Greeting() { return "hi there"; }
EXPORT const char* __stdcall NoText() { return NULL; }
// A cdecl procedure of 27 integer arguments: their weighted sum.
EXPORT int __cdecl WeightedSum(int a1, int a2, int a3, int a4, int a5, int a6, int a7, int a8, int a9, int a10,
                               int a11, int a12, int a13, int a14, int a15, int a16, int a17, int a18, int a19,
                               int a20, int a21, int a22, int a23, int a24, int a25, int a26, int a27)
{
    int values[] = {a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, a15, a16, a17, a18, a19, a20,
                    a21, a22, a23, a24, a25, a26, a27};
    int sum = 0;
    for (int i = 0; i < 27; i++) sum += (i + 1) * values[i];
    return sum;
}
// A 2 x 1 array block of 1.5 and 2.5.
EXPORT const unsigned char* __stdcall MakeBlock()
{
    static unsigned char block[24];
    unsigned short shape[2] = {2, 1};
    double numbers[2] = {1.5, 2.5};
    memcpy(block, shape, 4);
    memcpy(block + 8, numbers, 16);
    return block;
}
EXPORT const void* __stdcall Same(const void* pointer) { return pointer; }
EXPORT int __stdcall Crash(int* nowhere) { return *nowhere = 1; }
// Removes two words of arguments whatever it was given.
EXPORT int __stdcall TakesTwo(int a, int b) { return a + b; }
