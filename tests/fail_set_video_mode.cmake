# The interposer that makes SDL_SetVideoMode fail, to show how ostrel reports
# a window it cannot open. Part of the test build, and of a cross build whose
# programs the native tests run (it is preloaded into the target's program, so
# it is built for the target).
if(NOT WIN32)
    add_library(fail_set_video_mode MODULE ${CMAKE_CURRENT_LIST_DIR}/fail_set_video_mode.cpp)
    target_link_libraries(fail_set_video_mode PRIVATE PkgConfig::SDL project_options)
    # At the top of the build folder, where the tests look for it.
    set_target_properties(fail_set_video_mode PROPERTIES LIBRARY_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}")
    return()
endif()

# Windows has no LD_PRELOAD, but a program loads the SDL.dll beside it: there
# the interposer is an SDL.dll of its own in interposer/, which hands every
# other function on to the real SDL, put beside it as SDL_real.dll.
find_file(real_sdl_dll SDL.dll PATHS "${SDL_PREFIX}/bin" NO_DEFAULT_PATH REQUIRED)
execute_process(COMMAND ${CMAKE_OBJDUMP} -p "${real_sdl_dll}" OUTPUT_VARIABLE sdl_dump
                COMMAND_ERROR_IS_FATAL ANY)
# The export table's lines: "[   0] SDL_AddTimer" from binutils 2.40 (Debian
# 12), "[   0] +base[   1]  0000 SDL_AddTimer" from 2.44 (Debian 13).
string(REGEX MATCHALL "\t\\[ *[0-9]+\\][^\n]* SDL_[A-Za-z0-9_]+" sdl_exports "${sdl_dump}")
if(NOT sdl_exports)
    message(FATAL_ERROR "no SDL_ function found in the export table of ${real_sdl_dll}")
endif()
set(def "LIBRARY SDL.dll\nEXPORTS\n")
foreach(entry IN LISTS sdl_exports)
    string(REGEX MATCH "SDL_[A-Za-z0-9_]+$" name "${entry}")
    if(NOT name STREQUAL "SDL_SetVideoMode")
        string(APPEND def "    ${name} = SDL_real.${name}\n")
    endif()
endforeach()
file(WRITE "${CMAKE_BINARY_DIR}/fail_set_video_mode.def" "${def}")
add_library(fail_set_video_mode MODULE ${CMAKE_CURRENT_LIST_DIR}/fail_set_video_mode.cpp
            "${CMAKE_BINARY_DIR}/fail_set_video_mode.def")
target_include_directories(fail_set_video_mode PRIVATE ${SDL_INCLUDE_DIRS})
target_compile_options(fail_set_video_mode PRIVATE ${SDL_CFLAGS_OTHER})
target_link_libraries(fail_set_video_mode PRIVATE project_options)
set_target_properties(fail_set_video_mode PROPERTIES OUTPUT_NAME SDL PREFIX ""
                      LIBRARY_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/interposer")
add_custom_command(TARGET fail_set_video_mode POST_BUILD
                   COMMAND ${CMAKE_COMMAND} -E copy "${real_sdl_dll}"
                           "${CMAKE_BINARY_DIR}/interposer/SDL_real.dll")
