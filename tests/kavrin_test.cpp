// kavrin end to end: the real program in Xvfb, keys and mouse through XTEST,
// its reports read from its output streams and its scene from screenshots.
#include "kavrin_fixture.h"
#include "png_file.h"
#include "project_files.h"
#include "sdl_reason.h"

#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fcntl.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

TEST_F(KavrinTest, WindowIsTitledSdlAndFixedAt640By480)
{
    start();
    // The caption is set once the window is open: wait for it.
    EXPECT_TRUE(wait_until([&] { return window_title(window) == "SDL"; }, patience(5s)))
        << "the title is \"" << window_title(window) << "\"";
    const window_geometry g = geometry_of(window);
    EXPECT_EQ(g.width, 640);
    EXPECT_EQ(g.height, 480);
    const size_limits limits = size_limits_of(window);
    EXPECT_EQ(limits.min_width, 640);
    EXPECT_EQ(limits.max_width, 640);
    EXPECT_EQ(limits.min_height, 480);
    EXPECT_EQ(limits.max_height, 480);
}

struct extent {
    int left = 1 << 20, right = -1, top = 1 << 20, bottom = -1;
};

// The lit pixels' bounds in one range of columns, in screen rows (top = 0).
extent lit_extent(const image &img, int from_x, int to_x)
{
    extent e;
    for (int y = 0; y < img.height; ++y)
        for (int x = from_x; x < to_x; ++x)
            if (img.at(x, y) != 0) {
                e.left = std::min(e.left, x);
                e.right = std::max(e.right, x);
                e.top = std::min(e.top, y);
                e.bottom = std::max(e.bottom, y);
            }
    return e;
}

// The triangle and the square stand where the projection puts them, in pure
// white on pure black, and every frame is the same.
TEST_F(KavrinTest, SceneMatchesTheProjection)
{
    start();
    const image first = wait_for_first_frame(window, patience(5s));
    ASSERT_EQ(first.width, 640);
    ASSERT_EQ(first.height, 480);
    save_ppm(first, "kavrin-scene.ppm"); // left beside the test for a look

    const scene_check check = check_against_model(first);
    EXPECT_EQ(check.faults, std::vector<std::string>{});
    // The shapes cover about 18600 + 37300 pixels; a blank frame must not pass.
    EXPECT_GT(check.lit, 50000);

    const extent triangle = lit_extent(first, 0, 320);
    const extent square = lit_extent(first, 320, 640);
    EXPECT_EQ(triangle.bottom, square.bottom) << "the bottom edges are on different rows";
    // The apex is a point: its first lit row may fall one below the square's top.
    EXPECT_LE(std::abs(triangle.top - square.top), 1) << "the tops are on different rows";
    // The gap between the triangle's right corner and the square is one unit.
    const double unit = project(1, 0, -6).x - project(0, 0, -6).x;
    EXPECT_NEAR(square.left - triangle.right - 1, unit, 2.0);

    std::this_thread::sleep_for(500ms);
    const image later = screenshot(window);
    EXPECT_TRUE(first.pixels == later.pixels) << "two frames differ";
}

// The README's picture of the window, docs/kavrin.png, is what kavrin draws:
// the scene of the projection, and pixel for pixel the program's own first
// frame. Where the programs run emulated their OpenGL is another build, which
// may round an edge pixel the other way; only those may differ there.
// scripts/make-screenshot.sh makes the picture again.
TEST_F(KavrinTest, ReadmePictureIsWhatItDraws)
{
    const std::string committed_path = project_file("docs/kavrin.png");
    const image committed = load_png(committed_path);
    ASSERT_EQ(committed.width, 640) << committed_path << " is missing, or not 640x480";
    ASSERT_EQ(committed.height, 480);
    const scene_check check = check_against_model(committed);
    EXPECT_EQ(check.faults, std::vector<std::string>{});
    EXPECT_GT(check.lit, 50000);

    start();
    const image drawn = wait_for_first_frame(window, patience(5s));
    ASSERT_EQ(drawn.width, 640);
    ASSERT_EQ(drawn.height, 480);
    long differing = 0, differing_off_edges = 0;
    for (int row = 0; row < 480; ++row)
        for (int x = 0; x < 640; ++x)
            if (committed.at(x, row) != drawn.at(x, row)) {
                ++differing;
                differing_off_edges += !model_at(x, row).near_edge;
            }
    if (emulated())
        EXPECT_EQ(differing_off_edges, 0) << differing << " pixels differ in all";
    else
        EXPECT_EQ(differing, 0) << "run scripts/make-screenshot.sh if the scene was changed";
}

