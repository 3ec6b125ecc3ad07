// The floor for kavrin's benchmark: the least code that does the work of one
// of kavrin's passes (the same 640x480 OpenGL window and projection, the same
// seven vertices, one swap, and the held-1 line, line-buffered), so that the
// benchmark can measure kavrin against it.
#include <GL/gl.h>
#include <GL/glu.h>
#include <SDL.h>

#include <cstdio>

int main(int, char **)
{
    setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
    if (SDL_Init(SDL_INIT_VIDEO) < 0 || !SDL_SetVideoMode(640, 480, 0, SDL_OPENGL)) {
        fprintf(stderr, "kavrin_floor: %s\n", SDL_GetError());
        return 1;
    }
    glMatrixMode(GL_PROJECTION);
    gluPerspective(45.0, 640.0 / 480.0, 0.1, 100.0);
    glMatrixMode(GL_MODELVIEW);
    for (;;) {
        SDL_Event event;
        while (SDL_PollEvent(&event))
            if (event.type == SDL_QUIT) {
                SDL_Quit();
                return 0;
            }
        if (SDL_GetKeyState(nullptr)[SDLK_1])
            puts("Tecla 1 sigue pulsada");
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glLoadIdentity();
        glTranslatef(-1.5f, 0.0f, -6.0f);
        glBegin(GL_POLYGON);
        glVertex3f(0.0f, 1.0f, 0.0f);
        glVertex3f(1.0f, -1.0f, 0.0f);
        glVertex3f(-1.0f, -1.0f, 0.0f);
        glEnd();
        glTranslatef(3.0f, 0.0f, 0.0f);
        glBegin(GL_QUADS);
        glVertex3f(-1.0f, 1.0f, 0.0f);
        glVertex3f(1.0f, 1.0f, 0.0f);
        glVertex3f(1.0f, -1.0f, 0.0f);
        glVertex3f(-1.0f, -1.0f, 0.0f);
        glEnd();
        SDL_GL_SwapBuffers();
    }
}
