// kavrin's scene as its projection puts it, worked out here from the field of
// view, the aspect and each vertex's depth, and a check of a picture of the
// window against it. Shared by kavrin's tests and the screenshot test.
#pragma once

#include "image.h"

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
