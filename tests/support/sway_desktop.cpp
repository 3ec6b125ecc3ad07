// The tests' headless sway desktop and its tools (sway_desktop.h).
#include "sway_desktop.h"

#include "png_file.h"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

using namespace std::chrono_literals;

// Runs a private headless sway session for a test and drives it through outside tools. start()
// comes first: it writes the configuration, launches sway and records the runtime folder, the
// Wayland and IPC sockets and the X display, which session_of() turns into the environment of a
// client. Tools that finish go through run(), and a typist that must overlap the test through
// start_typing(). Window queries search the text of swaymsg's tree for a pid, so they depend on
// the order in which sway prints its fields.
std::string sway_desktop::cannot_run()
{
    for (const char *tool : {SWAY_PATH, SWAYMSG_PATH, WTYPE_PATH, GRIM_PATH})
        if (std::string(tool).empty())
            return "sway, wtype or grim is not installed (Debian 13 and later; "
                   "scripts/install-deps.sh --test installs them there)";
    if (emulated())
        return "the desktop case runs the programs built for this machine";
    return "";
}

bool sway_desktop::start(const std::string &folder, desktop kind, std::string &said)
{
    dir = folder;
    runtime_dir = dir + "/run";
    mkdir(runtime_dir.c_str(), 0700);
    const std::string display_file = dir + "/x-display";
    // The display name is written to a .part file and then renamed, so the wait below can't see
    // the file half written. Without Xwayland the shell still writes a blank line: the file then
    // only tells that sway has run its configuration.
    std::ofstream(dir + "/sway.config")
        << "output HEADLESS-1 mode " << output_width << "x" << output_height << "@60Hz position 0,0\n"
        << "default_border none\ndefault_floating_border none\n"
        << (kind == desktop::with_xwayland ? "xwayland enable\n" : "xwayland disable\n")
        << "exec sh -c 'echo \"$DISPLAY\" >" << display_file << ".part && mv "
        << display_file << ".part " << display_file << "'\n";
    launch_options options;
    options.this_machine = true;
    // An inherited DISPLAY would also end up in the x-display file when Xwayland is off, and
    // clients would be sent to that outer display.
    options.unset_env = {"WAYLAND_DISPLAY", "WAYLAND_SOCKET", "DISPLAY", "SWAYSOCK"};
    options.env = {{"XDG_RUNTIME_DIR", runtime_dir},
                   {"WLR_BACKENDS", "headless"},
                   {"WLR_RENDERER", "pixman"},
                   {"WLR_LIBINPUT_NO_DEVICES", "1"}};
    options.args = {"-c", dir + "/sway.config"};
    // Its streams and its tools' have folders of their own, beside the
    // program's.
    mkdir((dir + "/sway").c_str(), 0700);
    mkdir((dir + "/tool").c_str(), 0700);
    mkdir((dir + "/typing").c_str(), 0700);
    sway = launch(SWAY_PATH, dir + "/sway", options);
    // The wait also ends when sway exits, so a failed start is reported at once instead of after
    // the timeout; hence the second is_running() check below.
    const bool up = wait_until(
        [&] {
            if (!is_running(sway))
                return true;
            std::error_code ec;
            if (!std::filesystem::exists(display_file, ec))
                return false;
            for (const auto &entry : std::filesystem::directory_iterator(runtime_dir, ec)) {
                const std::string name = entry.path().filename();
                // Takes "wayland-1" but not its lock file "wayland-1.lock". Only the name is kept,
                // as WAYLAND_DISPLAY is resolved against XDG_RUNTIME_DIR, whereas SWAYSOCK needs
                // the whole path.
                if (name.rfind("wayland-", 0) == 0 && name.find('.') == std::string::npos)
                    wayland_socket = name;
                else if (name.rfind("sway-ipc.", 0) == 0)
                    ipc_socket = entry.path();
            }
            return !wayland_socket.empty() && !ipc_socket.empty();
        },
        patience(10s));
    if (!up || !is_running(sway)) {
        said = read_file(sway.stdout_path) + read_file(sway.stderr_path);
        return false;
    }
    x_display = lines_of(read_file(display_file)).empty() ? ""
                                                           : lines_of(read_file(display_file))[0];
    return true;
}

void sway_desktop::stop()
{
    kill_program(sway);
}

// Adds to the caller's options, leaving its other settings in place. DISPLAY is set only if this
// sway has an Xwayland.
void sway_desktop::session_of(launch_options &options) const
{
    options.unset_env.push_back("DISPLAY");
    options.unset_env.push_back("XAUTHORITY");
    options.env["XDG_RUNTIME_DIR"] = runtime_dir;
    options.env["WAYLAND_DISPLAY"] = wayland_socket;
    // The tests' machine has no GPU, and SDL2 and SDL3 draw on Wayland
    // through EGL: Mesa, looking for a device first, warns on standard
    // error before it falls back to drawing in software, which it is
    // told here to do at once (docs/known-limits.md).
    options.env["LIBGL_ALWAYS_SOFTWARE"] = "1";
    if (!x_display.empty())
        options.env["DISPLAY"] = x_display;
}

