// The installed demos, from `cmake --install` or the Debian package, started
// as a desktop starts them: from their desktop entries' Exec= and Path=. The
// music demo so started plays the installed sample, captured by SDL's disk
// driver and through a sound server; the input demo draws its scene and
// reports keys. The install's manual pages, icons, AppStream entries and
// documentation are in place.
//
// INSTALLED_PREFIX is the prefix the demos were built for (/usr for the
// package), INSTALLED_ROOT the folder the install was put under (DESTDIR for a
// staged install, empty for the system itself): paths that the entries name
// are paths on the system they are installed on, found under that root.
// platforms/linux/test-release.sh sets both.
//
// On Windows, INSTALLED_PREFIX is the unpacked release folder, which holds
// everything, the DLLs the programs need among it. It has no desktop entries
// or manual pages: a program there is started as Explorer starts it, in its
// own folder, or through its starter (start-<program>.bat, run by cmd), and
// the release's own page, README.txt, gives what the manual pages give.
#include "desktop_entry.h"
#include "kavrin_scene.h"
#include "music_name.h"
#include "pcm.h"
#include "process.h"
#include "end_to_end_test.h"
#include "project_files.h"
#include "pulse.h"
#include "runtime.h"
#include "x11.h"

#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

std::string env_or_empty(const char *name)
{
    const char *value = getenv(name);
    return value ? value : "";
}

// A path on the installed system, found under the root the install is in.
std::string on_system(const std::string &absolute)
{
    std::string root = env_or_empty("INSTALLED_ROOT");
    while (!root.empty() && root.back() == '/')
        root.pop_back();
    return root + absolute;
}

// A file the install put under its prefix, e.g. installed("share/applications").
std::string installed(const std::string &relative)
{
    return on_system(env_or_empty("INSTALLED_PREFIX") + "/" + relative);
}

// The folders of the install, under its prefix: the build's GNUInstallDirs
// folders on Linux; the unpacked Windows release holds everything in one.
std::string bin_subdir() { return on_windows() ? "." : BIN_DIR; }
std::string doc_subdir() { return on_windows() ? "." : DOC_DIR; }
std::string sample_subdir() { return on_windows() ? "." : SAMPLE_DIR; }
std::string program_file(const std::string &name) { return name + program_suffix(); }

std::string entry_path(const std::string &program)
{
    return installed(DATA_DIR "/applications/" + program + ".desktop");
}

class InstalledTest : public EndToEndTest {
protected:
    void SetUp() override
    {
        ASSERT_NE(getenv("INSTALLED_PREFIX"), nullptr)
            << "set INSTALLED_PREFIX to the prefix the demos were built for";
        EndToEndTest::SetUp();
    }

    // Starts the program as a desktop starts its entry (on Windows, as
    // Explorer does, in its folder): the Exec= command,
    // found on the PATH (where the install's bin/ comes first), in the Path=
    // folder, or in the home folder when the entry names none (here, the
    // test's fresh folder). A Terminal=true entry would run in a terminal;
    // the test takes the terminal's part and reads what the program writes.
    void start_from_entry(const std::string &name, launch_options options)
    {
        options.unset_env.push_back("SDL_VIDEODRIVER");
        if (on_windows()) {
            const std::string path = installed(bin_subdir() + "/" + program_file(name));
            ASSERT_TRUE(std::filesystem::exists(path)) << path << " is not installed";
            options.cwd = installed(bin_subdir());
            start_program(path, options);
            return;
        }
        const desktop_entry entry = read_desktop_entry(entry_path(name));
        ASSERT_TRUE(entry.read) << entry_path(name) << " has no [Desktop Entry] group";
        const std::vector<std::string> words = exec_words(entry.value("Exec"));
        ASSERT_FALSE(words.empty()) << "no Exec= in " << entry_path(name);
        const std::string search = installed(bin_subdir()) + ":" + env_or_empty("PATH");
        const std::string path = find_on_path(words[0], search);
        ASSERT_EQ(path, installed(bin_subdir() + "/" + name))
            << "Exec=" << entry.value("Exec") << " does not start the installed program";
        options.args.assign(words.begin() + 1, words.end());
        options.cwd = entry.value("Path").empty() ? dir : on_system(entry.value("Path"));
        ASSERT_TRUE(std::filesystem::is_directory(options.cwd))
            << "Path=" << entry.value("Path") << " is not a folder of the install (an install "
            << "staged with --prefix keeps the configured paths: stage it with DESTDIR)";
        start_program(path, options);
    }

