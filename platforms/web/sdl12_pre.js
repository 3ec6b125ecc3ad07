// Read before Emscripten's runtime (platforms/web/libraries.cmake). Its OpenGL
// emulation writes warnings on standard error as it loads: not the
// program's, so not for the program's console.
(function () {
  var print_error = Module['printErr'] || console.warn.bind(console);
  Module['printErr'] = function (text) {
    if (!/^WARNING: using emscripten GL /.test(text)) print_error(text);
  };
})();

// Its SDL_mixer looks for the music among files decoded as the page loaded,
// which these pages do not do, and says so on standard error before it reads
// the file from the program's file system, as SDL_mixer does.
Module['noAudioDecoding'] = true;
