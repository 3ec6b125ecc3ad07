// Where the project's own files are, for the tests, and where this build put
// its programs and its interposer. Only one object, generated in the build
// folder, holds these paths, so that no other depends on where the clone is and the compiler
// cache serves every clone (tests/support/CMakeLists.txt).
#pragma once

#include <string>

// A file or folder of the project's sources, by its path in the project
// ("music/sonido.ogg").
std::string project_file(const std::string &path);

// The folder of this build, under which its programs are.
std::string project_build_dir();

// This build's interposer that makes SDL_SetVideoMode fail (tests/fail_set_video_mode.cmake).
std::string project_interposer();
