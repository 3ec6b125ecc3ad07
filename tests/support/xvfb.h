// A private X server for the tests: Xvfb on a free display, with DISPLAY set.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

// Starts Xvfb (24-bit, 1024x768, GLX through Mesa), sets DISPLAY for this
// process and its children, and returns the display name, e.g. ":12".
std::string start_xvfb();

// Stops the server started by start_xvfb, if any.
void stop_xvfb();

// What can be told of why Xvfb did not start.
struct xvfb_start_conditions {
    bool on_path = true;             // an Xvfb program is on the PATH
    bool socket_folder_exists = false;  // /tmp/.X11-unix
    bool socket_folder_writable = true; // by this user
    unsigned socket_folder_mode = 01777;
    uid_t socket_folder_owner = 0;
    std::string xvfb_said;           // its standard error
};

// The conditions of this process, with what Xvfb said.
xvfb_start_conditions xvfb_start_conditions_now(const std::string &xvfb_said);

// The reason start_xvfb gives when Xvfb did not start: no Xvfb on the PATH;
// a folder of X sockets this user cannot make one in, and its fix; else the
// last lines Xvfb wrote.
std::string why_xvfb_did_not_start(const xvfb_start_conditions &c);

// A second private X server, for a test that takes the display away from a
// program while the test's own server stays.
struct x_server {
    pid_t pid = -1;
    std::string display;   // e.g. ":13"
};

// Starts another Xvfb like start_xvfb's, leaving DISPLAY alone; extra_args
// go on its command line after the usual ones (e.g. {"-auth", file}).
x_server start_extra_xvfb(const std::vector<std::string> &extra_args = {});

// Writes an authority file with one made-up cookie: a server started with it
// (-auth) turns away every client that does not present that cookie, as an
// Xwayland does a program run with XAUTHORITY unset.
void write_authority(const std::string &path);

// Kills the server at once (SIGKILL), as when an X server crashes: its
// clients lose their connection with no goodbye.
void kill_extra_xvfb(x_server &server);

// Stops the server in the ordinary way, if it still runs.
void stop_extra_xvfb(x_server &server);
