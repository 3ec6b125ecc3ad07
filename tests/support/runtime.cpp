// Which SDL 1.2 runtime the tests run on, and what it changes in the capture.
#include "runtime.h"

#include "pcm.h"
#include "process.h"
#include "target.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <list>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace {

// Sets an environment variable for the life of the object, then puts back
// what was there: the programs launched later inherit this environment.
struct scoped_env {
    std::string name;
    std::optional<std::string> old;
    scoped_env(std::string n, const std::string &value) : name(std::move(n))
    {
        if (const char *v = getenv(name.c_str()))
            old = v;
        setenv(name.c_str(), value.c_str(), 1);
    }
    ~scoped_env()
    {
        if (old)
            setenv(name.c_str(), old->c_str(), 1);
        else
            unsetenv(name.c_str());
    }
};

// What the callback sees: how much it has mixed, and how long the recording
// was when it passed two marks. The driver writes silence before playback
// starts and holds a buffer or so back, so only the growth between the two
// marks counts.
struct rate_probe {
    std::string file;
    size_t first_mark = 0, second_mark = 0;
    std::atomic<size_t> mixed{0};
    std::atomic<size_t> recorded_at_first{0}, recorded_at_second{0};
    std::atomic<bool> done{false};
};

void probe_callback(void *data, Uint8 *stream, int len)
{
    auto *probe = static_cast<rate_probe *>(data);
    SDL_memset(stream, 0, static_cast<size_t>(len));
    const size_t before = probe->mixed;
    const size_t frame_bytes = 2 * static_cast<size_t>(capture_channels);
    const size_t after = before + static_cast<size_t>(len) / frame_bytes;
    probe->mixed = after;
    if (before < probe->first_mark && after >= probe->first_mark) {
        probe->first_mark = before;
        probe->recorded_at_first = capture_frames(probe->file);
    }
    if (before < probe->second_mark && after >= probe->second_mark) {
        probe->second_mark = before;
        probe->recorded_at_second = capture_frames(probe->file);
        probe->done = true;
    }
}

// Plays silence in the mixer's format through the disk driver, as fast as it
// goes, and returns recorded frames per mixed frame; 0 if audio fails.
double measure_rate_ratio(double seconds_from, double seconds_to)
{
    const std::string dir = make_temp_dir();
    rate_probe probe;
    probe.file = dir + "/rate.raw";
    probe.first_mark = static_cast<size_t>(seconds_from * capture_rate);
    probe.second_mark = static_cast<size_t>(seconds_to * capture_rate);
    double ratio = 0;
    {
        const scoped_env driver("SDL_AUDIODRIVER", "disk");
        const scoped_env out("SDL_DISKAUDIOFILE", probe.file);
        std::list<scoped_env> pace;
        for (const auto &[name, value] : disk_audio_pace(0, 1))
            pace.emplace_back(name, value);
        SDL_AudioSpec want{};
        want.freq = capture_rate;
        want.format = AUDIO_S16LSB;
        want.channels = capture_channels;
        want.samples = 4096;
        want.callback = probe_callback;
        want.userdata = &probe;
        if (SDL_Init(SDL_INIT_AUDIO) == 0 && SDL_OpenAudio(&want, nullptr) == 0) {
            SDL_PauseAudio(0);
            wait_until([&] { return probe.done.load(); }, std::chrono::seconds(30));
            SDL_CloseAudio();
            if (probe.done)
                ratio = static_cast<double>(probe.recorded_at_second - probe.recorded_at_first) /
                        static_cast<double>(probe.second_mark - probe.first_mark);
        }
        SDL_Quit();
    }
    remove_temp_dir(dir);
    return ratio;
}

} // namespace

// The files of a process's mapped libraries, as /proc/PID/maps names them.
static std::vector<std::string> mapped_files(pid_t pid)
{
    const std::string maps =
        pid ? "/proc/" + std::to_string(pid) + "/maps" : std::string("/proc/self/maps");
    std::ifstream in(maps);
    std::vector<std::string> files;
    for (std::string line; std::getline(in, line);) {
        const size_t slash = line.find('/');
        if (slash != std::string::npos)
            files.push_back(line.substr(slash));
    }
    return files;
}

static std::string base_name(const std::string &path)
{
    return path.substr(path.rfind('/') + 1);
}

