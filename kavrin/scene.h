// The fixed scene: a white triangle on the left and a white square on the right.
#pragma once

// The window's size, which the view covers whole: the window cannot be resized.
constexpr int window_width = 640;
constexpr int window_height = 480;

// Sets the viewport and the perspective projection, once, after the OpenGL
// window is open.
void setup_view();

// Draws one frame of the scene and presents it with a buffer swap.
void render_frame();
