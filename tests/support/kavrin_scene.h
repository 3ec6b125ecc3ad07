// kavrin as its tests know it: the lines it writes, how they start it, and
// its scene as its projection puts it, worked out here from the field of
// view, the aspect and each vertex's depth, with a check of a picture of the
// window against it. Shared by kavrin's tests and the screenshot maker.
#pragma once

#include "image.h"
#include "process.h"

#include <string>
#include <vector>

// Window x and y (y up, as OpenGL counts).
struct point {
    double x, y;
};
using polygon = std::vector<point>;

point project(double x, double y, double z);

// The triangle drawn 1.5 units left and the square 1.5 units right, 6 deep.
std::vector<polygon> model_scene();

// What the model says of the pixel in column x, row `row` (top = 0) of a
// 640x480 picture: lit or not, and whether its centre lies within a pixel of
// an edge, where rasterization may go either way.
struct model_pixel {
    bool lit;
    bool near_edge;
};
model_pixel model_at(int x, int row);

// A picture checked against the model: all its lit pixels counted, and the
// first few faults (a pixel neither black nor white, or one lit or dark where the
// model says otherwise, away from the edges).
struct scene_check {
    long lit = 0;
    std::vector<std::string> faults;
};
scene_check check_against_model(const image &img, size_t max_faults = 20);

// kavrin's lines, as it writes them (without the line end).
extern const std::string escape_line;   // Escape, as it ends
extern const std::string held_line;     // a frame with 1 held down
std::string down_line(unsigned long code);
std::string up_line(unsigned long code);
std::string motion_line(int x, int y);
bool is_motion(const std::string &line);

// A pixel of kavrin's window, (0,0) at its top-left corner, as its mouse
// reports count.
struct spot {
    int x, y;
};

// Where the mouse tests put the pointer: the window's four corners, then two
// pixels within.
extern const std::vector<spot> pointer_targets;

// The lines without the mouse reports (giving the window focus moves the pointer).
std::vector<std::string> without_motion(const std::vector<std::string> &lines);

// How the tests start kavrin: one thread for Mesa's software renderer (the
// loop never sleeps, and the tests run side by side), and whatever video
// driver SDL itself would choose.
launch_options kavrin_options();
