// The music file: opened once, without waiting on what is not a file, and
// loaded only when libvorbis sets up its decoder from the file's headers, the
// mixer can convert its rate and channels, and the seek to its start that the
// mixer makes leaves the stream whole.
#include "music_file.h"

#include <vorbis/vorbisfile.h>

#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// The rates and channel counts of real recordings, with room to spare. The
// mixer's converter breaks far outside them, writing past what it allocated:
// classic SDL's below 22 Hz and above about 45 MHz, SDL2's (under
// sdl12-compat) above 1 GHz and beyond 8 channels.
constexpr long lowest_rate = 1000;
constexpr long highest_rate = 384000;
constexpr int most_channels = 8;

SDL_RWops *open_music_file(const char *name)
{
    // Without O_NONBLOCK a FIFO would hold the open until a writer came.
    // Windows has neither FIFOs nor the flag, and opens a file as text
    // unless told otherwise.
#ifdef O_NONBLOCK
    const int flags = O_RDONLY | O_NONBLOCK;
#else
    const int flags = O_RDONLY | O_BINARY;
#endif
    const int fd = open(name, flags);
    if (fd < 0)
        return nullptr;
    // What was opened is what is checked: the name may lead elsewhere by now.
    struct stat st {};
    FILE *const file = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? fdopen(fd, "rb") : nullptr;
    if (!file) {
        close(fd);
        return nullptr;
    }
    SDL_RWops *const rw = SDL_RWFromFP(file, 1);
    if (!rw)
        fclose(file);
    return rw;
}

static size_t read_from_rw(void *buffer, size_t size, size_t count, void *rw)
{
    const int got = SDL_RWread(static_cast<SDL_RWops *>(rw), buffer, static_cast<int>(size),
                               static_cast<int>(count));
    return got > 0 ? static_cast<size_t>(got) : 0;
}

static int seek_in_rw(void *rw, ogg_int64_t offset, int whence)
{
    return SDL_RWseek(static_cast<SDL_RWops *>(rw), static_cast<int>(offset), whence) < 0 ? -1 : 0;
}

static long tell_in_rw(void *rw)
{
    return SDL_RWtell(static_cast<SDL_RWops *>(rw));
}

// libvorbis sets up the decoder of a stream from its headers when the first
// packet is decoded. Where a codebook cannot be built, that set-up fails, and
// libvorbisfile tries it again at the next packet; the second try finds the
// codebooks half made and goes on with them, and the first packet to use one
// divides by zero inside libvorbis, on the mixer's thread. Set up here once,
// the decoder shows whether it can be.
static bool decoder_sets_up(vorbis_info *info)
{
    vorbis_dsp_state decoder;
    if (vorbis_synthesis_init(&decoder, info) != 0)
        return false;
    vorbis_dsp_clear(&decoder);
    return true;
}

// SDL_mixer starts every piece with a seek to its start (ov_time_seek). In
// some damaged files libvorbisfile's seek leaves libogg's stream holding the
// lengths of packets whose bytes it no longer holds, and the next read moves
// a negative length of memory, on the mixer's thread. The same seek made
// here shows it: the lengths still to be read must add up to the bytes held.
// No call of libogg's tells either figure: a packet taken out carries its
// length but not the bytes held behind it, and a page put in makes the bad
// move itself. So the check reads the stream's own fields (ogg_stream_state,
// declared in <ogg/ogg.h>), counted as libogg counts them, and leans on what
// they mean inside libogg (docs/known-limits.md).
static bool seeks_to_start(OggVorbis_File *stream)
{
    if (ov_time_seek(stream, 0.0) != 0)
        return false;
    const ogg_stream_state &state = stream->os;
    long lengths = 0;
    for (long segment = state.lacing_returned; segment < state.lacing_fill; ++segment)
        lengths += state.lacing_vals[segment] & 0xff;
    return state.body_returned <= state.body_fill && lengths <= state.body_fill - state.body_returned;
}

bool is_playable_vorbis(SDL_RWops *rw)
{
    const ov_callbacks callbacks = {read_from_rw, seek_in_rw, nullptr, tell_in_rw};
    OggVorbis_File stream;
    bool playable = ov_open_callbacks(rw, &stream, nullptr, 0, callbacks) == 0;
    if (playable) {
        // Every link of a chained file: the mixer sets up its converter
        // afresh for each.
        for (long link = 0; playable && link < ov_streams(&stream); ++link) {
            vorbis_info *const info = ov_info(&stream, static_cast<int>(link));
            playable = info && info->rate >= lowest_rate && info->rate <= highest_rate &&
                       info->channels >= 1 && info->channels <= most_channels &&
                       decoder_sets_up(info);
        }
        playable = playable && seeks_to_start(&stream);
        ov_clear(&stream);
    }
    return SDL_RWseek(rw, 0, RW_SEEK_SET) == 0 && playable;
}

Mix_Music *load_music(SDL_RWops *rw)
{
    if (!rw)
        return nullptr;
    if (!is_playable_vorbis(rw)) {
        SDL_RWclose(rw);
        return nullptr;
    }
    // The Ogg decoder, as the music file's name chooses; the mixer closes rw.
    return Mix_LoadMUSType_RW(rw, MUS_OGG, 1);
}

Mix_Music *load_music_file(const char *name)
{
    return load_music(open_music_file(name));
}
