// The fuzz target over ostrel's music load: the input is what lies at
// the music file's name. It goes through the program's own open-and-check (music_file.cpp)
// and, where that takes it, through the mixer's Ogg player, which decodes and
// converts it as on the audio thread. Each input is tried twice: as it is,
// and with its Ogg pages' checksums made right, since libogg drops a page
// whose checksum is wrong and most changes would never reach the decoder.
// libFuzzer calls it (music_load_fuzzer), and so does the suite's replay of
// the corpus (music_load_replay).
#include "music_file.h"
#include "ogg_edit.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

// SDL_mixer's own mixing step for the music, which SDL's audio callback calls;
// exported by the library, though no header declares it. Called here with the
// device paused, it plays the piece as the audio thread would.
extern "C" void music_mixer(void *udata, Uint8 *stream, int len);

namespace {

// As ostrel opens it.
bool open_mixer()
{
    // No sound device: SDL's dummy driver, paused, so that only this thread mixes.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    if (SDL_Init(SDL_INIT_AUDIO) < 0 || Mix_OpenAudio(22050, AUDIO_S16LSB, 2, 4096) != 0)
        abort();
    SDL_PauseAudio(1);
    return true;
}

// A second of sound at most: the decoder's set-up, its first packets and the
// conversion are what a damaged file reaches; a long piece adds only time.
constexpr size_t most_bytes_mixed = size_t{22050} * 4;

// Where each input is put, as the music file would be: read through a file, as
// the program reads it (a file's seeks past its end are not a memory
// buffer's, which stop at the end, and libvorbisfile seeks about).
std::string input_path()
{
    const char *const tmp = getenv("TMPDIR");
    return std::string(tmp && *tmp ? tmp : "/tmp") + "/music_load_input." + std::to_string(getpid());
}

void load_and_play(const std::string &bytes)
{
    static const std::string path = input_path();
    FILE *const out = fopen(path.c_str(), "wb");
    if (!out)
        abort();
    const bool written = fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    if (fclose(out) != 0 || !written)
        abort();
    Mix_Music *const music = load_music(open_music_file(path.c_str()));
    remove(path.c_str());
    if (!music)
        return;
    if (Mix_PlayMusic(music, 0) == 0) {
        Uint8 stream[4096];
        for (size_t mixed = 0; Mix_PlayingMusic() && mixed < most_bytes_mixed; mixed += sizeof stream) {
            memset(stream, 0, sizeof stream);
            music_mixer(nullptr, stream, sizeof stream);
        }
    }
    Mix_HaltMusic();
    Mix_FreeMusic(music);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool ready = open_mixer();
    (void)ready;
    const std::string bytes(reinterpret_cast<const char *>(data), size);
    load_and_play(bytes);
    const std::string checked = with_page_checksums(bytes);
    if (checked != bytes)
        load_and_play(checked);
    return 0;
}