    // Starts a starter of the Windows release as Explorer does on a double
    // click, through cmd, from another folder (the test's own).
    void start_from_starter(const std::string &name, launch_options options)
    {
        options.unset_env.push_back("SDL_VIDEODRIVER");
        ASSERT_NO_FATAL_FAILURE(set_starter_args(name, options));
        ASSERT_NO_FATAL_FAILURE(open_window("cmd", options));
        focus_window(window);
    }

    // cmd's arguments that run a program's starter, once it is found there,
    // from the test's own folder.
    void set_starter_args(const std::string &name, launch_options &options)
    {
        const std::string path = installed(bin_subdir() + "/start-" + name + ".bat");
        ASSERT_TRUE(std::filesystem::exists(path)) << path << " is not in the release";
        std::string windows_path = "Z:" + path;
        std::replace(windows_path.begin(), windows_path.end(), '/', '\\');
        options.args = {"/c", windows_path};
        options.cwd = dir;
    }

    // ostrel, started with its sound going to capture: silent until M, then
    // the installed sample is heard; closing the window ends it with 0, and
    // nothing is printed.
    void expect_plays_the_sample_on_m(const std::string &capture)
    {
        const auto frames_in = [](double seconds) {
            return static_cast<size_t>(seconds * recorded_rate());
        };
        const auto grow_by = [&](double seconds) {
            const size_t target = capture_frames(capture) + frames_in(seconds);
            return wait_until([&] { return capture_frames(capture) >= target; }, patience(15s));
        };
        ASSERT_TRUE(grow_by(0.3));
        const auto before = read_capture(capture);
        EXPECT_LT(rms(before.data(), before.size()), 300.0) << "sound before M was pressed";

        tap_key(XK_m);
        ASSERT_TRUE(grow_by(1.5));
        const auto samples = read_capture(capture);
        const size_t tail = frames_in(1.0);
        ASSERT_GE(samples.size(), tail);
        EXPECT_GT(rms(&samples[samples.size() - tail], tail), 1000.0)
            << "the sample is not heard: ostrel ran in "
            << std::filesystem::read_symlink("/proc/" + std::to_string(program.pid) + "/cwd");

        request_close(window);
        EXPECT_EQ(wait_exit(program, patience(5s)), 0);
        EXPECT_EQ(read_file(program.stdout_path), "");
        EXPECT_EQ(without_disk_audio_notice(read_file(program.stderr_path), capture), "");
    }

    // kavrin, started: its window titled "SDL" shows its scene; it reports a
    // key where its terminal would show it, and Escape ends it with 0.
    void expect_draws_reports_and_ends_on_escape()
    {
        // The caption is set once the window is open: wait for it.
        EXPECT_TRUE(wait_until([&] { return window_title(window) == "SDL"; }, patience(5s)))
            << "the title is \"" << window_title(window) << "\"";
        const image frame = wait_for_first_frame(window, patience(5s));
        ASSERT_EQ(frame.width, 640);
        ASSERT_EQ(frame.height, 480);
        const scene_check check = check_against_model(frame);
        EXPECT_EQ(check.faults, std::vector<std::string>{});
        EXPECT_GT(check.lit, 50000);

        tap_key(XK_a);
        EXPECT_TRUE(wait_until(
            [&] {
                const auto lines = lines_of(read_file(program.stdout_path));
                return std::find(lines.begin(), lines.end(), down_line(XK_a)) !=
                       lines.end();
            },
            patience(5s)))
            << read_file(program.stdout_path);
        tap_key(XK_Escape);
        EXPECT_EQ(wait_exit(program, patience(5s)), 0);
        EXPECT_EQ(read_file(program.stderr_path), "Escape pulsado... saliendo" + eol());
    }
};

