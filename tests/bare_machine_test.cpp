// A newcomer's first run on a bare machine: a fresh clone of the project in a
// minimal Debian 12 root with nothing of the project installed, where
// ./run.sh installs what the build needs, builds the program named and starts
// it, one line per step. The X server runs on this machine and its display
// reaches into the root, as a desktop's display reaches a program: the test
// starts run.sh there through the launcher it was built with
// (scripts/ci/in-bare-root.sh) and drives the window from here.
//
// BARE_ROOT is the copy of the root and BARE_PROJECT the clone's folder in it,
// as this machine sees them; scripts/ci/bare-machine.sh sets both. Not part
// of the suite.
#include "pcm.h"
#include "process.h"
#include "end_to_end_test.h"
#include "runtime.h"
#include "x11.h"

#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <cctype>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <iostream>
#include <optional>
#include <unistd.h>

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

// The process that holds the record lock on FILE, as apt and dpkg take
// theirs; -1 while none does.
pid_t lock_holder(const std::string &file)
{
    const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
    struct flock lock = {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    const bool held = fd >= 0 && fcntl(fd, F_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
    if (fd >= 0)
        close(fd);
    return held ? lock.l_pid : -1;
}

// A process that holds the record lock on FILE until it is ended, as the
// apt-get update of a desktop's daily update holds the lock of apt's lists:
// `sleep`, which keeps the lock its child side took before it started.
// Returns once the lock is held; -1 if it never was.
pid_t hold_lock(const std::string &file)
{
    pid_t pid = start_process({"sleep", "3600"}, SIGKILL, [&] {
        const int fd = open(file.c_str(), O_RDWR | O_CREAT, 0640);
        if (fd < 0 || lockf(fd, F_LOCK, 0) != 0)
            _exit(126);
    });
    if (!wait_until([&] { return lock_holder(file) == pid || !still_runs(pid); }, 10s) ||
        lock_holder(file) != pid)
        end_process(pid, SIGKILL);
    return pid;
}

class BareMachineTest : public EndToEndTest {
protected:
    std::string root, project;
    pid_t lists_lock_holder = -1;

    void SetUp() override
    {
        const char *root_copy = getenv("BARE_ROOT");
        const char *clone = getenv("BARE_PROJECT");
        ASSERT_NE(root_copy, nullptr) << "set BARE_ROOT to the copy of the bare root";
        ASSERT_NE(clone, nullptr) << "set BARE_PROJECT to the clone's folder in the bare root";
        root = root_copy;
        project = clone;
        EndToEndTest::SetUp();
    }

    void TearDown() override
    {
        end_process(lists_lock_holder, SIGKILL);
        EndToEndTest::TearDown();
    }

    std::string output() const
    {
        return "\nstandard output:\n" + read_file(program.stdout_path) + "standard error:\n" +
               read_file(program.stderr_path) + "the log: " + project + "/build/run.log";
    }

    // Starts ./run.sh NAME in the clone's folder and waits for the program's
    // window, for as long as installing and building may take, unless run.sh
    // ends first; `meanwhile` runs about once a second while it waits.
    void start_run_sh(const std::string &name, launch_options options,
                      const std::function<void()> &meanwhile = {})
    {
        options.args = {name};
        options.cwd = project;
        program = launch(project + "/run.sh", dir, options);
        const auto started = std::chrono::steady_clock::now();
        const auto deadline = started + first_run_time;
        std::optional<int> status;
        window = no_window;
        while (window == no_window && !status && std::chrono::steady_clock::now() < deadline) {
            window = wait_for_window(1s);
            if (meanwhile)
                meanwhile();
            if (window == no_window)
                status = wait_exit(program, 0ms);
        }
        ASSERT_NE(window, no_window)
            << "./run.sh " << name << " opened no window: "
            << (status ? "it ended with status " + std::to_string(*status) : std::string("timed out"))
            << output();
        const auto took = std::chrono::steady_clock::now() - started;
        std::cout << "./run.sh " << name << " opened its window after "
                  << std::chrono::duration_cast<std::chrono::seconds>(took).count() << " s" << std::endl;
        ASSERT_TRUE(program_on_asked_runtime(program.pid));
        focus_window(window);
    }
};

// On the bare machine, while another apt holds the lock of apt's lists,
// kavrin's run says it waits for that lock and who holds it, then installs
// the build's packages (their names once), configures, builds and starts
// kavrin, and Escape ends it with 0. ostrel's run then finds the packages
// there and installs nothing; it plays the sample beside it on M, and
// closing its window ends it with 0.
// What apt, dpkg, CMake and the compiler printed is in the log, not on the
// console.
TEST_F(BareMachineTest, RunShInstallsBuildsAndStartsEachProgram)
{
    lists_lock_holder = hold_lock(root + "/var/lib/apt/lists/lock");
    ASSERT_GT(lists_lock_holder, 0) << "could not hold the lock of the root's apt lists";
    const std::string waiting = "Waiting for apt's lock /var/lib/apt/lists/lock, held by process " +
                                std::to_string(lists_lock_holder) + " (sleep): ";
    // Held for 25 s, and until run.sh has said that it waits, however long
    // a loaded machine takes it to get there; let go after two minutes in
    // any case, so that a run.sh that never says so is not kept waiting.
    const auto held_since = std::chrono::steady_clock::now();
    const auto let_go_when_waited_for = [&] {
        const auto held = std::chrono::steady_clock::now() - held_since;
        if (lists_lock_holder > 0 &&
            ((held >= 25s && read_file(program.stdout_path).find(waiting) != std::string::npos) || held >= 2min))
            end_process(lists_lock_holder, SIGKILL);
    };
    ASSERT_NO_FATAL_FAILURE(start_run_sh("kavrin", {}, let_go_when_waited_for));
    EXPECT_TRUE(wait_until([&] { return window_title(window) == "SDL"; }, 5s))
        << "the title is \"" << window_title(window) << "\"";
    tap_key(XK_Escape);
    EXPECT_EQ(wait_exit(program, 10s), 0) << output();
    EXPECT_EQ(read_file(program.stderr_path), "Escape pulsado... saliendo\n") << output();

    const std::vector<std::string> steps = steps_of(read_file(program.stdout_path));
    ASSERT_GE(steps.size(), 6u) << output();
    EXPECT_EQ(steps[0].rfind(waiting, 0), 0u) << steps[0];
    EXPECT_EQ(steps[1], "Updating the list of Debian packages");
    EXPECT_EQ(steps[2].rfind("Installing Debian packages: ", 0), 0u) << steps[2];
    EXPECT_NE(steps[2].find(" libsdl1.2-dev "), std::string::npos) << steps[2];
    EXPECT_EQ(std::vector<std::string>(steps.begin() + 3, steps.begin() + 6),
              (std::vector<std::string>{"Configuring the build in build/", "Building kavrin",
                                        "Starting kavrin"}));
    // Then kavrin's own reports, and nothing of the steps' output.
    for (size_t i = 6; i < steps.size(); ++i)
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