struct key_case {
    unsigned long keysym;
    unsigned long code;
};

// Each press and release is reported with SDL's key code, in order.
TEST_F(KavrinTest, KeysAreReportedInOrder)
{
    const key_case keys[] = {{XK_a, 97},        {XK_z, 122},    {XK_0, 48},
                             {XK_9, 57},        {XK_space, 32}, {XK_Return, 13},
                             {XK_BackSpace, 8}, {XK_Tab, 9},    {XK_F1, 282},
                             {XK_Left, 276},    {XK_Up, 273}};
    start();
    std::vector<std::string> expected;
    for (const key_case &k : keys) {
        tap_key(k.keysym);
        expected.push_back(down_line(k.code));
        expected.push_back(up_line(k.code));
    }
    ASSERT_TRUE(wait_for_line(up_line(273)));
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(without_motion(out_lines()), expected);
    EXPECT_EQ(read_file(program.stderr_path), "");
}

// Caps Lock and Num Lock, each tapped twice (A typed after each Caps Lock
// tap), then Menu: what the runtime makes of them (docs/known-limits.md). Two
// taps leave both locks off, as the other tests expect.
TEST_F(KavrinTest, LockKeysAndMenuAreReportedAsTheRuntimeDoes)
{
    start();
    const unsigned long keys[] = {XK_Caps_Lock, XK_a,        XK_Caps_Lock, XK_a,
                                  XK_Num_Lock,  XK_Num_Lock, XK_Menu};
    for (const unsigned long keysym : keys)
        tap_key(keysym);
    std::vector<std::string> expected;
    if (lock_keys_as_classic_sdl()) {
        // Caps Lock is down while its lock is on.
        expected = {down_line(301), down_line(97), up_line(97), up_line(301), down_line(97),
                    up_line(97),    down_line(300), up_line(300), down_line(319), up_line(319)};
    } else {
        const unsigned long codes[] = {301, 97, 301, 97, 300, 300, 0};
        for (const unsigned long code : codes) {
            expected.push_back(down_line(code));
            expected.push_back(up_line(code));
        }
    }
    ASSERT_TRUE(wait_for_line(expected.back()));
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(without_motion(out_lines()), expected) << describe_runtime();
}

// Holding 1, alone or with Shift, gives its key-down line once, a held line on
// every pass until the release, then its key-up line; no held line outside.
TEST_F(KavrinTest, HoldingOneReportsEveryPass)
{
    for (const bool with_shift : {false, true}) {
        SCOPED_TRACE(with_shift ? "Shift+1" : "1");
        start();
        if (with_shift)
            key_down(XK_Shift_L);
        key_down(XK_1);
        ASSERT_TRUE(wait_until([&] { return count_of(held_line) >= 10; }, patience(10s)));
        key_up(XK_1);
        if (with_shift)
            key_up(XK_Shift_L);
        ASSERT_TRUE(wait_for_line(up_line(49)));
        // Let more passes run: none of them may report the key as held.
        std::this_thread::sleep_for(300ms);
        tap_key(XK_Escape);
        ASSERT_EQ(wait_exit(program, patience(5s)), 0);

        std::vector<std::string> lines = without_motion(out_lines());
        if (with_shift) {
            ASSERT_GE(lines.size(), 2u);
            EXPECT_EQ(lines.front(), down_line(304));
            lines.erase(lines.begin());
            const auto shift_up = std::find(lines.begin(), lines.end(), up_line(304));
            ASSERT_NE(shift_up, lines.end());
            lines.erase(shift_up);
        }
        // 1's two lines, ten held lines and Escape's key-down line at least
        // (Escape's release may come after the last pass, see below).
        ASSERT_GE(lines.size(), 13u);
        EXPECT_EQ(lines.front(), down_line(49));
        const auto up = std::find(lines.begin(), lines.end(), up_line(49));
        ASSERT_NE(up, lines.end());
        for (auto l = lines.begin() + 1; l != up; ++l)
            EXPECT_EQ(*l, held_line);
        const std::vector<std::string> after(up, lines.end());
        const std::vector<std::string> expected_after = {up_line(49), down_line(27), up_line(27)};
        // Escape's release is reported only if it was queued before the last pass.
        EXPECT_TRUE(after == expected_after ||
                    after == std::vector<std::string>(expected_after.begin(),
                                                      expected_after.end() - 1))
            << testing::PrintToString(after);
    }
}

