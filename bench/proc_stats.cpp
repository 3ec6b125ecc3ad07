// Reading /proc for the benchmark's figures.
#include "proc_stats.h"

#include "process.h"

#include <filesystem>
#include <fstream>
#include <sstream>

double cpu_seconds(pid_t pid)
{
    double total = 0;
    std::error_code error;
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    // The error_code form makes a task folder that cannot be opened, as when the process has gone,
    // an empty loop and so a total of 0.
    for (const auto &task : std::filesystem::directory_iterator(tasks, error)) {
        std::ifstream in(task.path() / "schedstat");
        unsigned long long ns = 0;
        // The first field is the thread's time on a processor; a thread gone since the listing
        // adds nothing.
        if (in >> ns)
            total += static_cast<double>(ns) / 1e9;
    }
    return total;
}

long main_thread_wakeups(pid_t pid)
{
    const std::string id = std::to_string(pid);
    return proc_field("/proc/" + id + "/task/" + id + "/status", "voluntary_ctxt_switches");
}

long bytes_read(pid_t pid)
{
    return proc_field("/proc/" + std::to_string(pid) + "/io", "rchar");
}