struct installed_program {
    const char *name;
    const char *terminal;   // the entry's Terminal= value
    const char *work_dir;   // the entry's Path=, under the prefix; "" for none
    std::vector<std::string> messages; // each on its manual page
};

void PrintTo(const installed_program &p, std::ostream *out) { *out << p.name; }

class InstalledProgramTest : public InstalledTest,
                             public testing::WithParamInterface<installed_program> {};

// The entry is the program's: its icon is installed, and it runs in a
// terminal only if what it shows is its console reports.
TEST_P(InstalledProgramTest, DesktopEntryAndIconAreInstalled)
{
    if (on_windows())
        GTEST_SKIP() << "the Windows release has no desktop entries or manual pages";
    const installed_program &p = GetParam();
    const desktop_entry entry = read_desktop_entry(entry_path(p.name));
    ASSERT_TRUE(entry.read) << entry_path(p.name) << " is not installed";
    EXPECT_EQ(entry.value("Type"), "Application");
    EXPECT_EQ(entry.value("Name"), p.name);
    EXPECT_EQ(entry.value("Terminal"), p.terminal);
    EXPECT_EQ(entry.value("Icon"), p.name);
    const std::string prefix = env_or_empty("INSTALLED_PREFIX");
    EXPECT_EQ(entry.value("Path"), *p.work_dir ? prefix + "/" + p.work_dir : "");
    const std::string icon = installed(DATA_DIR "/icons/hicolor/scalable/apps/" +
                                       std::string(p.name) + ".svg");
    EXPECT_NE(read_file(icon).find("<svg"), std::string::npos) << icon << " is not an SVG icon";
}

// The AppStream entry, which software centres list, is installed under the
// program's id, and launches the program's desktop entry.
TEST_P(InstalledProgramTest, AppStreamEntryLaunchesTheDesktopEntry)
{
    if (on_windows())
        GTEST_SKIP() << "the Windows release has no AppStream entries";
    const installed_program &p = GetParam();
    const std::string id = std::string("org.example.sdl_demos.") + p.name;
    const std::string path = installed(DATA_DIR "/metainfo/" + id + ".metainfo.xml");
    const std::string text = read_file(path);
    ASSERT_NE(text, "") << path << " is not installed";
    for (const std::string &part :
         {"<id>" + id + "</id>",
          "<launchable type=\"desktop-id\">" + std::string(p.name) + ".desktop</launchable>",
          "<binary>" + std::string(p.name) + "</binary>", std::string("<content_rating "),
          std::string("<project_license>Zlib</project_license>"), std::string("<screenshot ")})
        EXPECT_NE(text.find(part), std::string::npos) << path << " has no " << part;
}

// The manual page is installed in section 6, compressed, and man shows it,
// with every message the program prints.
TEST_P(InstalledProgramTest, ManualPageShowsTheMessages)
{
    if (on_windows())
        GTEST_SKIP() << "the Windows release has no desktop entries or manual pages";
    const installed_program &p = GetParam();
    const std::string page = installed(MAN_DIR "/man6/" + std::string(p.name) + ".6.gz");
    ASSERT_TRUE(std::filesystem::exists(page)) << page << " is not installed";
    launch_options options;
    options.env = {{"MANWIDTH", "200"}, {"LC_ALL", "C.UTF-8"}};
    options.args = {"--warnings", "-l", page};
    options.this_machine = true;
    running_program man = launch("man", dir, options);
    ASSERT_EQ(wait_exit(man, 30s), 0) << read_file(man.stderr_path);
    EXPECT_EQ(read_file(man.stderr_path), "");
    const std::string text = read_file(man.stdout_path);
    for (const std::string &message : p.messages)
        EXPECT_NE(text.find(message), std::string::npos) << "the page does not say " << message;
}