static bool starts_with(const std::string &text, const std::string &start)
{
    return text.compare(0, start.size(), start) == 0;
}

// True if the file name is that of an SDL 1.2 library: libSDL-1.2.so.N on
// Linux, SDL.dll (in any case) on Windows.
static bool is_sdl_library(const std::string &name)
{
    if (starts_with(name, "libSDL-1.2.so"))
        return true;
    std::string lower = name;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower == "sdl.dll";
}

// The first mapped file whose name passes the test; empty if none does.
template <typename Test>
static std::string mapped_file(const std::vector<std::string> &files, Test test)
{
    for (const std::string &file : files)
        if (test(base_name(file)))
            return file;
    return "";
}

static std::string sdl2_library(const std::vector<std::string> &files)
{
    return mapped_file(files, [](const std::string &name) { return starts_with(name, "libSDL2-2.0.so"); });
}

static std::string sdl3_library(const std::vector<std::string> &files)
{
    return mapped_file(files, [](const std::string &name) { return starts_with(name, "libSDL3.so"); });
}

std::string sdl_library_of(pid_t pid)
{
    return mapped_file(mapped_files(pid), is_sdl_library);
}

std::string runtime_of(pid_t pid)
{
    const std::vector<std::string> files = mapped_files(pid);
    const std::string sdl = base_name(mapped_file(files, is_sdl_library));
    if (sdl.empty())
        return "";
    // Classic SDL 1.2 is libSDL-1.2.so.0.11.N; sdl12-compat names its file
    // by its own version, libSDL-1.2.so.1.2.N. sdl12-compat loads SDL2, and
    // sdl2-compat SDL3, as they are loaded themselves.
    if (!starts_with(sdl, "libSDL-1.2.so.1."))
        return "classic";
    if (!sdl3_library(files).empty())
        return "compat-sdl3";
    return sdl2_library(files).empty() ? "sdl12-compat over no SDL2" : "compat-sdl2";
}

std::string runtime_in_use()
{
    return runtime_of();
}

std::string runtime_asked()
{
    const char *asked = getenv("SDL_RUNTIME");
    return asked ? asked : "";
}

std::string programs_runtime()
{
    const std::string asked = runtime_asked();
    return asked.empty() ? runtime_in_use() : asked;
}

bool on_sdl12_compat()
{
    return starts_with(programs_runtime(), "compat-");
}

std::string describe_runtime()
{
    const SDL_version *v = SDL_Linked_Version();
    const std::vector<std::string> files = mapped_files(0);
    std::string text = "SDL runtime: " + runtime_in_use() + ", SDL " + std::to_string(v->major) +
                       "." + std::to_string(v->minor) + "." + std::to_string(v->patch) + " from " +
                       sdl_library_of();
    for (const std::string &below : {sdl2_library(files), sdl3_library(files)})
        if (!below.empty())
            text += " over " + below;
    return text;
}

::testing::AssertionResult on_asked_runtime()
{
    const std::string asked = runtime_asked();
    // The names of the Debian releases' list (tests/support/CMakeLists.txt).
    const std::string names = " " DEMO_RUNTIMES " ";
    if (!asked.empty() && names.find(" " + asked + " ") == std::string::npos)
        return ::testing::AssertionFailure()
               << "SDL_RUNTIME is \"" << asked << "\"; it must be one of" << names.substr(0, names.size() - 1);
    // Through a launcher, each program is checked as it starts.
    if (!asked.empty() && !emulated() && asked != runtime_in_use())
        return ::testing::AssertionFailure()
               << "asked for the " << asked << " runtime, but " << describe_runtime();
    return ::testing::AssertionSuccess();
}

// The machine an ELF file is built for (its e_machine), or -1 if it is none.
static int elf_machine(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    unsigned char header[20] = {};
    if (!in.read(reinterpret_cast<char *>(header), sizeof header) ||
        std::string(reinterpret_cast<char *>(header), 4) != "\x7f" "ELF")
        return -1;
    // Little-endian only: every Linux target here is.
    return header[18] | header[19] << 8;
}

