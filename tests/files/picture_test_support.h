// Shared by the picture tests: fixture files, picture entries owned by the
// model, and the measures of a picture in the kept 24-bit form.
#pragma once

#include "files/files.h"
#include "tests/common/drawing_support.h"
#include "tests/common/guarded_memory.h"
#include "tests/common/test_support.h"
#include "workbook/byte_order.h"

#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#ifndef CELLVANE_TEST_DATA
#error "CELLVANE_TEST_DATA must name the folder of the test data"
#endif

inline std::vector<uint8_t> ReadPictureFixture(const char* name)
{
    return ReadWholeFile(std::string(CELLVANE_TEST_DATA) + "/" + name);
}

// A picture entry owning a copy of bytes, allocated as the model allocates.
inline PictureEntry MakePictureEntry(uint32_t type, const std::vector<uint8_t>& bytes)
{
    PictureEntry entry = {};
    entry.type = type;
    if (!bytes.empty() && AllocOrComplain(&entry.data, bytes.size())) {
        memcpy(entry.data, bytes.data(), bytes.size());
        entry.size = (uint32_t)bytes.size();
    }
    return entry;
}

// Width and height from the core header of a kept picture.
inline int CorePictureWidth(const PictureEntry& entry) { return LoadU16(entry.data + 4); }
inline int CorePictureHeight(const PictureEntry& entry) { return LoadU16(entry.data + 6); }

// Checks that the entry is a kept picture: type 7, core header of 24 bits
// with planes 1, and a size that holds exactly its rows.
inline void ExpectCorePicture(const PictureEntry& entry, int width, int height)
{
    ASSERT_EQ((uint32_t)PICTURE_DIB, entry.type);
    ASSERT_TRUE(entry.data != NULL);
    EXPECT_EQ(12u, LoadU32(entry.data));
    EXPECT_EQ(width, CorePictureWidth(entry));
    EXPECT_EQ(height, CorePictureHeight(entry));
    EXPECT_EQ(1, LoadU16(entry.data + 8));
    EXPECT_EQ(24, LoadU16(entry.data + 10));
    EXPECT_EQ(12u + (uint32_t)height * ((3 * width + 3) & ~3), entry.size);
}

inline int CountOutOfMemoryBoxes()
{
    return CountMessageBoxes(L"메모리 부족");
}
