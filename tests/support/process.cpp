// Running the programs under test and helper commands.
#include "process.h"

#include "target.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

// The program's command line, after the target's launcher, if any (none for
// a tool of this machine).
static std::vector<std::string> command_line(const std::string &path,
                                             const launch_options &options)
{
    // The launcher's words come first, so that it is what gets executed, with the program's path
    // and arguments as its own arguments. Without one, the path itself is executed.
    std::vector<std::string> words = options.this_machine ? std::vector<std::string>{}
                                                          : demo_launcher();
    words.push_back(path);
    words.insert(words.end(), options.args.begin(), options.args.end());
    return words;
}

static std::vector<char *> to_argv(const std::vector<std::string> &words)
{
    // The pointers borrow the strings' storage, so words must outlive the result and stay
    // unchanged. The closing null pointer is how execvp finds the end.
    std::vector<char *> argv;
    argv.reserve(words.size() + 1);
    for (const auto &w : words)
        argv.push_back(const_cast<char *>(w.c_str()));
    argv.push_back(nullptr);
    return argv;
}

void end_with_parent(pid_t parent, int signal)
{
    // The request outlasts execvp, so it covers the program itself, but processes which that
    // program forks do not inherit it.
    prctl(PR_SET_PDEATHSIG, signal);
    // The parent may have ended before the request was made.
    if (getppid() != parent)
        _exit(1);
}

// A new pseudo-terminal: its master side, and the name of the side the
// program will have as its controlling terminal.
static int open_terminal(std::string &slave_name)
{
    // O_NOCTTY keeps the test process from taking this terminal as its own controlling one.
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0)
        throw std::runtime_error("cannot open a pseudo-terminal");
    slave_name = ptsname(master);
    return master;
}

// What is left to read on the terminal's master side, without waiting: what
// the program wrote there and nobody read.
static std::string drain_terminal(int master)
{
    std::string text;
    // Without O_NONBLOCK, read could wait forever if a process left behind by the program still
    // held the other side open.
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    char buf[4096];
    for (;;) {
        const ssize_t n = read(master, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        // Nothing left to read shows as an error too: EAGAIN, or EIO once no process has the other
        // side open.
        if (n <= 0)
            return text;
        text.append(buf, static_cast<size_t>(n));
    }
}

// The program has ended and been waited for.
static void reaped(running_program &program)
{
    program.pid = -1;
    if (program.terminal_fd >= 0) {
        // The text must be read before the close, which discards what is unread.
        program.terminal_output = drain_terminal(program.terminal_fd);
        close(program.terminal_fd);
    }
    program.terminal_fd = -1;
}

pid_t start_process(const std::vector<std::string> &words, int end_signal,
                    const std::function<void()> &in_child)
{
    const auto argv = to_argv(words);
    // Taken before the fork, so that the child can tell whether its parent is still the one that
    // forked it.
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid < 0)
        throw std::runtime_error("fork failed");
    if (pid == 0) {
        if (end_signal)
            end_with_parent(parent, end_signal);
        if (in_child)
            in_child();
        execvp(argv[0], argv.data());
        // execvp returns only on failure. _exit leaves the parent's exit handlers and its copied,
        // unflushed stdio buffers alone.
        _exit(127);
    }
    return pid;
}

void end_process(pid_t &pid, int signal)
{
    // A pid of 0 or -1 would make kill signal the whole process group, or every process it may
    // reach.
    if (pid <= 0)
        return;
    kill(pid, signal);
    // This wait has no time limit, so the signal must be one that ends the process.
    waitpid(pid, nullptr, 0);
    pid = -1;
}

bool still_runs(pid_t pid)
{
    int status = 0;
    // If the process has ended, this call also collects it and drops its exit status; later calls
    // then get an error from waitpid and return false too.
    return pid > 0 && waitpid(pid, &status, WNOHANG) == 0;
}

