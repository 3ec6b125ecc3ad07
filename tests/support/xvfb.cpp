// A private X server for the tests: Xvfb on a free display, with DISPLAY set.
#include "xvfb.h"

#include "process.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

static pid_t xvfb_pid = -1;

static const char x_socket_folder[] = "/tmp/.X11-unix";

// Starts an Xvfb on a free display, with the given arguments besides its
// own; returns the display name, or "" (with pid still set, to be stopped) if
// it did not start, and then what it wrote on its standard error in `said`.
static std::string spawn_xvfb(pid_t &pid, const std::vector<std::string> &extra_args = {},
                              std::string *said = nullptr)
{
    int fds[2];
    if (pipe(fds) != 0)
        throw std::runtime_error("pipe failed");
    // Xvfb reports every display it finds taken while it looks for a free
    // one: that is read only if it does not start.
    FILE *const err = tmpfile();
    if (!err)
        throw std::runtime_error("tmpfile failed");
    std::vector<std::string> words = {"Xvfb", "-displayfd", std::to_string(fds[1]),
                                      "-noreset", "-nolisten", "tcp",
                                      "-screen", "0", "1024x768x24"};
    words.insert(words.end(), extra_args.begin(), extra_args.end());
    // SIGTERM lets Xvfb remove its lock file and socket.
    pid = start_process(words, SIGTERM, [&] {
        close(fds[0]);
        dup2(fileno(err), STDERR_FILENO);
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
    if (number.empty() && said) {
        rewind(err);
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, err)) > 0)
            said->append(buffer, n);
    }
    fclose(err);
    return number.empty() ? std::string() : ":" + number;
}

static bool on_path(const std::string &program)
{
    const char *const path = getenv("PATH");
    std::istringstream folders(path ? path : "");
    std::string folder;
    while (std::getline(folders, folder, ':'))
        if (access(((folder.empty() ? "." : folder) + "/" + program).c_str(), X_OK) == 0)
            return true;
    return false;
}

xvfb_start_conditions xvfb_start_conditions_now(const std::string &xvfb_said)
{
    xvfb_start_conditions c;
    c.on_path = on_path("Xvfb");
    struct stat st {};
    c.socket_folder_exists = stat(x_socket_folder, &st) == 0;
    if (c.socket_folder_exists) {
        c.socket_folder_writable = S_ISDIR(st.st_mode) && access(x_socket_folder, W_OK | X_OK) == 0;
        c.socket_folder_mode = st.st_mode & 07777;
        c.socket_folder_owner = st.st_uid;
    }
    c.xvfb_said = xvfb_said;
    return c;
}

std::string why_xvfb_did_not_start(const xvfb_start_conditions &c)
{
    if (!c.on_path)
        return "there is no Xvfb on the PATH (the xvfb package installs it)";
    if (c.socket_folder_exists && !c.socket_folder_writable) {
        char mode[8];
        snprintf(mode, sizeof mode, "%o", c.socket_folder_mode);
        return std::string("this user cannot make Xvfb's socket in ") + x_socket_folder +
               " (owner " + std::to_string(c.socket_folder_owner) + ", mode " + mode +
               "): it should be writable by all and sticky, as root: chmod 1777 " +
               x_socket_folder;
    }
    // Its last lines: the attempt at the last display it tried.
    std::vector<std::string> lines;
    std::istringstream said(c.xvfb_said);
    for (std::string line; std::getline(said, line);)
        if (!line.empty())
            lines.push_back(line);
    if (lines.empty())
        return "Xvfb said nothing";
    std::string last = "Xvfb said:";
    for (size_t i = lines.size() > 5 ? lines.size() - 5 : 0; i < lines.size(); ++i)
        last += "\n  " + lines[i];
    return last;
}

std::string start_xvfb()
{
    std::string said;
    std::string display = spawn_xvfb(xvfb_pid, {}, &said);
    if (display.empty()) {
        stop_xvfb();
        throw std::runtime_error("Xvfb did not start: " +
                                 why_xvfb_did_not_start(xvfb_start_conditions_now(said)));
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

void write_authority(const std::string &path)
{
    auto field = [](const std::string &s) {
        return std::string{static_cast<char>(s.size() >> 8), static_cast<char>(s.size() & 0xff)} + s;
    };
    std::ofstream(path, std::ios::binary)
        << std::string("\x01\x00", 2) // FamilyLocal
        << field("localhost") << field("0") << field("MIT-MAGIC-COOKIE-1")
        << field(std::string(16, '\x5a'));
}
