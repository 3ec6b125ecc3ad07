// The tests' pictures: what a window shows, or a PNG file holds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// 0xRRGGBB per pixel, row by row.
struct image {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    uint32_t at(int x, int y) const
    {
        return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
    }
};
