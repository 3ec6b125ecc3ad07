// Read after Emscripten's SDL (platforms/web/libraries.cmake): where its SDL 1.2
// differs from SDL 1.2's own, mended in this one place.

// Its key codes for keys that are not characters are SDL 2's (1024 plus the
// key's scan code: 1249 for Shift); SDL 1.2 gives its own (304 for left
// Shift). These are SDL 1.2's codes, by the browser's key code; a letter gives
// its lower-case code and the keys left out give their own code, which is
// already SDL 1.2's (digits, space, Return, Escape, Tab, Backspace, Pause).

// The keypad's keys and the right-hand modifiers, by where they are
// (event.code): the keypad whatever Num Lock says, as SDL 1.2 has it.
var sdl12_keypad_codes = {
  Numpad0: 256, Numpad1: 257, Numpad2: 258, Numpad3: 259, Numpad4: 260,
  Numpad5: 261, Numpad6: 262, Numpad7: 263, Numpad8: 264, Numpad9: 265,
  NumpadDecimal: 266, NumpadDivide: 267, NumpadMultiply: 268, NumpadSubtract: 269,
  NumpadAdd: 270, NumpadEnter: 271, NumpadEqual: 272,
  ShiftRight: 303, ControlRight: 305, AltRight: 307, MetaRight: 312,
};
var sdl12_key_codes = {
  12: 12, // Clear (keypad 5 without Num Lock)
  16: 304, 17: 306, 18: 308, // Shift, Ctrl, Alt (the right ones: above)
  20: 301, // Caps Lock
  33: 280, 34: 281, 35: 279, 36: 278, // Page Up, Page Down, End, Home
  37: 276, 38: 273, 39: 275, 40: 274, // Left, Up, Right, Down
  44: 316, 45: 277, 46: 127, // Print Screen, Insert, Delete
  59: 59, 61: 61, // ; and = where the browser gives these
  91: 311, 92: 312, 93: 319, // Super, left and right; Menu
  144: 300, 145: 302, // Num Lock, Scroll Lock
  173: 45, // - where the browser gives this
  186: 59, 187: 61, 188: 44, 189: 45, 190: 46, 191: 47, 192: 96, // ; = , - . / `
  219: 91, 220: 92, 221: 93, 222: 39, // [ \ ] '
  225: 313, // AltGr
};

function sdl12_key_code(event) {
  var code = event.keyCode;
  var keypad = event.code && sdl12_keypad_codes[event.code];
  if (keypad) return keypad;
  if (code >= 65 && code <= 90) return code + 32; // letters
  if (code >= 112 && code <= 126) return 282 + code - 112; // F1 to F15
  var mapped = sdl12_key_codes[code];
  if (mapped !== undefined) return mapped;
  return code === 8 || code === 9 || code === 13 || code === 19 || code === 27 ||
         code === 32 || (code >= 48 && code <= 57) ? code : 0; // 0: SDLK_UNKNOWN
}
SDL.lookupKeyCodeForEvent = sdl12_key_code;

// Without WebGL its SDL_SetVideoMode gives an OpenGL screen with no context,
// and the first OpenGL call throws. SDL 1.2 fails the call instead, with its
// reason, which the program reports.
// A C string of `text` that _free frees (the runtime's own helper for this
// has changed its name between Emscripten releases).
function sdl12_c_string(text) {
  var bytes = new TextEncoder().encode(text + '\0');
  var pointer = _malloc(bytes.length);
  HEAPU8.set(bytes, pointer);
  return pointer;
}

var sdl12_make_surface = SDL.makeSurface;
SDL.makeSurface = function (width, height, flags, usePageCanvas) {
  var surface = sdl12_make_surface.apply(SDL, arguments);
  if (usePageCanvas && (flags & 0x04000000 /* SDL_OPENGL */) && !SDL.surfaces[surface].ctx) {
    SDL.freeSurface(surface);
    SDL.GL = false;
    if (SDL.errorMessage) _free(SDL.errorMessage);
    SDL.errorMessage = sdl12_c_string('this browser gives no WebGL');
    return 0;
  }
  return surface;
};

