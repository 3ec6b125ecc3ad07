// What SDL itself says when it fails, asked in the test's own process, or for
// the Windows programs of their own SDL.dll, through the probe beside them.
#include "sdl_reason.h"

#include "process.h"
#include "target.h"

#include <SDL.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>

namespace {
// Runs SDL with SDL_VIDEODRIVER set for just this question. The SDL 1.2 the
// tests link is not the Windows programs': that one is asked through the
// probe, run as the programs are, which prints SDL's text.
template <typename F>
std::string ask_sdl(const char *video_driver, const char *question, F step)
{
    if (on_windows()) {
        const std::string dir = make_temp_dir();
        launch_options options;
        options.args = {question};
        options.env["SDL_VIDEODRIVER"] = video_driver;
        running_program probe = launch(sdl_reason_probe_path(), dir, options);
        const std::optional<int> status = wait_exit(probe, patience(std::chrono::seconds(10)));
        kill_program(probe);
        std::string reason = status == 0 ? read_file(probe.stdout_path) : "";
        remove_temp_dir(dir);
        return reason;
    }
    setenv("SDL_VIDEODRIVER", video_driver, 1);
    std::string reason;
    if (SDL_Init(SDL_INIT_VIDEO) < 0 || !step())
        reason = SDL_GetError();
    SDL_Quit();
    unsetenv("SDL_VIDEODRIVER");
    return reason;
}
} // namespace

std::string sdl_init_reason(const char *video_driver)
{
    return ask_sdl(video_driver, "init", [] { return true; });
}

std::string sdl_opengl_window_reason(const char *video_driver)
{
    return ask_sdl(video_driver, "opengl", [] { return SDL_SetVideoMode(640, 480, 0, SDL_OPENGL) != nullptr; });
}
