// Wall-clock timing shared by the benchmark programs: seconds from the
// performance counter, and an order of seconds for qsort to take medians.
#pragma once

#include <windows.h>

inline double Seconds()
{
    LARGE_INTEGER now, frequency;
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&frequency);
    return (double)now.QuadPart / (double)frequency.QuadPart;
}

inline int CompareSeconds(const void* a, const void* b)
{
    double x = *(const double*)a, y = *(const double*)b;
    return x < y ? -1 : x > y ? 1 : 0;
}
