// A newcomer's first run on a bare machine: a fresh clone of the project in a
// minimal Debian 12 root with nothing of the project installed, where
// ./run.sh installs what the build needs, builds the program named and starts
// it, one line per step. The X server runs on this machine and its display
// reaches into the root, as a desktop's display reaches a program: the test
// starts run.sh there through the launcher it was built with
// (scripts/ci/in-bare-root.sh) and drives the window from here.
//
// BARE_PROJECT is the clone's folder as this machine sees it, inside the copy
// of the root; scripts/ci/bare-machine.sh sets it. Not part of the suite.
#include "pcm.h"
#include "process.h"
#include "end_to_end_test.h"
#include "runtime.h"
#include "x11.h"

#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <optional>

using namespace std::chrono_literals;

namespace {

// Installing the build's packages and building on a slow machine.
constexpr auto first_run_time = std::chrono::minutes(30);

// A long step's line that it is alive: "  N s" or "  N s: what it does".
// (A hand-made scan: GCC 12 warns inside <regex> in the sanitizer builds.)
bool is_alive_line(const std::string &line)
{
    size_t i = 2;
    while (i < line.size() && isdigit(static_cast<unsigned char>(line[i])))
        ++i;
    if (line.compare(0, 2, "  ") != 0 || i == 2 || line.compare(i, 2, " s") != 0)
        return false;
    return line.size() == i + 2 || line.compare(i + 2, 2, ": ") == 0;
}

// run.sh's console lines, less those that show a long step alive
// ("  45 s: set up 12 of 40 packages"), which come between its steps.
std::vector<std::string> steps_of(const std::string &console)
{
    std::vector<std::string> steps;
    for (const std::string &line : lines_of(console))
        if (!is_alive_line(line))
            steps.push_back(line);
    return steps;
}

class BareMachineTest : public EndToEndTest {
protected:
    std::string project;

    void SetUp() override
    {
        const char *clone = getenv("BARE_PROJECT");
        ASSERT_NE(clone, nullptr) << "set BARE_PROJECT to the clone's folder in the bare root";
        project = clone;
        EndToEndTest::SetUp();
    }

    std::string output() const
    {
        return "\nstandard output:\n" + read_file(program.stdout_path) + "standard error:\n" +
               read_file(program.stderr_path) + "the log: " + project + "/build/run.log";
    }

    // Starts ./run.sh NAME in the clone's folder and waits for the program's
    // window, for as long as installing and building may take, unless run.sh
    // ends first.
    void start_run_sh(const std::string &name, launch_options options)
    {
        options.args = {name};
        options.cwd = project;
        program = launch(project + "/run.sh", dir, options);
        const auto deadline = std::chrono::steady_clock::now() + first_run_time;
        std::optional<int> status;
        window = no_window;
        while (window == no_window && !status && std::chrono::steady_clock::now() < deadline) {
            window = wait_for_window(1s);
            if (window == no_window)
                status = wait_exit(program, 0ms);
        }
        ASSERT_NE(window, no_window)
            << "./run.sh " << name << " opened no window: "
            << (status ? "it ended with status " + std::to_string(*status) : std::string("timed out"))
            << output();
        ASSERT_TRUE(program_on_asked_runtime(program.pid));
        focus_window(window);
    }
};

// On the bare machine, kavrin's run installs the build's packages (their
// names once), configures, builds and starts kavrin, and Escape ends it with
// 0. ostrel's run then finds the packages there and installs nothing; it
// plays the sample beside it on M, and closing its window ends it with 0.
// What apt, dpkg, CMake and the compiler printed is in the log, not on the
// console.
TEST_F(BareMachineTest, RunShInstallsBuildsAndStartsEachProgram)
{
    ASSERT_NO_FATAL_FAILURE(start_run_sh("kavrin", {}));
    EXPECT_TRUE(wait_until([&] { return window_title(window) == "SDL"; }, 5s))
        << "the title is \"" << window_title(window) << "\"";
    tap_key(XK_Escape);
    EXPECT_EQ(wait_exit(program, 10s), 0) << output();
    EXPECT_EQ(read_file(program.stderr_path), "Escape pulsado... saliendo\n") << output();

    const std::vector<std::string> steps = steps_of(read_file(program.stdout_path));
    ASSERT_GE(steps.size(), 5u) << output();
    EXPECT_EQ(steps[0], "Updating the list of Debian packages");
    EXPECT_EQ(steps[1].rfind("Installing Debian packages: ", 0), 0u) << steps[1];
    EXPECT_NE(steps[1].find(" libsdl1.2-dev "), std::string::npos) << steps[1];
    EXPECT_EQ(std::vector<std::string>(steps.begin() + 2, steps.begin() + 5),
              (std::vector<std::string>{"Configuring the build in build/", "Building kavrin",
                                        "Starting kavrin"}));
    // Then kavrin's own reports, and nothing of the steps' output.
    for (size_t i = 5; i < steps.size(); ++i)
        EXPECT_EQ(steps[i].rfind("Evento ", 0), 0u) << "not kavrin's: " << steps[i];
    const std::string log = read_file(project + "/build/run.log");
    EXPECT_NE(log.find("Setting up libsdl1.2-dev"), std::string::npos) << "dpkg's output is not in the log";
    EXPECT_NE(log.find("Built target kavrin"), std::string::npos) << "the build's output is not in the log";

    ASSERT_TRUE(wait_for_no_window());
    const std::string capture = dir + "/capture.raw";
    launch_options options;
    options.env = {{"SDL_AUDIODRIVER", "disk"}, {"SDL_DISKAUDIOFILE", capture}};
    ASSERT_NO_FATAL_FAILURE(start_run_sh("ostrel", options));
    tap_key(XK_m);
    // The sample is heard: the last half second of the capture is loud.
    const size_t tail = static_cast<size_t>(recorded_rate() / 2);
    EXPECT_TRUE(wait_until(
        [&] {
            const auto samples = read_capture(capture);
            return samples.size() >= tail && rms(&samples[samples.size() - tail], tail) > 1000.0;
        },
        15s))
        << "the sample is not heard" << output();
    request_close(window);
    EXPECT_EQ(wait_exit(program, 10s), 0) << output();
    EXPECT_EQ(steps_of(read_file(program.stdout_path)),
              (std::vector<std::string>{"Configuring the build in build/", "Building ostrel",
                                        "Starting ostrel"}));
    EXPECT_EQ(without_disk_audio_notice(read_file(program.stderr_path), capture), "") << output();
}

} // namespace
