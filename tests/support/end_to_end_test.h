// The base of the end-to-end test fixtures: a fresh folder for each test (the
// programs' account's), the program the test starts there, and its window.
// The program is ended and the folder removed after the test, however it
// went.
#pragma once

#include "process.h"
#include "runtime.h"
#include "target.h"
#include "x11.h"

#include <gtest/gtest.h>

#include <string>

class EndToEndTest : public testing::Test {
protected:
    std::string dir;
    running_program program;
    x_window window = no_window;

    void SetUp() override
    {
        dir = make_temp_dir();
        give_to_programs_account(dir);
    }
    void TearDown() override
    {
        kill_program(program);
        remove_temp_dir(dir);
    }

    // Starts the program and waits for its window. A program (or launcher)
    // that ends first fails the start at once.
    void open_window(const std::string &path, const launch_options &options)
    {
        program = launch(path, dir, options);
        wait_until(
            [&] {
                window = wait_for_window(std::chrono::milliseconds(0));
                return window != no_window || !is_running(program);
            },
            patience(std::chrono::seconds(10)));
        ASSERT_NE(window, no_window)
            << path << (program.pid > 0 ? " opened no window" : " ended without a window")
            << "; stderr: " << read_file(program.stderr_path);
    }

    // Starts the program, waits for its window, checks that it runs on the SDL
    // runtime the tests were asked for, and gives the window the focus.
    void start_program(const std::string &path, const launch_options &options)
    {
        ASSERT_NO_FATAL_FAILURE(open_window(path, options));
        ASSERT_TRUE(program_on_asked_runtime(program.pid));
        focus_window(window);
    }
};
