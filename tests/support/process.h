// Running the programs under test: launch with a chosen environment and working
// folder, capture both output streams to files, and wait for the exit status.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

struct launch_options {
    std::vector<std::string> args;             // after argv[0]
    std::string cwd;                           // empty: the test's own
    std::vector<std::string> unset_env;        // removed in the child
    std::map<std::string, std::string> env;    // then set in the child
    bool merge_stderr = false;                 // both streams into the stdout file
    int stdout_fd = -1;                        // if >= 0, stdout goes here instead of a file
    int stdin_fd = -1;                         // if >= 0, stdin comes from here, not /dev/null
    std::vector<int> closed_fds;               // standard streams the program starts without
    bool this_machine = false;                 // a tool of this machine: no target's launcher
    bool terminal = false;                     // a terminal of its own, on which nothing is typed
    bool detached = false;                     // no terminal at all, as a desktop launcher starts it
};

struct running_program {
    pid_t pid = -1;
    std::string stdout_path;
    std::string stderr_path;
    int terminal_fd = -1;   // the terminal's master side, kept open while the program runs
    std::string terminal_output;   // what it wrote to its terminal, read once it has ended
};

// For a child just forked: have the kernel send it `signal` when the parent
// ends, however it ends, so that a test or benchmark that crashes or is killed
// leaves no program running behind it. The thread that forked must live as
// long as the child is wanted: the signal comes when that thread ends.
void end_with_parent(pid_t parent, int signal);

// The one way the harness starts a process: forks; in the child, has it end
// with this process (by end_signal; 0 for a command waited for at once), runs
// in_child (its streams, folder and environment) and executes the words,
// ending with status 127 if it cannot. Throws if it cannot fork.
pid_t start_process(const std::vector<std::string> &words, int end_signal,
                    const std::function<void()> &in_child = {});

// The one way it ends one: sends it the signal, if it still is ours, and
// waits for it; pid becomes -1.
void end_process(pid_t &pid, int signal);

// True while a process started here has not ended.
bool still_runs(pid_t pid);

// Starts the program; its streams go to files in out_dir.
running_program launch(const std::string &path, const std::string &out_dir,
                       const launch_options &options = {});

// Waits for the program to end. Returns its exit status, or a negative
// signal number if a signal ended it, or nothing if it still runs at the
// deadline (then it is left running).
std::optional<int> wait_exit(running_program &program, std::chrono::milliseconds timeout);

// Ends a program that the test no longer needs, if it still runs.
void kill_program(running_program &program);

// True while the program has not exited.
bool is_running(running_program &program);

// The number after "field:" in a /proc file of such lines, like
// /proc/PID/status; -1 if it is not there.
long proc_field(const std::string &path, const std::string &field);

// A figure of /proc/PID/status in kB, e.g. "VmHWM"; -1 if it cannot be read.
long status_kb(pid_t pid, const std::string &field);

// The process's resident memory (VmRSS in /proc/PID/status) in kB; -1 if it
// cannot be read.
long resident_kb(pid_t pid);

std::string read_file(const std::string &path);

// The text's lines, without their newlines; a last line without one counts.
std::vector<std::string> lines_of(const std::string &text);

// Runs a helper command (sox and the like) to its end; returns its status.
int run_command(const std::vector<std::string> &argv);

// A fresh empty folder, removed by remove_temp_dir.
std::string make_temp_dir();
void remove_temp_dir(const std::string &path);

// A library's path as LD_PRELOAD can name it. ld.so splits that list at
// spaces and colons, which a clone's path may hold ("~/my projects/"), and
// has no way to quote them, so the library is named through a link in a
// folder of its own under one whose path has neither; the folder goes with
// the object.
class preload_link {
public:
    explicit preload_link(const std::string &library);
    ~preload_link();
    preload_link(const preload_link &) = delete;
    preload_link &operator=(const preload_link &) = delete;
    const std::string &path() const { return path_; }

private:
    std::string folder_;
    std::string path_;
};

// Polls cond every 10 ms until it holds or the timeout passes.
template <typename F>
bool wait_until(F cond, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (cond())
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

