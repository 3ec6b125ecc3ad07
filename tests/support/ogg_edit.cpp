// Damaged Ogg Vorbis files: header fields and bits changed, checksums right.
#include "ogg_edit.h"

#include <array>
#include <stdexcept>

namespace {

// Ogg's CRC-32: polynomial 0x04c11db7, not reflected, starting at 0.
uint32_t page_crc(const std::string &page)
{
    // Built once, on the first call: entry i is the remainder left by byte i after eight shifts,
    // so that the loop below can take a whole byte at a time.
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t r = i << 24;
            for (int bit = 0; bit < 8; ++bit)
                r = (r & 0x80000000u) ? (r << 1) ^ 0x04c11db7u : r << 1;
            t[i] = r;
        }
        return t;
    }();
    uint32_t crc = 0;
    for (const char c : page)
        crc = (crc << 8) ^ table[((crc >> 24) ^ static_cast<unsigned char>(c)) & 0xffu];
    return crc;
}

constexpr size_t page_header = 27; // up to the segment table

uint8_t byte_at(const std::string &s, size_t at)
{
    return static_cast<uint8_t>(s.at(at));
}

// Where the first page's packet starts: the identification header.
size_t identification_header(const std::string &ogg)
{
    if (ogg.compare(0, 4, "OggS") != 0 || ogg.size() < page_header)
        throw std::invalid_argument("not an Ogg file");
    // Byte 26 holds the number of segments, and the table has one byte for each. With one segment
    // the packet starts at 27 + 1 = 28.
    const size_t at = page_header + byte_at(ogg, 26);
    if (ogg.compare(at, 7, "\x01vorbis") != 0)
        throw std::invalid_argument("no Vorbis identification header first");
    return at;
}

} // namespace

std::string with_page_checksums(std::string ogg)
{
    size_t at = 0;
    // Stops at the first bytes that do not begin a page; whatever follows is kept as it is.
    while (at + page_header <= ogg.size() && ogg.compare(at, 4, "OggS") == 0) {
        const size_t segments = byte_at(ogg, at + 26);
        // A page is its header, its segment table and the sum of the table's bytes: one segment of
        // 30 bytes makes 27 + 1 + 30 = 58.
        size_t length = page_header + segments;
        for (size_t i = 0; i < segments && at + page_header + i < ogg.size(); ++i)
            length += byte_at(ogg, at + page_header + i);
        // A page cut short by the end of the file keeps its old checksum.
        if (at + length > ogg.size())
            break;
        // The checksum is computed with its own field set to zero, so this must come before
        // page_crc.
        ogg.replace(at + 22, 4, 4, '\0');
        const uint32_t crc = page_crc(ogg.substr(at, length));
        for (size_t i = 0; i < 4; ++i)
            ogg[at + 22 + i] = static_cast<char>((crc >> (8 * i)) & 0xffu);
        at += length;
    }
    return ogg;
}

std::string with_vorbis_rate(std::string ogg, uint32_t rate)
{
    // 1 + 6 + 4 + 1 bytes come before the rate, which is stored lowest byte first: 44100 (0xAC44)
    // is written as 44 AC 00 00.
    const size_t at = identification_header(ogg) + 12; // type, "vorbis", version, channels
    for (size_t i = 0; i < 4; ++i)
        ogg.at(at + i) = static_cast<char>((rate >> (8 * i)) & 0xffu);
    return with_page_checksums(ogg);
}

std::string with_vorbis_channels(std::string ogg, uint8_t channels)
{
    ogg.at(identification_header(ogg) + 11) = static_cast<char>(channels);
    return with_page_checksums(ogg);
}

std::string with_bit_flipped(std::string ogg, size_t byte, int bit)
{
    // `bit` counts from 0, the lowest, to 7; a `byte` past the end throws std::out_of_range.
    ogg.at(byte) = static_cast<char>(byte_at(ogg, byte) ^ (1u << bit));
    return with_page_checksums(ogg);
}
