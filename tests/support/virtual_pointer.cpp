// The tests' virtual pointer (virtual_pointer.h). Debian packages no
// description of wlroots' virtual pointer protocol, so its two interfaces are
// spelled out here, as wayland-scanner would write them from the protocol's
// description: the order of the requests is the wire's.
#include "virtual_pointer.h"

#if HAVE_WAYLAND_CLIENT

#include <wayland-client.h>

#include <cstring>

namespace {

// Drives a pointer over a Wayland connection by marshalling requests through libwayland's generic
// proxies, described by the interface tables built here. Starting connects, binds the manager the
// registry announces and has it create the pointer. Moves and clicks then each send an event, a
// frame that closes it and a roundtrip that shows whether the connection still holds. Without the
// library, stubs take the place of all this and report failure.
extern const wl_interface manager_interface, pointer_interface;

// One entry for each argument of the two creating requests: the first two serve "?on", and the
// last three, from index 2, serve "2?o?on".
const wl_interface *manager_types[] = {&wl_seat_interface, &pointer_interface,
                                             &wl_seat_interface, &wl_output_interface,
                                             &pointer_interface};
// A request's place in the table is its opcode. In a signature, "?" lets the next argument be
// null, "o" is an object, "n" a new object, and a leading number the version that brought the
// request in.
const wl_message manager_requests[] = {
    {"create_virtual_pointer", "?on", manager_types},
    {"destroy", "", nullptr},
    {"create_virtual_pointer_with_output", "2?o?on", manager_types + 2},
};
const wl_interface manager_interface = {"zwlr_virtual_pointer_manager_v1", 2, 3, manager_requests,
                                        0, nullptr};

// No pointer request carries an object, so all share these nulls, as many as the longest
// signature, "uuuuu", has arguments.
const wl_interface *no_types[] = {nullptr, nullptr, nullptr, nullptr, nullptr};
const wl_message pointer_requests[] = {
    {"motion", "uff", no_types},          {"motion_absolute", "uuuuu", no_types},
    {"button", "uuu", no_types},          {"axis", "uuf", no_types},
    {"frame", "", no_types},              {"axis_source", "u", no_types},
    {"axis_stop", "uu", no_types},        {"axis_discrete", "uufi", no_types},
    {"destroy", "", no_types},
};
const wl_interface pointer_interface = {"zwlr_virtual_pointer_v1", 2, 9, pointer_requests, 0, nullptr};

// Opcodes, which must match the places in the tables above: frame is 4 because four requests stand
// before it.
enum manager_request { create_virtual_pointer, destroy_manager };
enum pointer_request { motion_absolute = 1, button = 2, frame = 4, destroy_pointer = 8 };

void on_global(void *data, wl_registry *registry, uint32_t name, const char *interface, uint32_t)
{
    // `data` is the address of the object's manager field, given when the listener was added.
    // Binding at version 1 is enough for the requests sent here.
    if (std::strcmp(interface, manager_interface.name) == 0)
        *static_cast<wl_proxy **>(data) = static_cast<wl_proxy *>(
            wl_registry_bind(registry, name, &manager_interface, 1));
}

// libwayland needs a function in this slot, even with nothing to do when a global goes.
void on_global_remove(void *, wl_registry *, uint32_t) {}

const wl_registry_listener registry_listener = {on_global, on_global_remove};

} // namespace

std::string virtual_pointer::cannot_run() { return ""; }

// Also cleans up after a start that failed halfway, so each field is checked; the proxies must go
// before the connection they belong to.
virtual_pointer::~virtual_pointer()
{
    if (pointer)
        wl_proxy_marshal_flags(pointer, destroy_pointer, nullptr, 1, WL_MARSHAL_FLAG_DESTROY);
    if (manager)
        wl_proxy_marshal_flags(manager, destroy_manager, nullptr, 1, WL_MARSHAL_FLAG_DESTROY);
    if (display) {
        // Sends the queued destroy requests and waits until the compositor has handled them;
        // disconnecting alone would not flush them.
        wl_display_roundtrip(display);
        wl_display_disconnect(display);
    }
}

bool virtual_pointer::start(const std::string &socket_path, int layout_width, int layout_height,
                            std::string &said)
{
    width = layout_width;
    height = layout_height;
    display = wl_display_connect(socket_path.c_str());
    if (!display) {
        said = "cannot connect to " + socket_path;
        return false;
    }
    wl_registry *registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registry_listener, &manager);
    // The globals are announced during this roundtrip, so on_global has set the manager, if there
    // is one, by its return.
    wl_display_roundtrip(display);
    wl_registry_destroy(registry);
    if (!manager) {
        said = "the compositor offers no zwlr_virtual_pointer_manager_v1";
        return false;
    }
    // No seat named: the compositor's default one.
    pointer = wl_proxy_marshal_flags(manager, create_virtual_pointer, &pointer_interface, 1, 0,
                                     nullptr, nullptr);
    // Marshalling only queues the request; a protocol error shows up here, as a negative result.
    if (wl_display_roundtrip(display) < 0) {
        said = "the compositor refused the virtual pointer";
        return false;
    }
    return true;
}

bool virtual_pointer::send_frame()
{
    wl_proxy_marshal_flags(pointer, frame, nullptr, 1, 0);
    return wl_display_roundtrip(display) >= 0;
}

bool virtual_pointer::move_to(int x, int y)
{
    if (!pointer)
        return false;
    // The position goes with the layout's size as its extent: x 512 of width 1024 is halfway
    // across. The time is a counter, not a clock, so that it rises with each event.
    wl_proxy_marshal_flags(pointer, motion_absolute, nullptr, 1, 0, ++time, x, y, width, height);
    return send_frame();
}

bool virtual_pointer::click(unsigned int code)
{
    if (!pointer)
        return false;
    // Press and release each get a frame and roundtrip of their own, so the compositor has handled
    // the press before the release is sent.
    for (const uint32_t state : {WL_POINTER_BUTTON_STATE_PRESSED, WL_POINTER_BUTTON_STATE_RELEASED}) {
        wl_proxy_marshal_flags(pointer, button, nullptr, 1, 0, ++time, code, state);
        if (!send_frame())
            return false;
    }
    return true;
}

#else

std::string virtual_pointer::cannot_run()
{
    return "this build has no libwayland-client (libwayland-dev; scripts/install-deps.sh --test "
           "installs it from Debian 13 on)";
}

virtual_pointer::~virtual_pointer() = default;

bool virtual_pointer::start(const std::string &, int, int, std::string &said)
{
    // The same reason cannot_run gives, so a caller that skipped that check still learns why.
    said = cannot_run();
    return false;
}

bool virtual_pointer::move_to(int, int) { return false; }

bool virtual_pointer::click(unsigned int) { return false; }

bool virtual_pointer::send_frame() { return false; }

#endif
