// The fixed scene: a white triangle on the left and a white square on the right.
#pragma once

// Sets the viewport and the perspective projection, once, after the OpenGL
// window is open.
void setup_view();

// Draws one frame of the scene and presents it with a buffer swap.
void render_frame();