INSTANTIATE_TEST_SUITE_P(
    Programs, InstalledProgramTest,
    testing::Values(installed_program{"ostrel", "false", SAMPLE_DIR,
                                      {"Unable to open audio!", "Unable to initialize SDL: ",
                                       "Unable to open window: ", music_file_name, "EXIT STATUS"}},
                    installed_program{"kavrin", "true", "",
                                      {"Evento KEY DOWN. Tecla=", "Evento KEY UP. Tecla=",
                                       "Evento MOUSE MOVE. Coords (X,Y)", "Tecla 1 sigue pulsada",
                                       "Escape pulsado... saliendo", "Unable to initialize SDL: ",
                                       "Unable to create OpenGL screen: ", "EXIT STATUS"}}),
    [](const testing::TestParamInfo<installed_program> &p) { return std::string(p.param.name); });

// A Markdown page's links, "[text](target)" and "![text](target)", outside
// its fenced code blocks.
struct page_link {
    std::string whole;
    std::string target;
};

// The links of one line: "[" text "](" target ")", with or without the "!"
// of an image before it; the text holds no "]" and the target no ")".
// (A hand-made scan: GCC 12 warns inside <regex> in the sanitizer builds.)
static void add_links_of_line(const std::string &line, std::vector<page_link> &links)
{
    for (size_t open = line.find('['); open != std::string::npos; open = line.find('[', open + 1)) {
        const size_t close = line.find(']', open);
        if (close == std::string::npos || close + 1 >= line.size() || line[close + 1] != '(')
            continue;
        const size_t end = line.find(')', close + 2);
        if (end == std::string::npos)
            continue;
        const size_t start = open > 0 && line[open - 1] == '!' ? open - 1 : open;
        links.push_back({line.substr(start, end + 1 - start), line.substr(close + 2, end - close - 2)});
        open = end;
    }
}

std::vector<page_link> links_of(const std::string &page)
{
    std::vector<page_link> links;
    bool in_code = false;
    for (const std::string &line : lines_of(page)) {
        if (line.compare(0, 3, "```") == 0) {
            in_code = !in_code;
            continue;
        }
        if (!in_code)
            add_links_of_line(line, links);
    }
    return links;
}

// A URL ("scheme:..."), an anchor in the page, or an absolute path.
static bool is_relative_link(const std::string &target)
{
    if (target.empty() || target[0] == '#' || target[0] == '/')
        return false;
    const size_t colon = target.find(':');
    if (colon == std::string::npos || !std::isalpha(static_cast<unsigned char>(target[0])))
        return true;
    return !std::all_of(target.begin(), target.begin() + static_cast<std::ptrdiff_t>(colon), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '.' || c == '-';
    });
}

// The README went where the documentation goes, as it is in the sources, line
// for line, but for the lines with links, which the next test follows (the
// install points them at the installed files, or makes them plain text).
TEST_F(InstalledTest, ReadmeIsInstalled)
{
    if (on_windows())
        GTEST_SKIP() << "the Windows release has a page of its own";
    const std::string readme = installed(doc_subdir() + "/README.md");
    ASSERT_TRUE(std::filesystem::exists(readme)) << readme << " is not installed";
    const std::vector<std::string> lines = lines_of(read_file(readme));
    const std::vector<std::string> source = lines_of(read_file(project_file("README.md")));
    ASSERT_EQ(lines.size(), source.size()) << readme << " is not the project's README";
    for (size_t i = 0; i < lines.size(); ++i) {
        if (links_of(source[i]).empty()) {
            EXPECT_EQ(lines[i], source[i]) << "line " << i + 1 << " of " << readme;
        }
    }
}

