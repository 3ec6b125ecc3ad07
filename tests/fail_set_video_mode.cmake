# The interposer that makes SDL_SetVideoMode fail, to show how ostrel reports
# a window it cannot open. Part of the test build, and of a cross build whose
# programs the native tests run (it is preloaded into the target's program, so
# it is built for the target).
add_library(fail_set_video_mode MODULE ${CMAKE_CURRENT_LIST_DIR}/fail_set_video_mode.cpp)
target_link_libraries(fail_set_video_mode PRIVATE PkgConfig::SDL project_options)
