// The installed demos, from `cmake --install` or the Debian package: the
// programs in bin/ run, the music demo plays the installed sample from its
// folder as the README says, and the input demo draws its scene. The install
// prefix comes from INSTALLED_PREFIX (scripts/ci-portability.sh sets it).
#include "pcm.h"
#include "process.h"
#include "program_test.h"
#include "runtime.h"
#include "x11.h"

#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <thread>

using namespace std::chrono_literals;

namespace {

std::string installed(const std::string &relative)
{
    const char *prefix = getenv("INSTALLED_PREFIX");
    return std::string(prefix ? prefix : "") + "/" + relative;
}

class InstalledTest : public EndToEndTest {
protected:
    void SetUp() override
    {
        ASSERT_NE(getenv("INSTALLED_PREFIX"), nullptr)
            << "set INSTALLED_PREFIX to the prefix the demos were installed under";
        EndToEndTest::SetUp();
    }

    void start(const std::string &path, const launch_options &options)
    {
        ASSERT_TRUE(std::filesystem::exists(path)) << path << " is not installed";
        start_program(path, options);
    }
};

// The README went where the documentation goes, as it is in the sources.
TEST_F(InstalledTest, ReadmeIsInstalled)
{
    EXPECT_EQ(read_file(installed(DOC_DIR "/README.md")), read_file(SOURCE_README));
}

// The installed ostrel, run from the installed sample's folder, plays it on M.
TEST_F(InstalledTest, MusicDemoPlaysTheInstalledSample)
{
    const std::string capture = dir + "/capture.raw";
    launch_options options;
    options.cwd = installed(SAMPLE_DIR);
    options.env = {{"SDL_AUDIODRIVER", "disk"}, {"SDL_DISKAUDIOFILE", capture}};
    options.unset_env = {"SDL_VIDEODRIVER"};
    ASSERT_TRUE(std::filesystem::exists(options.cwd + "/sonido.ogg"));
    start(installed(BIN_DIR "/ostrel"), options);

    const auto frames_in = [](double seconds) {
        return static_cast<size_t>(seconds * recorded_rate());
    };
    const auto grow_by = [&](double seconds) {
        const size_t target = capture_frames(capture) + frames_in(seconds);
        return wait_until([&] { return capture_frames(capture) >= target; }, patience(15s));
    };
    ASSERT_TRUE(grow_by(0.3));
    const auto before = read_capture(capture);
    EXPECT_LT(rms(before.data(), before.size()), 300.0) << "sound before M was pressed";

    tap_key(XK_m);
    ASSERT_TRUE(grow_by(1.5));
    const auto samples = read_capture(capture);
    const size_t tail = frames_in(1.0);
    ASSERT_GE(samples.size(), tail);
    EXPECT_GT(rms(&samples[samples.size() - tail], tail), 1000.0) << "the sample is not heard";

    request_close(window);
    EXPECT_EQ(wait_exit(program, patience(5s)), 0);
    EXPECT_EQ(read_file(program.stdout_path), "");
    EXPECT_EQ(without_disk_audio_notice(read_file(program.stderr_path), capture), "");
}

struct lit_area {
    int left = 1 << 20, right = -1, top = 1 << 20, bottom = -1;
    long pixels = 0;
    long box() const { return right < 0 ? 0 : long(right - left + 1) * (bottom - top + 1); }
};

lit_area lit_in(const image &img, int from_x, int to_x)
{
    lit_area a;
    for (int y = 0; y < img.height; ++y)
        for (int x = from_x; x < to_x; ++x)
            if (img.at(x, y) == 0xffffff) {
                a.left = std::min(a.left, x);
                a.right = std::max(a.right, x);
                a.top = std::min(a.top, y);
                a.bottom = std::max(a.bottom, y);
                ++a.pixels;
            }
    return a;
}

// The installed kavrin opens its 640x480 window titled "SDL" and draws white
// on black: a triangle (half its bounding box) on the left, a square (all of
// it) on the right; it reports a key, and Escape ends it.
TEST_F(InstalledTest, InputDemoDrawsTheScene)
{
    launch_options options;
    options.env = {{"LP_NUM_THREADS", "1"}};
    options.unset_env = {"SDL_VIDEODRIVER"};
    start(installed(BIN_DIR "/kavrin"), options);
    EXPECT_EQ(window_title(window), "SDL");
    const image shot = wait_for_first_frame(window, patience(5s));
    ASSERT_EQ(shot.width, 640);
    ASSERT_EQ(shot.height, 480);
    long other = 0;
    for (const uint32_t p : shot.pixels)
        other += p != 0x000000 && p != 0xffffff;
    EXPECT_EQ(other, 0) << "pixels neither black nor white";

    const lit_area triangle = lit_in(shot, 0, 320), square = lit_in(shot, 320, 640);
    ASSERT_GT(triangle.pixels, 5000);
    ASSERT_GT(square.pixels, 5000);
    EXPECT_NEAR(double(triangle.pixels) / double(triangle.box()), 0.5, 0.05);
    EXPECT_GT(double(square.pixels) / double(square.box()), 0.97);
    EXPECT_NEAR(square.right - square.left, square.bottom - square.top, 3) << "not square";

    tap_key(XK_a);
    EXPECT_TRUE(wait_until(
        [&] {
            const auto lines = lines_of(read_file(program.stdout_path));
            return std::find(lines.begin(), lines.end(), "Evento KEY DOWN. Tecla=97") != lines.end();
        },
        patience(5s)))
        << read_file(program.stdout_path);
    tap_key(XK_Escape);
    EXPECT_EQ(wait_exit(program, patience(5s)), 0);
    EXPECT_EQ(read_file(program.stderr_path), "Escape pulsado... saliendo\n");
}

} // namespace
