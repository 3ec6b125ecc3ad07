# The probe that asks the Windows programs' SDL.dll for its failure texts
# (sdl_reason_probe.cpp): part of the Windows build, beside the programs,
# since the tests cannot load a Windows SDL themselves.
add_executable(sdl_reason_probe ${CMAKE_CURRENT_LIST_DIR}/sdl_reason_probe.cpp)
target_link_libraries(sdl_reason_probe PRIVATE PkgConfig::SDL project_options)
set_target_properties(sdl_reason_probe PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/sdl_reason_probe")