// Escape while 1 is still held: the quitting pass reports no held line.
TEST_F(KavrinTest, NoHeldLineOnTheQuittingPass)
{
    launch_options options = kavrin_options();
    options.merge_stderr = true;
    start(options);
    key_down(XK_1);
    ASSERT_TRUE(wait_until([&] { return count_of(held_line) >= 5; }, patience(10s)));
    tap_key(XK_Escape);
    ASSERT_EQ(wait_exit(program, patience(5s)), 0);
    key_up(XK_1);

    const auto lines = without_motion(out_lines());
    const auto esc = std::find(lines.begin(), lines.end(), down_line(27));
    ASSERT_NE(esc, lines.end());
    const std::vector<std::string> after(esc, lines.end());
    EXPECT_EQ(std::count(after.begin(), after.end(), held_line), 0)
        << testing::PrintToString(after);
    EXPECT_EQ(after.at(1), escape_line);
}

// Holding any other key prints only its two lines.
TEST_F(KavrinTest, HoldingAnotherKeyPrintsOnlyItsTwoLines)
{
    start();
    key_down(XK_2);
    ASSERT_TRUE(wait_for_line(down_line(50)));
    std::this_thread::sleep_for(400ms);
    key_up(XK_2);
    ASSERT_TRUE(wait_for_line(up_line(50)));
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(without_motion(out_lines()), (std::vector<std::string>{down_line(50), up_line(50)}));
}

// Mouse motion is reported in window coordinates, (0,0) at the top-left,
// corners included; mouse buttons print nothing.
TEST_F(KavrinTest, MouseMotionIsReportedInWindowCoordinates)
{
    start();
    // Motion counts once kavrin's loop runs, which its first frame shows.
    wait_for_first_frame(window, patience(5s));
    for (const auto &[x, y] : pointer_targets) {
        const size_t before = out_lines().size();
        move_pointer(window, x, y);
        EXPECT_TRUE(wait_for_line(motion_line(x, y), before)) << "no report for " << x << "," << y << " at " << geometry_of(window).x << ","
                                                            << geometry_of(window).y << "; reports: "
                                                            << testing::PrintToString(out_lines());
    }
    const size_t before = out_lines().size();
    for (unsigned int button = 1; button <= 3; ++button)
        click_button(button);
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(out_lines().size(), before) << "a button press printed something";
    EXPECT_EQ(read_file(program.stderr_path), "");
}

class KavrinArgumentsTest : public KavrinTest,
                            public testing::WithParamInterface<std::vector<std::string>> {};

// Escape: its key-down line with code 27, then the Escape line on standard
// error, and status 0; command-line arguments change nothing.
TEST_P(KavrinArgumentsTest, EscapeEndsWithItsLine)
{
    launch_options options = kavrin_options();
    options.args = GetParam();
    start(options);
    tap_key(XK_a);
    tap_key(XK_Escape);
    ASSERT_EQ(wait_exit(program, patience(5s)), 0);
    const auto lines = without_motion(out_lines());
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 3),
              (std::vector<std::string>{down_line(97), up_line(97), down_line(27)}));
    EXPECT_EQ(read_file(program.stderr_path), escape_line + eol());
}