// Gives the tool's standard output, or nothing if it exits with another status than 0 or outlasts
// the timeout, when wait_exit's empty result also differs from 0. All runs share one folder, so
// the output is read before returning.
std::optional<std::string> sway_desktop::run(const std::string &path,
                                             const std::vector<std::string> &args,
                                             std::chrono::milliseconds timeout) const
{
    launch_options options;
    options.this_machine = true;
    session_of(options);
    options.env["SWAYSOCK"] = ipc_socket;
    options.args = args;
    running_program tool = launch(path, dir + "/tool", options);
    const std::optional<int> status = wait_exit(tool, timeout);
    const std::string out = read_file(tool.stdout_path);
    kill_program(tool);
    if (status != 0)
        return std::nullopt;
    return out;
}

bool sway_desktop::swaymsg(const std::vector<std::string> &args) const
{
    return run(SWAYMSG_PATH, args).has_value();
}

bool sway_desktop::type(const std::vector<std::string> &args) const
{
    return run(WTYPE_PATH, args).has_value();
}

// Returns without waiting, and the caller has to end the process. Its separate folder keeps its
// streams apart from those of tools run meanwhile.
running_program sway_desktop::start_typing(const std::vector<std::string> &args) const
{
    launch_options options;
    options.this_machine = true;
    session_of(options);
    options.args = args;
    return launch(WTYPE_PATH, dir + "/typing", options);
}

// Of each window the tree gives the name, then the pid, then the shell.
std::string sway_desktop::window_of(pid_t pid, const std::string &field) const
{
    static const std::vector<std::string> get_tree = {"-t", "get_tree"};
    const std::string tree = run(SWAYMSG_PATH, get_tree).value_or("");
    // The comma ends the number, so that pid 412 doesn't match 4123.
    const size_t at = tree.find("\"pid\": " + std::to_string(pid) + ",");
    if (at == std::string::npos)
        return "";
    const std::string key = "\"" + field + "\": \"";
    // The name stands before the pid and is searched for backwards; other fields are searched for
    // forwards.
    const size_t found = field == "name" ? tree.rfind(key, at) : tree.find(key, at);
    if (found == std::string::npos)
        return "";
    const size_t from = found + key.size();
    return tree.substr(from, tree.find('"', from) - from);
}

// In the tree, a window's "rect" (where sway put it) and its "window_rect"
// (its surface within that) come before its pid.
std::optional<std::pair<int, int>> sway_desktop::corner_of(pid_t pid) const
{
    static const std::vector<std::string> get_tree = {"-t", "get_tree"};
    const std::string tree = run(SWAYMSG_PATH, get_tree).value_or("");
    const size_t at = tree.find("\"pid\": " + std::to_string(pid) + ",");
    if (at == std::string::npos)
        return std::nullopt;
    const auto number_after = [&](size_t from, const std::string &key) {
        const size_t found = tree.find("\"" + key + "\": ", from);
        // The 4 covers the two quotes, the colon and the space around the key. A key missing or
        // found past the pid counts as 0; npos, the largest size_t, fails the same test.
        return found < at ? std::stoi(tree.substr(found + key.size() + 4)) : 0;
    };
    // The two offsets add up: a rect at 100,50 with a window_rect at 2,3 gives 102,53.
    int x = 0, y = 0;
    for (const char *rect : {"\"rect\": {", "\"window_rect\": {"}) {
        const size_t found = tree.rfind(rect, at);
        if (found == std::string::npos)
            return std::nullopt;
        x += number_after(found, "x");
        y += number_after(found, "y");
    }
    return std::make_pair(x, y);
}

bool sway_desktop::add_pointer(virtual_pointer &pointer, std::string &said) const
{
    return pointer.start(runtime_dir + "/" + wayland_socket, output_width, output_height, said);
}

std::string sway_desktop::place(running_program &program) const
{
    std::string shell;
    wait_until(
        [&] {
            shell = window_of(program.pid, "shell");
            return !shell.empty() || !is_running(program);
        },
        patience(10s));
    const std::string criteria = "[pid=" + std::to_string(program.pid) + "]";
    // The comma chains both commands under the one criteria, as in "[pid=412] focus, move position
    // 0 0".
    if (shell.empty() || !swaymsg({criteria, "focus,", "move", "position", "0", "0"}))
        return "";
    return shell;
}

image sway_desktop::picture(int width, int height, int x, int y) const
{
    const std::string file = dir + "/grim.png";
    // grim takes the region as "x,y WxH", for example "10,20 640x480".
    if (!run(GRIM_PATH, {"-g", std::to_string(x) + "," + std::to_string(y) + " " +
                                   std::to_string(width) + "x" + std::to_string(height),
                         file}))
        return {};
    return load_png(file);
}
