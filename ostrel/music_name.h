// The name of ostrel's music file, found in the folder the program runs in.
#pragma once

constexpr char music_file_name[] = "sonido.ogg";