// Every relative link of every installed page leads to a file of the install,
// and every file of the documentation folder is a page's link or one that
// Debian's tools look for.
TEST_F(InstalledTest, EveryLinkOfTheInstalledPagesLeadsToAnInstalledFile)
{
    if (on_windows())
        GTEST_SKIP() << "this follows the links of the Debian documentation folder";
    namespace fs = std::filesystem;
    const fs::path doc_dir = installed(doc_subdir());
    ASSERT_TRUE(fs::is_directory(doc_dir)) << doc_dir << " is not installed";
    std::set<fs::path> files;
    std::vector<fs::path> pages;
    for (const auto &entry : fs::recursive_directory_iterator(doc_dir)) {
        if (!entry.is_regular_file())
            continue;
        files.insert(entry.path());
        if (entry.path().extension() == ".md")
            pages.push_back(entry.path());
    }
    std::set<fs::path> reached = {doc_dir / "README.md", doc_dir / "copyright",
                                  doc_dir / "changelog.gz"};
    for (const fs::path &page : pages) {
        for (const page_link &link : links_of(read_file(page.string()))) {
            if (!is_relative_link(link.target))
                continue;
            const fs::path file =
                (page.parent_path() / link.target.substr(0, link.target.find('#'))).lexically_normal();
            EXPECT_TRUE(fs::is_regular_file(file))
                << page.lexically_relative(doc_dir) << " links to " << link.target
                << " (" << link.whole << "), which is not installed";
            reached.insert(file);
        }
    }
    for (const fs::path &file : files)
        EXPECT_TRUE(reached.count(file))
            << file.lexically_relative(doc_dir) << " is installed, but no page leads to it";
}

// ostrel started from its entry runs in the installed sample's folder and
// plays the sample on M.
TEST_F(InstalledTest, MusicDemoFromItsEntryPlaysTheInstalledSample)
{
    const std::string sample_dir = installed(sample_subdir());
    ASSERT_EQ(read_file(sample_dir + "/" + music_file_name),
              read_file(project_file("music/") + music_file_name))
        << "the installed sample is not the project's";
    const std::string capture = dir + "/capture.raw";
    launch_options options;
    options.env = {{"SDL_AUDIODRIVER", "disk"}, {"SDL_DISKAUDIOFILE", capture}};
    ASSERT_NO_FATAL_FAILURE(start_from_entry("ostrel", options));
    expect_plays_the_sample_on_m(capture);
}

// ostrel started from its entry plays the installed sample through a sound
// server, as on a desktop: a private PulseAudio of the test's own, its null
// sink recorded.
TEST_F(InstalledTest, MusicDemoFromItsEntryPlaysThroughASoundServer)
{
    if (on_windows())
        GTEST_SKIP() << "the Windows release is tested on the disk driver";
    if (const std::string why = why_no_pulse_server_reaches(); !why.empty())
        GTEST_SKIP() << why;
    struct server_for_test {
        pulse_server server;
        pulse_recording recording;
        ~server_for_test()
        {
            stop_recording(recording);
            stop_pulse_server(server);
        }
    } sound;
    sound.server = start_pulse_server(dir);
    const std::string capture = dir + "/capture.raw";
    start_recording(sound.recording, sound.server, capture, recorded_rate(), 20);
    launch_options options;
    options.env = pulse_client_env(sound.server);
    options.env["SDL_AUDIODRIVER"] = "pulse";
    ASSERT_NO_FATAL_FAILURE(start_from_entry("ostrel", options));
    expect_plays_the_sample_on_m(capture);
}

// kavrin started from its entry opens its window titled "SDL" and draws its
// scene; it reports a key where its terminal would show it, and Escape ends it.
TEST_F(InstalledTest, InputDemoFromItsEntryDrawsAndReports)
{
    launch_options options = kavrin_options();
    ASSERT_NO_FATAL_FAILURE(start_from_entry("kavrin", options));
    expect_draws_reports_and_ends_on_escape();
}