INSTANTIATE_TEST_SUITE_P(Arguments, KavrinArgumentsTest,
                         testing::Values(std::vector<std::string>{},
                                         std::vector<std::string>{"--help"},
                                         std::vector<std::string>{"-v", "scene", "x y"}));

// With both streams on one pipe, the Escape line comes right after Escape's
// key-down line, and each report can be read while the program still runs.
TEST_F(KavrinTest, ReportsReachAPipeAtOnceAndInOrder)
{
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    launch_options options = kavrin_options();
    options.stdout_fd = fds[1];
    options.merge_stderr = true;
    start(options);
    close(fds[1]);
    fcntl(fds[0], F_SETFL, O_NONBLOCK);
    std::string received;
    const auto read_pipe = [&] {
        char buffer[4096];
        ssize_t n;
        while ((n = read(fds[0], buffer, sizeof buffer)) > 0)
            received.append(buffer, static_cast<size_t>(n));
    };

    tap_key(XK_b);
    EXPECT_TRUE(wait_until(
        [&] {
            read_pipe();
            return received.find(up_line(98) + eol()) != std::string::npos;
        },
        patience(10s)))
        << "received: " << received;
    EXPECT_TRUE(is_running(program));

    tap_key(XK_Escape);
    EXPECT_EQ(wait_exit(program, patience(5s)), 0);
    read_pipe();
    close(fds[0]);
    const auto lines = without_motion(lines_of(received));
    const auto esc = std::find(lines.begin(), lines.end(), down_line(27));
    ASSERT_NE(esc, lines.end()) << received;
    ASSERT_NE(esc + 1, lines.end()) << received;
    EXPECT_EQ(*(esc + 1), escape_line);
}

// Closing the window ends the program with status 0 and no Escape line.
TEST_F(KavrinTest, ClosingTheWindowEndsWithStatusZero)
{
    start();
    request_close(window);
    EXPECT_EQ(wait_exit(program, patience(5s)), 0);
    EXPECT_EQ(read_file(program.stderr_path), "");
    EXPECT_EQ(without_motion(out_lines()), std::vector<std::string>{});
}

struct start_failure {
    const char *name;
    const char *video_driver;
    std::string (*reason)(const char *video_driver); // SDL's own text, asked in-process
    const char *message;
    int status;
};

void PrintTo(const start_failure &f, std::ostream *out) { *out << f.name; }

class KavrinStartFailureTest : public KavrinTest,
                               public testing::WithParamInterface<start_failure> {};

// A start-up that fails ends with its message, SDL's reason, and its status.
TEST_P(KavrinStartFailureTest, ReportsSdlsReasonAndExits)
{
    const start_failure &f = GetParam();
    const std::string reason = f.reason(f.video_driver);
    ASSERT_NE(reason, "");
    launch_options options = kavrin_options();
    options.env["SDL_VIDEODRIVER"] = f.video_driver;
    program = launch(kavrin_path(), dir, options);
    EXPECT_EQ(wait_exit(program, patience(10s)), f.status);
    EXPECT_EQ(read_file(program.stdout_path), "");
    EXPECT_EQ(read_file(program.stderr_path), f.message + reason + eol());
}

// A video driver that does not exist: SDL cannot start, status 1. SDL's dummy
// driver, which has no OpenGL: no OpenGL window, status 2.
INSTANTIATE_TEST_SUITE_P(
    Failures, KavrinStartFailureTest,
    testing::Values(start_failure{"NoVideo", "no_such_video_driver", sdl_init_reason,
                                  "Unable to initialize SDL: ", 1},
                    start_failure{"NoOpenGl", "dummy", sdl_opengl_window_reason,
                                  "Unable to create OpenGL screen: ", 2}),
    [](const testing::TestParamInfo<start_failure> &p) { return std::string(p.param.name); });

} // namespace
