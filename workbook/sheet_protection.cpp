// The sheet-protection password verifier (HashProtectionPassword): the 16-bit
// value a workbook file keeps in place of the password, made from the
// password's bytes in the system code page as the file format's own readers
// make it, so that a password typed here opens a sheet protected elsewhere.
#include "workbook/workbook.h"
#include "workbook/workbooks.h"

#include <string.h>

enum {
    PASSWORD_UNITS = 255,                 // UTF-16 units of the password that count
    PASSWORD_BYTES = PASSWORD_UNITS * 2,  // their bytes in a double-byte code page at most
};

uint16_t HashPasswordBytes(const unsigned char* bytes, int count)
{
    unsigned verifier = 0;
    for (int i = 1; i <= count; i++) {
        unsigned c = bytes[i - 1];
        int shift = i % 15;
        verifier ^= (c >> (15 - shift)) | ((c << shift) & 0x7FFF);
    }
    return (uint16_t)(verifier ^ (unsigned)count ^ 0xCE4B);
}

uint16_t HashProtectionPassword(const WCHAR* password)
{
    int units = 0;
    while (password && units < PASSWORD_UNITS && password[units]) units++;
    unsigned char bytes[PASSWORD_BYTES];
    int count = units ? WideCharToMultiByte(CP_ACP, 0, password, units, (char*)bytes, PASSWORD_BYTES, NULL, NULL) : 0;
    uint16_t verifier = HashPasswordBytes(bytes, count);
    SecureZeroMemory(bytes, sizeof bytes);
    return verifier;
}
