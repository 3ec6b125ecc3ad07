// The music file on the web: the browser decodes the piece, from the page's
// own files, which hold no FIFO to wait on, so the name is only checked to
// lead to a regular file.
#include "music_file.h"

#include <sys/stat.h>

Mix_Music *load_music_file(const char *name)
{
    struct stat st {};
    return stat(name, &st) == 0 && S_ISREG(st.st_mode) ? Mix_LoadMUS(name) : nullptr;
}
