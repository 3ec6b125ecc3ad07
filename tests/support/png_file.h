// Pictures on disk as PNG files (through libpng), in the tests' image form.
#pragma once

#include "image.h"

#include <string>

// False if the file cannot be written.
bool save_png(const image &img, const std::string &path);

// The picture in the file, as 0xRRGGBB per pixel (alpha dropped); an empty
// image (0x0) if the file cannot be read as a PNG.
image load_png(const std::string &path);
