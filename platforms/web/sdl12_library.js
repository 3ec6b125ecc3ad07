// Functions of Emscripten's SDL that the web build links over its own
// (platforms/web/libraries.cmake).
mergeInto(LibraryManager.library, {
  // The buffer swap waits for the browser's next frame, so that kavrin's
  // loop, which never sleeps, gives the page its turn once a frame and is
  // paced by the display, as a swap that waits for the vertical blank paces
  // it natively. ASYNCIFY unwinds the program here and resumes it at the frame.
  SDL_GL_SwapBuffers__deps: ['$Browser'],
  SDL_GL_SwapBuffers: function () {
    return Asyncify.handleSleep(function (wake_up) {
      if (Browser.doSwapBuffers) Browser.doSwapBuffers();
      requestAnimationFrame(function () { wake_up(); });
    });
  },

  // SDL_Delay gives the browser its turn for the time asked, or until an
  // event reaches the program's queue (sdl12_web.js), which ends the wait at
  // once: a program that sleeps between its passes reads a key when it comes,
  // not up to a whole delay later. Natively the key waits in the queue while
  // the program sleeps; here the browser's own output buffering comes on top.
  SDL_Delay: function (delay) {
    return Asyncify.handleSleep(function (wake_up) {
      var timer = setTimeout(function () { SDL.sdl12_wake(); }, delay);
      SDL.sdl12_wake = function () {
        clearTimeout(timer);
        SDL.sdl12_wake = null;
        wake_up();
      };
    });
  },

  // Its SDL_SetVideoMode brings in the whole of its OpenGL library for an
  // OpenGL screen. A program that draws with OpenGL (kavrin) brings that in
  // with its own calls; one that opens no OpenGL screen (ostrel) goes without.
  SDL_SetVideoMode__deps: [],

  // SDL_WM_SetCaption titles the program's window; on the web its window is
  // the canvas, and a page that shows a title bar for it says so with
  // Module.setWindowTitle. Otherwise the caption is the page's title.
  SDL_WM_SetCaption: function (title, icon) {
    if (!title) return;
    title = UTF8ToString(title);
    if (Module['setWindowTitle']) Module['setWindowTitle'](title);
    else document.title = title;
  },

  // Where the browser gives the page no Web Audio there is no sound device:
  // the mixer opens all the same, as SDL_mixer does on SDL's dummy audio
  // driver, and no music loads, so the program runs on silent. Emscripten's
  // own reads the missing audio context's state on the first key, and throws.
  $autoResumeAudioContext__deps: ['$listenOnce'],
  $autoResumeAudioContext: function (context, elements) {
    if (!context) return;
    (elements || [document, document.getElementById('canvas')]).forEach(function (element) {
      if (!element) return;
      ['keydown', 'mousedown', 'touchstart'].forEach(function (type) {
        listenOnce(element, type, function () {
          if (context.state === 'suspended') context.resume();
        });
      });
    });
  },
  Mix_LoadMUS__deps: ['Mix_LoadMUS_RW', 'SDL_RWFromFile', 'SDL_FreeRW'],
  Mix_LoadMUS: function (filename) {
    if (!SDL.audioContext) return 0;
    var rwops = _SDL_RWFromFile(filename);
    var music = _Mix_LoadMUS_RW(rwops);
    _SDL_FreeRW(rwops);
    return music;
  },

  // Emscripten's own writes "SDL_Quit called (and ignored)" on standard
  // output; SDL 1.2's writes nothing.
  SDL_Quit__deps: ['SDL_AudioQuit'],
  SDL_Quit: function () {
    _SDL_AudioQuit();
  },
});
