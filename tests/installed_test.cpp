// The installed demos, from `cmake --install` or the Debian package: the
// programs in bin/ run, the music demo plays the installed sample from its
// folder as the README says, and the input demo draws its scene. The install
// prefix comes from INSTALLED_PREFIX (scripts/ci-portability.sh sets it). On
// Windows it is the unpacked release folder, which holds everything, the DLLs
// the programs need among it.
#include "pcm.h"
#include "process.h"
#include "program_test.h"
#include "runtime.h"
#include "x11.h"

#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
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
    start(installed(BIN_DIR "/ostrel" PROGRAM_SUFFIX), options);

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
    start(installed(BIN_DIR "/kavrin" PROGRAM_SUFFIX), options);
    // The caption is set once the window is open: wait for it.
    EXPECT_TRUE(wait_until([&] { return window_title(window) == "SDL"; }, patience(5s)))
        << "the title is \"" << window_title(window) << "\"";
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
    EXPECT_EQ(read_file(program.stderr_path), "Escape pulsado... saliendo" + eol());
}

std::string lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// The DLLs a Windows program or DLL imports, from its import table.
std::vector<std::string> imports_of(const std::filesystem::path &file)
{
    std::vector<std::string> names;
    const std::string command = "x86_64-w64-mingw32-objdump -p '" + file.string() + "'";
    FILE *dump = popen(command.c_str(), "r");
    if (!dump)
        return names;
    const std::string key = "\tDLL Name: ";
    char line[4096];
    while (fgets(line, sizeof line, dump)) {
        std::string text = line;
        if (text.compare(0, key.size(), key) == 0)
            names.push_back(lower(text.substr(key.size(), text.find_last_not_of("\r\n") + 1 - key.size())));
    }
    pclose(dump);
    return names;
}

// The release folder holds every DLL the programs need, directly or through
// one another, that Windows does not ship itself (those are in the system
// folder of Wine's prefix), and no other DLL.
TEST_F(InstalledTest, ShipsEveryDllTheProgramsNeedAndNoOther)
{
    if (!on_windows())
        GTEST_SKIP() << "DLLs are shipped only with the Windows programs";
    namespace fs = std::filesystem;
    const char *wine_prefix = getenv("WINE_BASE_PREFIX");
    ASSERT_NE(wine_prefix, nullptr) << "WINE_BASE_PREFIX names the Wine prefix";
    std::set<std::string> system_dlls;
    for (const auto &entry : fs::directory_iterator(fs::path(wine_prefix) / "drive_c/windows/system32"))
        system_dlls.insert(lower(entry.path().filename().string()));
    ASSERT_TRUE(system_dlls.count("kernel32.dll")) << "no system folder in " << wine_prefix;

    const fs::path folder = installed(BIN_DIR);
    std::map<std::string, fs::path> shipped;
    for (const auto &entry : fs::directory_iterator(folder))
        if (lower(entry.path().extension().string()) == ".dll")
            shipped[lower(entry.path().filename().string())] = entry.path();

    std::set<std::string> needed;
    std::vector<fs::path> queue = {folder / ("ostrel" PROGRAM_SUFFIX), folder / ("kavrin" PROGRAM_SUFFIX)};
    while (!queue.empty()) {
        const fs::path file = queue.back();
        queue.pop_back();
        const auto names = imports_of(file);
        EXPECT_FALSE(names.empty()) << file << " has no import table";
        for (const std::string &name : names) {
            if (shipped.count(name)) {
                if (needed.insert(name).second)
                    queue.push_back(shipped[name]);
            } else {
                EXPECT_TRUE(system_dlls.count(name))
                    << file.filename() << " needs " << name << ", neither shipped nor Windows' own";
            }
        }
    }
    for (const auto &[name, path] : shipped)
        EXPECT_TRUE(needed.count(name)) << name << " is shipped but nothing needs it";
    // The music demo plays Ogg Vorbis through SDL_mixer's own link to libvorbisfile.
    EXPECT_TRUE(needed.count("libvorbisfile-3.dll")) << "SDL_mixer.dll does not import libvorbisfile";
}

} // namespace