std::string lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// The DLLs a Windows program or DLL imports, from its import table.
std::vector<std::string> imports_of(const std::filesystem::path &file)
{
    std::vector<std::string> names;
    const std::string command = "x86_64-w64-mingw32-objdump -p '" + file.string() + "'";
    FILE *dump = popen(command.c_str(), "r");
    if (!dump)
        return names;
    const std::string key = "\tDLL Name: ";
    char line[4096];
    while (fgets(line, sizeof line, dump)) {
        std::string text = line;
        if (text.compare(0, key.size(), key) == 0)
            names.push_back(lower(text.substr(key.size(), text.find_last_not_of("\r\n") + 1 - key.size())));
    }
    pclose(dump);
    return names;
}

// The release folder holds every DLL the programs need, directly or through
// one another, that Windows does not ship itself (those are in the system
// folder of Wine's prefix), and no other DLL.
TEST_F(InstalledTest, ShipsEveryDllTheProgramsNeedAndNoOther)
{
    if (!on_windows())
        GTEST_SKIP() << "DLLs are shipped only with the Windows programs";
    namespace fs = std::filesystem;
    const char *wine_prefix = getenv("WINE_BASE_PREFIX");
    ASSERT_NE(wine_prefix, nullptr) << "WINE_BASE_PREFIX names the Wine prefix";
    std::set<std::string> system_dlls;
    for (const auto &entry : fs::directory_iterator(fs::path(wine_prefix) / "drive_c/windows/system32"))
        system_dlls.insert(lower(entry.path().filename().string()));
    ASSERT_TRUE(system_dlls.count("kernel32.dll")) << "no system folder in " << wine_prefix;

    const fs::path folder = installed(bin_subdir());
    std::map<std::string, fs::path> shipped;
    for (const auto &entry : fs::directory_iterator(folder))
        if (lower(entry.path().extension().string()) == ".dll")
            shipped[lower(entry.path().filename().string())] = entry.path();

    std::set<std::string> needed;
    std::vector<fs::path> queue = {folder / program_file("ostrel"), folder / program_file("kavrin")};
    while (!queue.empty()) {
        const fs::path file = queue.back();
        queue.pop_back();
        const auto names = imports_of(file);
        EXPECT_FALSE(names.empty()) << file << " has no import table";
        for (const std::string &name : names) {
            if (shipped.count(name)) {
                if (needed.insert(name).second)
                    queue.push_back(shipped[name]);
            } else {
                EXPECT_TRUE(system_dlls.count(name))
                    << file.filename() << " needs " << name << ", neither shipped nor Windows' own";
            }
        }
    }
    for (const auto &[name, path] : shipped)
        EXPECT_TRUE(needed.count(name)) << name << " is shipped but nothing needs it";
    // The music demo plays Ogg Vorbis through SDL_mixer's own link to libvorbisfile.
    EXPECT_TRUE(needed.count("libvorbisfile-3.dll")) << "SDL_mixer.dll does not import libvorbisfile";
}

// Text as Windows writes it: every line ended by CR LF, and no CR elsewhere.
bool is_windows_text(const std::string &text)
{
    if (text.size() < 2 || text.compare(text.size() - 2, 2, "\r\n") != 0)
        return false;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))
            return false;
        if (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'))
            return false;
    }
    return true;
}

// The text with every run of white space, line ends included, made one space.
std::string one_line(const std::string &text)
{
    std::string out;
    for (const char c : text) {
        if (std::isspace(static_cast<unsigned char>(c))) {
            if (!out.empty() && out.back() != ' ')
                out += ' ';
        } else {
            out += c;
        }
    }
    return out;
}

struct table_message {
    std::string status; // empty in a table without statuses
    std::string message;
};

