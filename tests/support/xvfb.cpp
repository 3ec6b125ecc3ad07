// A private X server for the tests: Xvfb on a free display, with DISPLAY set.
#include "xvfb.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

static pid_t xvfb_pid = -1;

std::string start_xvfb()
{
    int fds[2];
    if (pipe(fds) != 0)
        throw std::runtime_error("pipe failed");
    xvfb_pid = fork();
    if (xvfb_pid < 0)
        throw std::runtime_error("fork failed");
    if (xvfb_pid == 0) {
        close(fds[0]);
        // Xvfb reports every display it finds taken while it looks for a free one.
        const int null_err = open("/dev/null", O_WRONLY);
        dup2(null_err, STDERR_FILENO);
        const std::string fd = std::to_string(fds[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-noreset", "-nolisten", "tcp",
               "-screen", "0", "1024x768x24", static_cast<char *>(nullptr));
        _exit(127);
    }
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
    if (number.empty()) {
        stop_xvfb();
        throw std::runtime_error("Xvfb did not start (is the xvfb package installed?)");
    }
    const std::string display = ":" + number;
    setenv("DISPLAY", display.c_str(), 1);
    return display;
}

void stop_xvfb()
{
    if (xvfb_pid <= 0)
        return;
    kill(xvfb_pid, SIGTERM);
    waitpid(xvfb_pid, nullptr, 0);
    xvfb_pid = -1;
}