// The browser repeats a held key; SDL 1.2 has key repeat off unless the
// program turns it on, which neither demo does: the repeats are dropped.
// An event that reaches the program's queue ends its SDL_Delay
// (sdl12_library.js).
var sdl12_receive_event = SDL.receiveEvent;
SDL.receiveEvent = function (event) {
  if ((event.type === 'keydown' || event.type === 'keypress') && event.repeat) {
    event.preventDefault();
    return;
  }
  var queued = SDL.events.length;
  var result = sdl12_receive_event(event);
  if (SDL.events.length > queued && SDL.sdl12_wake) SDL.sdl12_wake();
  return result;
};

// Its SDL_mixer decodes the whole piece (the browser's decodeAudioData) each
// time the program loads it, and plays it only once that is done: ostrel
// loads the file again on each press. The decoded piece is kept with the
// bytes it came from, and a load of the same bytes takes it at once; other
// bytes (a changed file) are decoded anew. A file the browser cannot decode
// plays nothing, as Emscripten's mixer has it, and says so on standard error.
var sdl12_decoded = null; // {bytes: Uint8Array, buffer: AudioBuffer}

function sdl12_same_bytes(a, b) {
  if (a.length !== b.length) return false;
  for (var i = 0; i < a.length; ++i) if (a[i] !== b[i]) return false;
  return true;
}

var sdl12_open_audio_context = SDL.openAudioContext;
SDL.openAudioContext = function () {
  sdl12_open_audio_context.apply(SDL, arguments);
  SDL.sdl12_audio_opened = true;
  var context = SDL.audioContext;
  if (!context || context.sdl12_decode) return;
  context.sdl12_decode = context.decodeAudioData;
  context.decodeAudioData = function (data, done) {
    var bytes = new Uint8Array(data);
    if (sdl12_decoded && sdl12_same_bytes(sdl12_decoded.bytes, bytes)) {
      done(sdl12_decoded.buffer);
      return;
    }
    var copy = bytes.slice(); // the decoder takes its own
    context.sdl12_decode(data).then(function (buffer) {
      sdl12_decoded = {bytes: copy, buffer: buffer};
      done(buffer);
    }, function (error) {
      err('the browser cannot decode the music: ' + error);
    });
  };
};

// A file the page fetched for the program, decoded ahead once the program
// has opened its audio, so that even its first load plays at once; what the
// browser cannot decode is left to the load, which says so.
Module['sdl_decode_ahead'] = function (bytes) {
  var context = SDL.audioContext;
  if (!context || !context.sdl12_decode) return;
  var copy = bytes.slice();
  context.sdl12_decode(bytes.slice().buffer).then(function (buffer) {
    if (!sdl12_decoded) sdl12_decoded = {bytes: copy, buffer: buffer};
  }, function () {});
};

// What the page shows of the sound: the audio context (null where the
// browser has no Web Audio), once the program has opened its audio, and
// whether the music plays.
Module['sdl_sound'] = function () {
  return SDL.sdl12_audio_opened ? {context: SDL.audioContext || null,
                                   playing: !!(SDL.music.audio && !SDL.music.audio.paused)}
                                : null;
};

// Its SDL_Init listens for the page's unload, to queue SDL_QUIT for a program
// that can no longer run: a page with an unload handler is one the browser
// keeps out of its back and forward cache, and the handler is deprecated.
// The program is left without it.
var sdl12_add_window_listener = window.addEventListener;
window.addEventListener = function (type, listener) {
  if (type === 'unload' && listener === SDL.receiveEvent) return;
  return sdl12_add_window_listener.apply(this, arguments);
};

// Under ASYNCIFY, a main that has given the browser its turn returns to no
// one: the runtime would never learn its status. Once main has begun and
// yielded, its return is taken as exit(status), as everywhere else. The
// runtime's exit (exit in older Emscripten, exitJS in newer) throws
// ExitStatus to unwind its caller; here there is none, and the status has
// reached the page.
var sdl12_exit = typeof exitJS === 'function' ? exitJS : exit;
Module['postRun'] = [].concat(Module['postRun'] || [], function () {
  if (!Asyncify.currData) return;
  Asyncify.whenDone().then(function (status) {
    try {
      sdl12_exit(status);
    } catch (thrown) {
      if (!(thrown instanceof ExitStatus)) throw thrown;
    }
  });
});
