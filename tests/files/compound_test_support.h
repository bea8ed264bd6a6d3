// Temporary files and whole-stream reads shared by the compound-file tests.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "files/files.h"
#include "tests/common/test_support.h"
#include "workbook/wide_files.h"

// A file under the temporary folder, open for reading and writing, removed
// when the record goes.
struct TempFile {
    std::wstring path;
    HANDLE handle = INVALID_HANDLE_VALUE;

    TempFile()
    {
        WCHAR folder[MAX_PATH], name[MAX_PATH];
        GetTempPathW(MAX_PATH, folder);
        GetTempFileNameW(folder, L"cvc", 0, name);
        path = name;
        handle = CreateFileWide(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, NULL, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, NULL);
    }
    ~TempFile()
    {
        if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
        DeleteFileW(path.c_str());
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    // Makes the file hold exactly `bytes`.
    void Replace(const std::vector<uint8_t>& bytes)
    {
        Truncate(0);
        DWORD written = 0;
        WriteFile(handle, bytes.data(), (DWORD)bytes.size(), &written, NULL);
        ASSERT_EQ(bytes.size(), written);
    }
    // Puts bytes at an offset, as a change to a written file.
    void Overwrite(uint32_t offset, const void* bytes, uint32_t count)
    {
        DWORD written = 0;
        SetFilePointer(handle, (LONG)offset, NULL, FILE_BEGIN);
        WriteFile(handle, bytes, count, &written, NULL);
        ASSERT_EQ(count, written);
    }
    void Truncate(uint32_t length)
    {
        SetFilePointer(handle, (LONG)length, NULL, FILE_BEGIN);
        ASSERT_TRUE(SetEndOfFile(handle));
    }
    std::vector<uint8_t> Contents()
    {
        std::vector<uint8_t> bytes(GetFileSize(handle, NULL));
        DWORD read = 0;
        SetFilePointer(handle, 0, NULL, FILE_BEGIN);
        if (!bytes.empty()) ReadFile(handle, bytes.data(), (DWORD)bytes.size(), &read, NULL);
        bytes.resize(read);
        return bytes;
    }
};

// Everything left of the open stream, read in pieces of `piece` bytes so that
// reads cross sector and mini-sector ends at odd places.
inline std::vector<uint8_t> ReadRestOfStream(uint32_t piece = 37)
{
    std::vector<uint8_t> bytes;
    std::vector<uint8_t> buffer(piece);
    for (;;) {
        uint32_t n = ReadStreamBytes(buffer.data(), piece);
        if (n == 0) break;
        EXPECT_LE(n, piece);
        bytes.insert(bytes.end(), buffer.begin(), buffer.begin() + n);
    }
    return bytes;
}

// Bytes that differ from sector to sector and from stream to stream.
inline std::vector<uint8_t> PatternBytes(uint32_t count, uint32_t seed)
{
    std::vector<uint8_t> bytes(count);
    for (uint32_t i = 0; i < count; i++) bytes[i] = (uint8_t)(i * 131 + (i >> 9) * 17 + seed * 29 + 1);
    return bytes;
}

inline uint32_t LoadLittleU32(const uint8_t* at)
{
    return (uint32_t)at[0] | (uint32_t)at[1] << 8 | (uint32_t)at[2] << 16 | (uint32_t)at[3] << 24;
}

inline void StoreLittleU32(uint8_t* at, uint32_t value)
{
    for (int i = 0; i < 4; i++) at[i] = (uint8_t)(value >> (8 * i));
}