// The file of the program a process runs: its executable or, when that is
// the target's launcher (an emulator, qemu), the program the launcher was given.
static std::string program_file_of(pid_t pid)
{
    namespace fs = std::filesystem;
    const std::string proc = "/proc/" + std::to_string(pid);
    std::error_code error;
    const fs::path exe = fs::read_symlink(proc + "/exe", error);
    const std::vector<std::string> launcher = demo_launcher();
    if (launcher.empty() || exe.filename() != fs::path(launcher[0]).filename())
        return proc + "/exe";
    std::ifstream in(proc + "/cmdline");
    std::string word;
    std::getline(in, word, '\0');
    std::getline(in, word, '\0');
    return word;
}

::testing::AssertionResult program_on_asked_runtime(pid_t pid)
{
    const std::string own = sdl_library_of();
    const std::string program = sdl_library_of(pid);
    if (program.empty())
        return ::testing::AssertionFailure() << "process " << pid << " has no SDL 1.2 mapped";
    // Without a launcher the program maps the very file the tests do; through
    // one, its target's build of the runtime (on Windows, the SDL.dll shipped
    // beside it), or in a root of its own (a bare machine's) that root's.
    if (demo_launcher().empty() && program != own)
        return ::testing::AssertionFailure()
               << "the program runs on " << program << ", the tests on " << own;
    const std::string want = on_windows() ? "classic" : programs_runtime();
    const std::string got = runtime_of(pid);
    if (got != want)
        return ::testing::AssertionFailure() << "the program runs on " << got << " (" << program
                                             << "), not on " << want;
    // Built for the machine of the target's programs; an installed copy under
    // test may have no build of them beside it, and then for its own.
    int want_machine = elf_machine(ostrel_path());
    if (want_machine < 0)
        want_machine = elf_machine(program_file_of(pid));
    const int machine = elf_machine(program);
    if (!on_windows() && machine != want_machine)
        return ::testing::AssertionFailure()
               << "the program maps " << program << ", built for ELF machine " << machine
               << "; the target's programs are built for " << want_machine;
    return ::testing::AssertionSuccess();
}

bool lock_keys_as_classic_sdl()
{
    // The oldest sdl12-compat seen to report them so; 1.2.68 did not.
    constexpr int classic_lock_keys_patch = 78;
    // The Windows programs run on the classic SDL.dll beside them.
    if (!on_sdl12_compat())
        return true;
    return SDL_Linked_Version()->patch >= classic_lock_keys_patch;
}

int maps_for_one_plain_window()
{
    return programs_runtime() == "compat-sdl2" ? 2 : 1;
}

int recorded_rate()
{
    static const int rate = [] {
        // The Windows programs' SDL.dll is classic SDL 1.2, whose disk driver
        // writes what it mixes, at the rate the device was opened with; the
        // SDL 1.2 this process links may convert (sdl12-compat over SDL2 on
        // Debian 13 records at 44.1 kHz) and tells nothing of it.
        if (on_windows())
            return capture_rate;
        const double measured = measure_rate_ratio(2.0, 20.0) * capture_rate;
        // The device runs at one of the usual rates; the measurement may be
        // off by a buffer at either mark, about 1%.
        for (const int usual : {22050, 44100, 48000, 88200, 96000})
            if (std::fabs(measured - usual) <= 0.04 * usual) {
                printf("The disk audio driver records at %d Hz (measured %.0f)\n", usual, measured);
                return usual;
            }
        throw std::runtime_error("the disk audio driver records at " + std::to_string(measured) +
                                 " Hz, none of the usual rates");
    }();
    return rate;
}

size_t recorded_frames(size_t mixer_frames)
{
    return mixer_frames * static_cast<size_t>(recorded_rate()) / capture_rate;
}

std::string without_disk_audio_notice(const std::string &text, const std::string &capture)
{
    // Classic SDL's disk driver, then SDL2's under sdl12-compat; SDL3's adds
    // the format it writes to its second line (", format=S16LE channels=2
    // freq=44100.").
    const std::pair<std::string, std::string> notices[] = {
        {"WARNING: You are using the SDL disk writer audio driver!" + eol(),
         " Writing to file [" + capture + "]"},
        {"CRITICAL: You are using the SDL disk i/o audio driver!" + eol(),
         "CRITICAL:  Writing to file [" + capture + "]"}};
    for (const auto &[first, second] : notices) {
        if (!starts_with(text, first + second))
            continue;
        const size_t end = text.find(eol(), first.size());
        if (end != std::string::npos)
            return text.substr(end + eol().size());
    }
    return text;
}
