// One measured run of a program, and its orderly end.
#include "measured_run.h"

#include <stdexcept>
#include <unistd.h>

using namespace std::chrono_literals;

measured_run::~measured_run()
{
    // The program goes first, while the pipe and the folder it was launched with still exist.
    kill_program(program);
    if (report_fd >= 0)
        close(report_fd);
    remove_temp_dir(dir);
}

void close_program(running_program &program, x_window window, const std::string &path)
{
    request_close(window);
    if (wait_exit(program, 5s) != 0)
        throw std::runtime_error(path + " did not exit with status 0 when its window was closed");
    // Successive runs share one X display, so a window left behind could still be there when the
    // next run looks for its own.
    if (!wait_for_no_window())
        throw std::runtime_error(path + "'s window stayed on the screen after it exited");
}
