// ostrel with bad music files: whatever lies at the music file's name when M is
// pressed, the program neither crashes, hangs nor prints, and plays a good
// file put in place afterwards; also while the name is swapped between a
// good file and a FIFO as M is pressed.
#include "music_name.h"
#include "ogg_edit.h"
#include "ostrel_fixture.h"
#include "project_files.h"

#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

namespace fs = std::filesystem;

void write_bytes(const std::string &path, const std::string &bytes)
{
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

std::string random_bytes(size_t count, unsigned seed)
{
    std::mt19937 random(seed);
    std::string bytes(count, '\0');
    for (char &b : bytes)
        b = static_cast<char>(random() & 0xffu);
    return bytes;
}

// Leaves a Unix domain socket's file at path, as a server bound there would.
void make_socket_file(const std::string &path)
{
    const int s = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(s, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(path.size(), sizeof address.sun_path);
    path.copy(address.sun_path, path.size());
    EXPECT_EQ(bind(s, reinterpret_cast<const sockaddr *>(&address), sizeof address), 0);
    close(s);
}

// A good three-note tune, 0.3 s a note, as an Ogg Vorbis file's bytes.
std::string good_ogg_bytes(const std::string &dir)
{
    const std::string path = dir + "/source.ogg";
    EXPECT_TRUE(make_tune(path, {tune_notes.begin(), tune_notes.begin() + 3}, 0.3));
    std::string bytes = read_file(path);
    fs::remove(path);
    return bytes;
}

// The good tune damaged by edit, written at f.
void write_damaged(const std::string &f, const std::string &d,
                   std::string (*edit)(std::string ogg, uint32_t value), uint32_t value)
{
    write_bytes(f, edit(good_ogg_bytes(d), value));
}

// What a press on the bad file may be heard to do.
enum class heard_as {
    nothing,
    ends_by_itself,   // nothing, or a fragment that ends by itself
    the_tune,         // the whole three-note tune: the file is good after all
};

struct bad_file {
    const char *name;
    void (*make)(const std::string &sonido, const std::string &dir);
    heard_as expect;
};

// How GoogleTest shows the case, as in CTest's list of tests.
void PrintTo(const bad_file &f, std::ostream *out) { *out << f.name; }

const bad_file bad_files[] = {
    {"Empty", [](const std::string &f, const std::string &) { write_bytes(f, ""); },
     heard_as::nothing},
    {"OneByte", [](const std::string &f, const std::string &) { write_bytes(f, "O"); },
     heard_as::nothing},
    {"First4KBOfAGoodOgg",
     [](const std::string &f, const std::string &d) {
         write_bytes(f, good_ogg_bytes(d).substr(0, 4096));
     },
     heard_as::ends_by_itself},
    {"RandomBytes",
     [](const std::string &f, const std::string &) { write_bytes(f, random_bytes(65536, 1)); },
     heard_as::nothing},
    {"OggHeaderThenGarbage",
     [](const std::string &f, const std::string &d) {
         // The first page, which names the stream Vorbis, then noise.
         write_bytes(f, good_ogg_bytes(d).substr(0, 58) + random_bytes(65536, 2));
     },
     heard_as::nothing},
    {"Directory", [](const std::string &f, const std::string &) { fs::create_directory(f); },
     heard_as::nothing},
    {"DanglingSymlink",
     [](const std::string &f, const std::string &d) { fs::create_symlink(d + "/nowhere.ogg", f); },
     heard_as::nothing},
    // Files that are not regular files: opening a FIFO blocks until a writer
    // comes, /dev/zero never ends, reading the terminal waits for typing, and
    // a socket cannot be opened at all.
    {"Fifo", [](const std::string &f, const std::string &) { EXPECT_EQ(mkfifo(f.c_str(), 0644), 0); },
     heard_as::nothing},
    {"SymlinkToDevZero",
     [](const std::string &f, const std::string &) { fs::create_symlink("/dev/zero", f); },
     heard_as::nothing},
    {"SymlinkToDevTty",
     [](const std::string &f, const std::string &) { fs::create_symlink("/dev/tty", f); },
     heard_as::nothing},
    {"UnixSocket", [](const std::string &f, const std::string &) { make_socket_file(f); },
     heard_as::nothing},
    {"FiftyMBOfRandomBytes",
     [](const std::string &f, const std::string &) {
         write_bytes(f, random_bytes(50u << 20, 3));
     },
     heard_as::nothing},
    {"OggAt44100HzMono",
     [](const std::string &f, const std::string &) {
         EXPECT_TRUE(make_tune(f + ".tmp.ogg", {tune_notes.begin(), tune_notes.begin() + 3}, 0.3,
                               44100, 1));
         fs::rename(f + ".tmp.ogg", f);
     },
     heard_as::the_tune},
    // The sample with one bit of its setup header flipped, which leaves a
    // codebook libvorbis cannot build: libvorbisfile would try again with
    // the codebooks half made and divide by zero on the mixer's thread.
    {"CodebookThatCannotBeBuilt",
     [](const std::string &f, const std::string &) {
         write_bytes(f, with_bit_flipped(read_file(project_file("music/") + music_file_name), sample_codebook_byte, 0));
     },
     heard_as::nothing},
    // Rates and channel counts outside what the mixer's converter takes:
    // classic SDL's writes past its table of filters far below or above
    // 22050 Hz, and SDL2's refusal leaves SDL_mixer copying into a buffer of
    // no size.
    {"RateOf8Hz",
     [](const std::string &f, const std::string &d) { write_damaged(f, d, with_vorbis_rate, 8); },
     heard_as::nothing},
    {"RateOf50MHz",
     [](const std::string &f, const std::string &d) {
         write_damaged(f, d, with_vorbis_rate, 50000000);
     },
     heard_as::nothing},
    {"RateOf2GHz",
     [](const std::string &f, const std::string &d) {
         write_damaged(f, d, with_vorbis_rate, 2000000000);
     },
     heard_as::nothing},
    {"TwoHundredFiftyFiveChannels",
     [](const std::string &f, const std::string &) {
         EXPECT_EQ(run_command({"sox", "-R", "-n", "-r", "22050", "-c", "255", f + ".tmp.ogg",
                                "synth", "0.9", "sine", "440", "gain", "-6"}),
                   0);
         fs::rename(f + ".tmp.ogg", f);
     },
     heard_as::nothing},
    // Found by the fuzzer from an 8-channel seed: the mixer's seek to the
    // start of the piece leaves libogg holding packet lengths for bytes it no
    // longer has, and the first read moves a negative length of memory.
    {"SeekToTheStartLeavesTheStreamShort",
     [](const std::string &f, const std::string &) {
         write_bytes(f, with_page_checksums(
                            read_file(project_file("tests/fuzz/corpus/seek-leaves-stream-short-d7fc0f868dee"))));
     },
     heard_as::nothing},
    // A good 16-bit PCM WAV, which SDL_mixer plays under a ".wav" name. Under
    // the ".ogg" name SDL_mixer 1.2 tries the Ogg decoder only, which refuses it.
    {"WavUnderTheOggName",
     [](const std::string &f, const std::string &) {
         EXPECT_EQ(run_command({"sox", "-n", "-r", "22050", "-c", "2", "-b", "16", f + ".tmp.wav",
                                "synth", "0.9", "sine", "440", "gain", "-6"}),
                   0);
         fs::rename(f + ".tmp.wav", f);
     },
     heard_as::nothing},
};

class OstrelBadFileTest : public OstrelTest, public testing::WithParamInterface<bad_file> {
protected:
    // Puts a good tune in place of whatever is at the music file's name, in one step.
    void put_good_file()
    {
        fs::remove_all(dir + "/" + music_file_name);
        write_tune("good.ogg", 3, 0.3);
        fs::rename(dir + "/good.ogg", dir + "/" + music_file_name);
    }
};

TEST_P(OstrelBadFileTest, PressDoesNoHarmAndAGoodFileThenPlays)
{
    GetParam().make(dir + "/" + music_file_name, dir);
    ASSERT_FALSE(HasFailure()) << "could not make the fixture";
    // Started from a terminal, as a user would start it, so that /dev/tty is there.
    launch_options options = audio_options();
    options.terminal = true;
    start(options);
    ASSERT_TRUE(record_for(0.3));

    tap_key(XK_m);
    // What follows is heard, and the good file put in place, only once ostrel
    // has taken the press: one taken after that would open the good file,
    // and the next press would stop it at once.
    ASSERT_TRUE(wait_for_a_pass()) << "ostrel's loop made no pass after the press";
    switch (GetParam().expect) {
    case heard_as::nothing:
        ASSERT_TRUE(record_for(1.0));
        EXPECT_TRUE(sounding(heard()).empty()) << describe(heard());
        break;
    case heard_as::ends_by_itself: {
        ASSERT_TRUE(record_for(1.5));
        const auto all = heard();
        EXPECT_EQ(all.back().note, silence) << describe(all);
        EXPECT_GE(all.back().frames, frames_of(0.5)) << describe(all);
        break;
    }
    case heard_as::the_tune: {
        ASSERT_TRUE(wait_for_plays(1, 0.3)) << describe(heard());
        const auto plays = plays_in(heard());
        ASSERT_EQ(plays.size(), 1u) << describe(heard());
        EXPECT_TRUE(is_whole_tune(plays[0], 3, 0.3)) << describe(heard());
        break;
    }
    }
    ASSERT_TRUE(is_running(program)) << "ostrel ended; stderr: " << program_stderr();

    const size_t plays_before = plays_in(heard()).size();
    put_good_file();
    tap_key(XK_m);
    ASSERT_TRUE(wait_for_plays(plays_before + 1, 0.3)) << describe(heard());
    const auto plays = plays_in(heard());
    ASSERT_EQ(plays.size(), plays_before + 1) << describe(heard());
    EXPECT_TRUE(is_whole_tune(plays.back(), 3, 0.3)) << describe(heard());

    request_close(window);
    EXPECT_EQ(wait_exit(program, patience(5s)), 0);
    expect_no_output();
}

// The name swapped, again and again, between a good piece and a FIFO, while M
// is pressed again and again: a press that finds the FIFO plays nothing and
// does not wait for a writer, so the program keeps answering. (A check of the
// name followed by a second open of it would, now and then, check the piece
// and open the FIFO, and wait there for good.)
TEST_F(OstrelTest, FifoSwappedInAsMIsPressedDoesNotHoldTheProgram)
{
    write_tune("good.ogg", 3, 0.3);
    const std::string fifo = dir + "/fifo", good = dir + "/good.ogg", sonido = dir + "/" + music_file_name;
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    start(audio_options());
    ASSERT_TRUE(record_for(0.3));

    std::atomic<bool> swapping{true};
    std::thread swapper([&] {
        const std::string next = dir + "/next";
        for (bool to_fifo = true; swapping; to_fifo = !to_fifo) {
            // Each in one step: a new link to one of the two, renamed over the name.
            if (link((to_fifo ? fifo : good).c_str(), next.c_str()) == 0)
                std::rename(next.c_str(), sonido.c_str());
        }
    });
    for (int press = 0; press < 300; ++press)
        tap_key(XK_m);
    swapping = false;
    swapper.join();

    // The last piece the presses started has ended by now, or was stopped.
    fs::remove(sonido);
    ASSERT_TRUE(record_for(2.0));
    ASSERT_TRUE(is_running(program)) << "ostrel ended; stderr: " << program_stderr();
    const size_t plays_before = plays_in(heard()).size();
    fs::rename(good, sonido);
    tap_key(XK_m);
    ASSERT_TRUE(wait_for_plays(plays_before + 1, 0.3)) << describe(heard());
    EXPECT_TRUE(is_whole_tune(plays_in(heard()).back(), 3, 0.3)) << describe(heard());

    request_close(window);
    EXPECT_EQ(wait_exit(program, patience(5s)), 0);
    expect_no_output();
}

std::string bad_file_name(const testing::TestParamInfo<bad_file> &param)
{
    return param.param.name;
}

INSTANTIATE_TEST_SUITE_P(Files, OstrelBadFileTest, testing::ValuesIn(bad_files), bad_file_name);

} // namespace