running_program launch(const std::string &path, const std::string &out_dir,
                       const launch_options &options)
{
    running_program program;
    std::string terminal;
    if (options.terminal)
        program.terminal_fd = open_terminal(terminal);
    program.stdout_path = out_dir + "/stdout.txt";
    program.stderr_path = out_dir + "/stderr.txt";
    program.pid = start_process(command_line(path, options), SIGKILL, [&] {
        if (options.detached)
            setsid();
        if (options.terminal) {
            // A new session's leader takes the first terminal it opens as its own.
            setsid();
            const int t = open(terminal.c_str(), O_RDWR);
            if (t < 0)
                _exit(124);
            // Opening it was enough: the session keeps it as its controlling terminal, reached
            // through /dev/tty, while the standard streams go elsewhere.
            close(t);
        }
        int out = options.stdout_fd;
        if (out < 0)
            out = open(program.stdout_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND, 0644);
        // Merged streams share one open file and one offset, so their writes follow each other
        // instead of overwriting.
        const int err = options.merge_stderr
                            ? out
                            : open(program.stderr_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // Each step that fails has its own status: 124 for the terminal, 125 for the folder, 126
        // for the streams, 127 for the execution.
        if (out < 0 || err < 0)
            _exit(126);
        dup2(out, STDOUT_FILENO);
        dup2(err, STDERR_FILENO);
        const int in = options.stdin_fd >= 0 ? options.stdin_fd : open("/dev/null", O_RDONLY);
        dup2(in, STDIN_FILENO);
        // Descriptors up to 2 are the standard streams themselves and stay. With merged streams
        // the same number is closed twice, and the second close merely fails.
        for (const int fd : {out, err, in})
            if (fd > STDERR_FILENO)
                close(fd);
        // Done after the dup2 calls, which would open these streams again.
        for (const int fd : options.closed_fds)
            close(fd);
        // The folder changes after the output files are opened, so a relative out_dir is still
        // taken from the test's own folder.
        if (!options.cwd.empty() && chdir(options.cwd.c_str()) != 0)
            _exit(125);
        // Removal comes before setting, so a name in both lists ends up set.
        for (const auto &name : options.unset_env)
            unsetenv(name.c_str());
        for (const auto &[name, value] : options.env)
            setenv(name.c_str(), value.c_str(), 1);
    });
    return program;
}

static std::optional<int> decode_status(int status)
{
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    // An exit with 3 gives 3, an end by SIGKILL gives -9; signal numbers start at 1, so the two
    // never overlap.
    if (WIFSIGNALED(status))
        return -WTERMSIG(status);
    return std::nullopt;
}

std::optional<int> wait_exit(running_program &program, std::chrono::milliseconds timeout)
{
    if (program.pid <= 0)
        return std::nullopt;
    std::optional<int> result;
    wait_until(
        [&] {
            int status = 0;
            const pid_t r = waitpid(program.pid, &status, WNOHANG);
            if (r == program.pid) {
                result = decode_status(status);
                reaped(program);
                return true;
            }
            // 0 means that it still runs, so polling goes on; an error ends the wait with no
            // result.
            return r < 0;
        },
        timeout);
    return result;
}

bool is_running(running_program &program)
{
    if (program.pid <= 0)
        return false;
    int status = 0;
    // This collects an ended program and drops its status, so a wait_exit after a false answer
    // returns nothing.
    if (waitpid(program.pid, &status, WNOHANG) == program.pid) {
        reaped(program);
        return false;
    }
    return true;
}

long proc_field(const std::string &path, const std::string &field)
{
    std::ifstream in(path);
    const std::string key = field + ":";
    // The colon in the key keeps a field from matching a longer name. stol skips the blanks and
    // stops at the unit: "VmRSS:   1234 kB" gives 1234.
    for (std::string line; std::getline(in, line);)
        if (line.compare(0, key.size(), key) == 0)
            return std::stol(line.substr(key.size()));
    return -1;
}

long status_kb(pid_t pid, const std::string &field)
{
    return proc_field("/proc/" + std::to_string(pid) + "/status", field);
}

long resident_kb(pid_t pid)
{
    return status_kb(pid, "VmRSS");
}

void kill_program(running_program &program)
{
    if (program.pid <= 0)
        return;
    pid_t pid = program.pid;
    // end_process resets only this copy of the pid; reaped resets the program's own and reads its
    // terminal.
    end_process(pid, SIGKILL);
    reaped(program);
}

std::string read_file(const std::string &path)
{
    // A file that cannot be opened reads as an empty string, the same as an empty file.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> lines_of(const std::string &text)
{
    // Lines end as the target's programs end them; a line ended otherwise runs
    // on into the next one, and so matches nothing a test expects.
    const std::string end = eol();
    std::vector<std::string> lines;
    // With "\n" as the line end, "a\n\nb" gives "a", "" and "b", "a\n" gives "a" alone, and an
    // empty text gives no lines.
    for (size_t from = 0; from < text.size();) {
        const size_t at = text.find(end, from);
        if (at == std::string::npos) {
            lines.push_back(text.substr(from));
            break;
        }
        lines.push_back(text.substr(from, at - from));
        from = at + end.size();
    }
    return lines;
}

int run_command(const std::vector<std::string> &args)
{
    // Only standard output is discarded; the command's errors still reach the test's own standard
    // error.
    const pid_t pid = start_process(args, 0, [] {
        const int null_out = open("/dev/null", O_WRONLY);
        dup2(null_out, STDOUT_FILENO);
    });
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string make_temp_dir()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "demo-test-XXXXXX").string();
    // mkdtemp writes the name it chose over the X's, so pattern then holds the real path.
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    return pattern;
}

void remove_temp_dir(const std::string &path)
{
    // The error code form does not throw, which the destructor of preload_link relies on.
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}

static bool preloadable(const std::string &path)
{
    return path.find_first_of(" :") == std::string::npos;
}

preload_link::preload_link(const std::string &library)
{
    std::string base = std::filesystem::temp_directory_path().string();
    if (!preloadable(base))
        base = "/tmp";
    std::string pattern = base + "/demo-preload-XXXXXX";
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed in " + base);
    folder_ = pattern;
    path_ = folder_ + "/preloaded.so";
    std::error_code error;
    // The target is made absolute because a relative one would be looked up from the link's
    // folder, not from the working folder.
    std::filesystem::create_symlink(std::filesystem::absolute(library), path_, error);
    if (error) {
        // The destructor does not run for an object whose constructor throws, so the folder is
        // removed here.
        remove_temp_dir(folder_);
        throw std::runtime_error("cannot link " + path_ + " to " + library + ": " + error.message());
    }
}

preload_link::~preload_link()
{
    // remove_all deletes the link without following it, so the library stays.
    remove_temp_dir(folder_);
}
