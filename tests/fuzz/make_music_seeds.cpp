// Writes the fuzz target's seed corpus into a folder: the sample, small good
// pieces made by sox (mono, stereo, 6 and 8 channels, several rates, two
// pieces chained), and a damaged file of each kind that once ended ostrel (a
// codebook libvorbis cannot build, rates the mixer's converter breaks on, 255
// channels).
//   make_music_seeds SAMPLE FOLDER
#include "ogg_edit.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace {

std::string read_bytes(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool write_bytes(const std::string &path, const std::string &bytes)
{
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    return static_cast<bool>(out);
}

// A short piece by sox, repeatably: two notes of `seconds` each, at rate Hz
// with channels channels.
std::string sox_piece(const std::string &dir, int rate, int channels, double seconds = 0.2)
{
    const std::string note = std::to_string(seconds);
    const std::string path = dir + "/piece.tmp.ogg";
    const std::string command = "env -u SOX_OPTS sox -R -n -r " + std::to_string(rate) + " -c " +
                                std::to_string(channels) + " '" + path +
                                "' synth " + note + " pluck 440 : synth " + note + " pluck 660 gain -6";
    if (std::system(command.c_str()) != 0)
        return {};
    std::string bytes = read_bytes(path);
    std::remove(path.c_str());
    return bytes;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 3) {
        fprintf(stderr, "usage: make_music_seeds SAMPLE FOLDER\n");
        return 64;
    }
    const std::string dir = argv[2];
    const std::string sample = read_bytes(argv[1]);
    const std::string stereo = sox_piece(dir, 22050, 2);
    const std::string mono = sox_piece(dir, 44100, 1);
    const std::string six = sox_piece(dir, 48000, 6);
    const std::string eight = sox_piece(dir, 8000, 8);
    const std::string many = sox_piece(dir, 22050, 255, 0.01);
    if (sample.empty() || stereo.empty() || mono.empty() || six.empty() || eight.empty() || many.empty()) {
        fprintf(stderr, "make_music_seeds: cannot read %s or run sox\n", argv[1]);
        return 1;
    }
    const struct {
        const char *name;
        std::string bytes;
    } seeds[] = {
        {"sample.ogg", sample},
        {"stereo-22050.ogg", stereo},
        {"mono-44100.ogg", mono},
        {"six-channels-48000.ogg", six},
        {"eight-channels-8000.ogg", eight},
        {"chained.ogg", stereo + mono},
        {"codebook-that-cannot-be-built.ogg", with_bit_flipped(sample, sample_codebook_byte, 0)},
        {"rate-8hz.ogg", with_vorbis_rate(stereo, 8)},
        {"rate-50mhz.ogg", with_vorbis_rate(stereo, 50000000)},
        {"rate-2ghz.ogg", with_vorbis_rate(stereo, 2000000000)},
        {"channels-255.ogg", many},
    };
    for (const auto &seed : seeds)
        if (!write_bytes(dir + "/" + seed.name, seed.bytes)) {
            fprintf(stderr, "make_music_seeds: cannot write %s/%s\n", dir.c_str(), seed.name);
            return 1;
        }
    return 0;
}
