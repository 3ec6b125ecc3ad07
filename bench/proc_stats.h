// What Linux's /proc tells the benchmark about a running program: processor
// time, context switches and resident memory.
#pragma once

#include <sys/types.h>

#include <string>

// Processor time used so far by all the process's live threads, in seconds,
// from the nanosecond counters in /proc/PID/task/*/schedstat.
double cpu_seconds(pid_t pid);

// Times the process's main thread has gone to sleep of its own accord so far
// (voluntary_ctxt_switches): each is one wake-up.
long main_thread_wakeups(pid_t pid);

// Bytes the process has read so far through read() and the like (rchar in
// /proc/PID/io): a sign that it is reading a file.
long bytes_read(pid_t pid);

// A memory figure from /proc/PID/status, in kB: "VmHWM" (peak resident),
// "VmRSS" (resident now). -1 if it cannot be read.
long status_kb(pid_t pid, const std::string &field);
