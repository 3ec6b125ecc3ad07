// Takes the picture of kavrin's window that the README shows: the real
// program in a private Xvfb, its first drawn frame, checked against the scene
// its projection gives, written as a PNG. scripts/make-screenshot.sh runs it.
#include "kavrin_scene.h"
#include "png_file.h"
#include "x11.h"
#include "process.h"
#include "xvfb.h"

#include <cstdio>
#include <exception>

int main(int argc, char **argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: kavrin_screenshot OUTPUT.png\n");
        return 64;
    }
    int status = 1;
    running_program program;
    const std::string dir = make_temp_dir();
    try {
        start_xvfb();
        program = launch(KAVRIN_PATH, dir, kavrin_options());
        const x_window window = wait_for_window();
        const image frame = window == no_window ? image{} : wait_for_first_frame(window, std::chrono::seconds(10));
        const scene_check check = check_against_model(frame);
        if (window == no_window)
            fprintf(stderr, "kavrin opened no window: %s\n",
                    read_file(program.stderr_path).c_str());
        else if (!check.faults.empty())
            fprintf(stderr, "kavrin's frame is not its scene: %s\n", check.faults.front().c_str());
        else if (!save_png(frame, argv[1]))
            fprintf(stderr, "cannot write %s\n", argv[1]);
        else
            status = 0;
    } catch (const std::exception &e) {
        fprintf(stderr, "kavrin_screenshot: %s\n", e.what());
    }
    kill_program(program);
    remove_temp_dir(dir);
    stop_xvfb();
    return status;
}
