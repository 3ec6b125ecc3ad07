// The target whose programs are under test, from the environment the run sets.
#include "target.h"

#include "project_files.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <unistd.h>

// Turns the environment variables the run sets into the settings and paths the tests ask for.
// Nothing is cached, so each call reads the environment anew, and this helper treats a variable
// set to nothing like one not set, giving the fallback for both. The path functions build on the
// same lookups, and a malformed system, account, patience or line ending throws
// std::invalid_argument.
static std::string setting(const char *name, const std::string &fallback)
{
    const char *value = getenv(name);
    return value && *value ? value : fallback;
}

std::string demo_target()
{
    return setting("DEMO_TARGET", "");
}

bool on_windows()
{
    const std::string system = setting("DEMO_SYSTEM", "linux");
    if (system != "linux" && system != "windows")
        throw std::invalid_argument("DEMO_SYSTEM must be linux or windows, not " + system);
    return system == "windows";
}

bool emulated()
{
    return !demo_launcher().empty();
}

std::vector<std::string> demo_launcher()
{
    const std::string launcher = setting("DEMO_LAUNCHER", "");
    if (launcher.empty())
        return {};
    // The whole value becomes one command word: spaces in it are not split into arguments.
    return {launcher};
}

void give_to_programs_account(const std::string &folder)
{
    const std::string account = setting("DEMO_ACCOUNT", "");
    if (account.empty())
        return;
    unsigned uid = 0;
    unsigned gid = 0;
    char rest = 0;
    // The %c is there to catch trailing text: "1000:1000" converts two fields and passes, while
    // "1000:1000x" converts three and "1000" one, and both throw.
    if (sscanf(account.c_str(), "%u:%u%c", &uid, &gid, &rest) != 2)
        throw std::invalid_argument("DEMO_ACCOUNT must be UID:GID, not " + account);
    if (chown(folder.c_str(), uid, gid) != 0)
        throw std::runtime_error("cannot give " + folder + " to " + account + ": " + strerror(errno));
}

std::string program_suffix()
{
    return setting("DEMO_PROGRAM_SUFFIX", "");
}

static std::string programs_dir()
{
    return setting("DEMO_PROGRAMS_DIR", project_build_dir());
}

static std::string program_path(const std::string &name)
{
    // With the folder /b and the suffix ".exe", "ostrel" gives /b/ostrel/ostrel.exe.
    return programs_dir() + "/" + name + "/" + name + program_suffix();
}

std::string ostrel_path()
{
    return program_path("ostrel");
}

std::string kavrin_path()
{
    return program_path("kavrin");
}

std::string fail_set_video_mode_path()
{
    return setting("DEMO_INTERPOSER", project_interposer());
}

std::string sdl_reason_probe_path()
{
    return program_path("sdl_reason_probe");
}

std::chrono::milliseconds patience(std::chrono::milliseconds native)
{
    const std::string factor = setting("DEMO_PATIENCE", "1");
    char *end = nullptr;
    const long times = strtol(factor.c_str(), &end, 10);
    // strtol stops at the first character it cannot use, so "3x" is refused here, as are "0" and
    // negatives.
    if (*end != '\0' || times < 1)
        throw std::invalid_argument("DEMO_PATIENCE must be a whole number of 1 or more, not " + factor);
    return native * times;
}

std::string eol()
{
    const std::string ending = setting("DEMO_LINE_ENDING", "lf");
    if (ending == "lf")
        return "\n";
    if (ending == "crlf")
        return "\r\n";
    throw std::invalid_argument("DEMO_LINE_ENDING must be lf or crlf, not " + ending);
}
