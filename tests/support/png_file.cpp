// Pictures on disk as PNG files, with libpng's simplified interface.
#include "png_file.h"

#include <png.h>

#include <vector>

// Converts between the tests' 0xRRGGBB pixels and PNG files, going through a packed buffer of
// three bytes a pixel in both directions. Failure is told by the return value: false from
// save_png, an empty image from load_png.
bool save_png(const image &img, const std::string &path)
{
    png_image out{};
    out.version = PNG_IMAGE_VERSION;
    out.width = static_cast<png_uint_32>(img.width);
    out.height = static_cast<png_uint_32>(img.height);
    out.format = PNG_FORMAT_RGB;
    std::vector<unsigned char> rgb;
    rgb.reserve(img.pixels.size() * 3);
    for (const uint32_t p : img.pixels) {
        rgb.push_back(static_cast<unsigned char>(p >> 16));
        rgb.push_back(static_cast<unsigned char>(p >> 8));
        rgb.push_back(static_cast<unsigned char>(p));
    }
    return png_image_write_to_file(&out, path.c_str(), 0, rgb.data(), 0, nullptr) != 0;
}

image load_png(const std::string &path)
{
    png_image in{};
    in.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&in, path.c_str()))
        return {};
    // Set between the two read calls: PNG_IMAGE_SIZE works from it, and it makes libpng convert
    // whatever the file holds to RGB.
    in.format = PNG_FORMAT_RGB;
    std::vector<unsigned char> rgb(PNG_IMAGE_SIZE(in));
    if (!png_image_finish_read(&in, nullptr, rgb.data(), 0, nullptr)) {
        png_image_free(&in);
        return {};
    }
    image img;
    img.width = static_cast<int>(in.width);
    img.height = static_cast<int>(in.height);
    img.pixels.reserve(rgb.size() / 3);
    // Bytes 0x12, 0x34, 0x56 become the pixel 0x123456.
    for (size_t i = 0; i + 2 < rgb.size(); i += 3)
        img.pixels.push_back(uint32_t{rgb[i]} << 16 | uint32_t{rgb[i + 1]} << 8 | rgb[i + 2]);
    return img;
}
