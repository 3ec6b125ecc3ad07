// A private X server for the tests: Xvfb on a free display, with DISPLAY set.
#include "xvfb.h"

#include "process.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

static pid_t xvfb_pid = -1;

// Starts an Xvfb on a free display, with the given arguments besides its
// own; returns the display name, or "" (with pid still set, to be stopped) if
// it did not start.
static std::string spawn_xvfb(pid_t &pid, const std::vector<std::string> &extra_args = {})
{
    int fds[2];
    if (pipe(fds) != 0)
        throw std::runtime_error("pipe failed");
    std::vector<std::string> words = {"Xvfb", "-displayfd", std::to_string(fds[1]),
                                      "-noreset", "-nolisten", "tcp",
                                      "-screen", "0", "1024x768x24"};
    words.insert(words.end(), extra_args.begin(), extra_args.end());
    // SIGTERM lets Xvfb remove its lock file and socket.
    pid = start_process(words, SIGTERM, [&] {
        close(fds[0]);
        // Xvfb reports every display it finds taken while it looks for a free one.
        const int null_err = open("/dev/null", O_WRONLY);
        dup2(null_err, STDERR_FILENO);
    });
    close(fds[1]);
    // Xvfb writes the display number followed by a newline once it accepts clients.
    std::string number;
    char c;
    for (;;) {
        const ssize_t n = read(fds[0], &c, 1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0 || c == '\n')
            break;
        number += c;
    }
    close(fds[0]);
    return number.empty() ? std::string() : ":" + number;
}


std::string start_xvfb()
{
    std::string display = spawn_xvfb(xvfb_pid);
    if (display.empty()) {
        stop_xvfb();
        throw std::runtime_error("Xvfb did not start (is the xvfb package installed?)");
    }
    setenv("DISPLAY", display.c_str(), 1);
    return display;
}

// Asks a server to end, and waits a while for it: a server that hangs in its
// own shutdown must not hold the test program at its end, so it is then
// killed, and said so.
static void end_server(pid_t &pid)
{
    if (pid <= 0)
        return;
    kill(pid, SIGTERM);
    if (wait_until([&] { return !still_runs(pid); }, std::chrono::seconds(20))) {
        pid = -1;
        return;
    }
    fprintf(stderr, "Xvfb (process %d) did not end within 20 s of SIGTERM: killed\n", static_cast<int>(pid));
    end_process(pid, SIGKILL);
}

void stop_xvfb()
{
    end_server(xvfb_pid);
}

x_server start_extra_xvfb(const std::vector<std::string> &extra_args)
{
    x_server server;
    server.display = spawn_xvfb(server.pid, extra_args);
    if (server.display.empty()) {
        stop_extra_xvfb(server);
        throw std::runtime_error("a second Xvfb did not start");
    }
    return server;
}

void kill_extra_xvfb(x_server &server)
{
    end_process(server.pid, SIGKILL);
}

void stop_extra_xvfb(x_server &server)
{
    end_server(server.pid);
}
