// The web build's buffer swap (cmake/toolchain-web.cmake links it over
// Emscripten's own): it waits for the browser's next frame, so that kavrin's
// loop, which never sleeps, gives the page its turn once a frame and is paced
// by the display, as a swap that waits for the vertical blank paces it
// natively. ASYNCIFY unwinds the program here and resumes it at the frame.
mergeInto(LibraryManager.library, {
  SDL_GL_SwapBuffers__deps: ['$Browser'],
  SDL_GL_SwapBuffers: function () {
    return Asyncify.handleSleep(function (wake_up) {
      if (Browser.doSwapBuffers) Browser.doSwapBuffers();
      requestAnimationFrame(function () { wake_up(); });
    });
  },
});