// The messages of the README's tables: the first `quoted` text of each row's
// Message or Line column, with the row's Status if the table has one.
std::vector<table_message> readme_messages(const std::string &readme)
{
    const auto cells_of = [](const std::string &row) {
        std::vector<std::string> cells;
        size_t start = row.find('|') + 1;
        for (size_t bar; (bar = row.find('|', start)) != std::string::npos; start = bar + 1) {
            const std::string cell = row.substr(start, bar - start);
            const size_t first = cell.find_first_not_of(' ');
            cells.push_back(first == std::string::npos
                                ? ""
                                : cell.substr(first, cell.find_last_not_of(' ') + 1 - first));
        }
        return cells;
    };
    std::vector<table_message> found;
    std::vector<std::string> header;
    std::istringstream lines(readme);
    for (std::string line; std::getline(lines, line);) {
        if (line.empty() || line[0] != '|') {
            header.clear();
            continue;
        }
        const std::vector<std::string> cells = cells_of(line);
        if (header.empty()) {
            header = cells;
            continue;
        }
        table_message row;
        for (size_t i = 0; i < cells.size() && i < header.size(); ++i) {
            if (header[i] == "Status")
                row.status = cells[i];
            const size_t open = cells[i].find('`');
            const size_t close = cells[i].find('`', open + 1);
            if ((header[i] == "Message" || header[i] == "Line") && close != std::string::npos)
                row.message = cells[i].substr(open + 1, close - open - 1);
        }
        if (!row.message.empty())
            found.push_back(row);
    }
    return found;
}

// The Windows release's own page, its starters and the licence are Windows
// text. The page gives every message of the README's tables, with its
// status, names the starters, the sample and every DLL shipped (whose
// licences it gives); the Linux README is not shipped.
TEST_F(InstalledTest, WindowsPageGivesEveryMessageAndStatus)
{
    if (!on_windows())
        GTEST_SKIP() << "the page is the Windows release's";
    namespace fs = std::filesystem;
    const fs::path folder = installed(bin_subdir());
    for (const char *name : {"README.txt", "LICENSE.txt", "start-ostrel.bat", "start-kavrin.bat"}) {
        EXPECT_TRUE(fs::exists(folder / name)) << name << " is not in the release";
        EXPECT_TRUE(is_windows_text(read_file(folder / name))) << name << " is not CR LF text";
    }
    EXPECT_FALSE(fs::exists(folder / "README.md")) << "the Linux README is in the release";

    const std::string page = one_line(read_file(folder / "README.txt"));
    const std::vector<table_message> messages = readme_messages(read_file(project_file("README.md")));
    ASSERT_TRUE(std::any_of(messages.begin(), messages.end(), [](const table_message &m) {
        return m.status == "1" && m.message == "Unable to open audio!";
    })) << "no messages found in the README's tables";
    for (const table_message &m : messages) {
        const std::string wanted =
            m.status.empty() ? "\"" + m.message + "\"" : "Status " + m.status + ": \"" + m.message + "\"";
        EXPECT_NE(page.find(wanted), std::string::npos) << "the page does not give " << wanted;
    }
    for (const std::string &name :
         {std::string("start-ostrel.bat"), std::string("start-kavrin.bat"),
          "\"" + std::string(music_file_name) + "\"", std::string("LICENSE.txt")})
        EXPECT_NE(page.find(name), std::string::npos) << "the page does not name " << name;
    for (const auto &entry : fs::directory_iterator(folder)) {
        if (entry.path().extension() == ".dll") {
            EXPECT_NE(page.find(entry.path().filename().string()), std::string::npos)
                << "the page does not give " << entry.path().filename() << "'s licence";
        }
    }
}

