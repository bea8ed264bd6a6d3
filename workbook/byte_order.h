// Fields of file records, pictures and bitmaps loaded and stored byte by
// byte, whatever the alignment: little-endian, as the workbook files and the
// Windows bitmap and metafile formats store them, and big-endian for the
// markers of JPEG pictures.
#pragma once

#include <stdint.h>
#include <string.h>

inline uint16_t LoadU16(const uint8_t* at)
{
    return (uint16_t)(at[0] | at[1] << 8);
}

inline uint32_t LoadU32(const uint8_t* at)
{
    return (uint32_t)at[0] | (uint32_t)at[1] << 8 | (uint32_t)at[2] << 16 | (uint32_t)at[3] << 24;
}

inline int16_t LoadI16(const uint8_t* at)
{
    return (int16_t)LoadU16(at);
}

inline int32_t LoadI32(const uint8_t* at)
{
    return (int32_t)LoadU32(at);
}

// An IEEE double of eight little-endian bytes (the host's own order).
inline double LoadF64(const uint8_t* at)
{
    double value;
    memcpy(&value, at, sizeof value);
    return value;
}

// The low 16 bits of value.
inline void StoreU16(uint8_t* at, uint32_t value)
{
    at[0] = (uint8_t)value;
    at[1] = (uint8_t)(value >> 8);
}

inline void StoreU32(uint8_t* at, uint32_t value)
{
    at[0] = (uint8_t)value;
    at[1] = (uint8_t)(value >> 8);
    at[2] = (uint8_t)(value >> 16);
    at[3] = (uint8_t)(value >> 24);
}

inline void StoreF64(uint8_t* at, double value)
{
    memcpy(at, &value, sizeof value);
}

inline uint16_t LoadBigEndianU16(const uint8_t* at)
{
    return (uint16_t)(at[0] << 8 | at[1]);
}
