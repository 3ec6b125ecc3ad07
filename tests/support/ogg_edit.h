// Damaged Ogg Vorbis files, made from good ones: a header field or a bit
// changed, and every page's checksum made right again, so that libogg takes
// the pages and the damage reaches the decoder and the mixer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The bytes of an Ogg file with each page's CRC recomputed.
std::string with_page_checksums(std::string ogg);

// The file with the sample rate of its Vorbis identification header (in the
// first page, which holds that header alone) set to rate.
std::string with_vorbis_rate(std::string ogg, uint32_t rate);

// The same with its channel count.
std::string with_vorbis_channels(std::string ogg, uint8_t channels);

// The file with one bit of one byte flipped, checksums made right.
std::string with_bit_flipped(std::string ogg, size_t byte, int bit);

// The byte of music/sonido.ogg, inside its setup header, that with its
// lowest bit flipped leaves a codebook that libvorbis cannot build.
constexpr size_t sample_codebook_byte = 1480;