// ostrel's starter, run through cmd from another folder, starts it in the
// release's folder: it plays the shipped sample on M. Ended normally, the
// starter shows nothing more and ends with 0.
TEST_F(InstalledTest, MusicDemoFromItsStarterPlaysTheShippedSample)
{
    if (!on_windows())
        GTEST_SKIP() << "the starters are the Windows release's";
    const std::string capture = dir + "/capture.raw";
    launch_options options;
    options.env = {{"SDL_AUDIODRIVER", "disk"}, {"SDL_DISKAUDIOFILE", capture}};
    ASSERT_NO_FATAL_FAILURE(start_from_starter("ostrel", options));
    expect_plays_the_sample_on_m(capture);
}

// kavrin's starter: the scene, the reports in its console, and 0 on Escape.
TEST_F(InstalledTest, InputDemoFromItsStarterDrawsAndReports)
{
    if (!on_windows())
        GTEST_SKIP() << "the starters are the Windows release's";
    launch_options options = kavrin_options();
    ASSERT_NO_FATAL_FAILURE(start_from_starter("kavrin", options));
    expect_draws_reports_and_ends_on_escape();
}

struct failing_start {
    const char *program;
    const char *variable; // set so that the program cannot start
    const char *value;
    bool on_stdout;       // where the program's message goes
    const char *message;  // how it starts
    int status;
};

void PrintTo(const failing_start &f, std::ostream *out) { *out << f.program; }

class StarterFailureTest : public InstalledTest,
                           public testing::WithParamInterface<failing_start> {};

// A program that fails to start leaves its starter's console open: its
// message, then its status, and the starter waits for a key before it ends
// with that status.
TEST_P(StarterFailureTest, ShowsTheMessageAndStatusUntilAKey)
{
    if (!on_windows())
        GTEST_SKIP() << "the starters are the Windows release's";
    const failing_start &f = GetParam();
    // The key is typed through a pipe, which a starter that has already
    // ended no longer reads: the test must see that, not die of SIGPIPE.
    signal(SIGPIPE, SIG_IGN);
    int keys[2];
    ASSERT_EQ(pipe2(keys, O_CLOEXEC), 0);
    launch_options options;
    options.unset_env.push_back("SDL_VIDEODRIVER");
    options.env = {{"SDL_AUDIODRIVER", "disk"}, {"SDL_DISKAUDIOFILE", dir + "/capture.raw"}};
    options.env[f.variable] = f.value;
    ASSERT_NO_FATAL_FAILURE(set_starter_args(f.program, options));
    options.stdin_fd = keys[0];
    program = launch("cmd", dir, options);
    close(keys[0]);

    const std::string status_line = std::string(f.program) + " ended with status " +
                                    std::to_string(f.status) + ": see README.txt." + eol();
    EXPECT_TRUE(wait_until(
        [&] { return read_file(program.stdout_path).find(status_line) != std::string::npos; },
        patience(10s)))
        << "stdout: " << read_file(program.stdout_path) << "\nstderr: "
        << read_file(program.stderr_path);
    const std::string shown = read_file(f.on_stdout ? program.stdout_path : program.stderr_path);
    EXPECT_EQ(shown.compare(0, strlen(f.message), f.message), 0) << shown;
    // Still waiting a moment later; a key ends it.
    EXPECT_EQ(wait_exit(program, 2s), std::nullopt) << "the starter did not wait for a key";
    EXPECT_EQ(write(keys[1], "x", 1), 1);
    EXPECT_EQ(wait_exit(program, patience(5s)), f.status);
    close(keys[1]);
}

// No audio device for ostrel; no video driver for kavrin.
INSTANTIATE_TEST_SUITE_P(
    Programs, StarterFailureTest,
    testing::Values(failing_start{"ostrel", "SDL_AUDIODRIVER", "no_such_audio_driver", true,
                                  "Unable to open audio!", 1},
                    failing_start{"kavrin", "SDL_VIDEODRIVER", "no_such_video_driver", false,
                                  "Unable to initialize SDL: ", 1}),
    [](const testing::TestParamInfo<failing_start> &p) { return std::string(p.param.program); });

} // namespace
