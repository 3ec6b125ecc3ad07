// What Linux's /proc tells the benchmark about a running program: processor
// time, context switches and reads.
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

// Memory figures (status_kb, resident_kb) are the harness's: process.h.
