// One measured run of a program: its scratch folder, the program, and the pipe
// its reports come on, all let go when the run is over, however it ends.
#pragma once

#include "process.h"
#include "x11.h"

#include <string>

struct measured_run {
    std::string dir = make_temp_dir();
    running_program program;
    int report_fd = -1; // the read end of a pipe from the program, if any

    measured_run() = default;
    measured_run(const measured_run &) = delete;
    measured_run &operator=(const measured_run &) = delete;
    // Kills the program if it still runs, closes the pipe, removes the folder.
    ~measured_run();
};

// Closes the program's window as a window manager would and checks that the
// program then ends with status 0 and takes its window with it; throws if not.
void close_program(running_program &program, x_window window, const std::string &path);
