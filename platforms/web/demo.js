// Runs one demo in its page: the program's canvas takes the keyboard (and
// takes it back on a click or tap), and what it writes on standard output and
// standard error is shown beside it, line by line (standard error marked as
// such), and written to the browser's console as well (console.log,
// console.error). The page shows how far its files have loaded, the sound's
// state once the program opens its audio, and in its status line when the
// program has ended, with what status, or what stopped it. On a touch screen
// the page's own controls press the program's keys (and the page's head has
// marked the page, for the hint of a tap). The program gets every key but one: F2 (Shift+F2) takes the keyboard
// from the canvas or the text field on to the page's next (previous) control,
// as Tab does elsewhere.
'use strict';

// At most this many lines stay on the page; the console keeps them all.
var shown_lines_max = 500;

// A typed character's key, as a keyboard's key event has it: its key code
// and where it is. Letters and digits by their own code; the rest here.
var typed_keys = {
  ' ': [32, 'Space'], '-': [189, 'Minus'], '=': [187, 'Equal'], '[': [219, 'BracketLeft'],
  ']': [221, 'BracketRight'], '\\': [220, 'Backslash'], ';': [186, 'Semicolon'], '\'': [222, 'Quote'],
  ',': [188, 'Comma'], '.': [190, 'Period'], '/': [191, 'Slash'], '`': [192, 'Backquote'],
  '\n': [13, 'Enter'],
};

function key_of_character(character) {
  var upper = character.toUpperCase();
  if (/^[A-Z]$/.test(upper)) return {key: character, code: 'Key' + upper, keyCode: upper.charCodeAt(0)};
  if (/^[0-9]$/.test(character)) return {key: character, code: 'Digit' + character, keyCode: character.charCodeAt(0)};
  var known = typed_keys[character];
  return known && {key: character === '\n' ? 'Enter' : character, code: known[1], keyCode: known[0]};
}

// Presses and releases `key` on `target`, as the keyboard's events do.
function press_key(target, key) {
  ['keydown', 'keyup'].forEach(function (type) {
    var event = new KeyboardEvent(type, {key: key.key, code: key.code, bubbles: true, cancelable: true});
    // The legacy key codes, which the program's SDL reads.
    Object.defineProperty(event, 'keyCode', {value: key.keyCode});
    Object.defineProperty(event, 'which', {value: key.keyCode});
    target.dispatchEvent(event);
  });
}

// The page's controls that the keyboard can reach, in the order Tab takes.
function page_controls() {
  return Array.prototype.filter.call(document.querySelectorAll('a[href], button, input, [tabindex]'), function (control) {
    return !control.disabled && control.getClientRects().length > 0;
  });
}

// The key that leaves the program, neither program's own: the keyboard moves
// on from `control` to the next control, or with Shift the previous one
// (from the last or the first, round to the other end).
function leave_on_f2(control) {
  control.addEventListener('keydown', function (event) {
    if (event.key !== 'F2' || event.ctrlKey || event.altKey || event.metaKey) return;
    event.preventDefault();
    event.stopImmediatePropagation();
    var controls = page_controls();
    var at = controls.indexOf(control);
    var next = controls[(at + (event.shiftKey ? controls.length - 1 : 1)) % controls.length];
    if (next) next.focus();
  }, true);
  control.addEventListener('keyup', function (event) {
    if (event.key === 'F2') event.stopImmediatePropagation();
  }, true);
}

function start_demo(program, files) {
  var canvas = document.getElementById('canvas');
  var output = document.getElementById('output');
  var status = document.getElementById('status');
  var loading = document.getElementById('loading');
  var pending = document.createDocumentFragment();
  var flush_asked = false;
  var stopped = false;

  // The program's files, in its working directory, and the program itself,
  // fetched at once, their progress shown as they come; a file the server
  // does not have is missing there too, as a missing file would be. Asked
  // for before the page sets up the rest, which the answers do not wait on.
  var sizes = {};
  function show_progress() {
    var got = 0, total = 0, known = true;
    Object.keys(sizes).forEach(function (name) {
      got += sizes[name].got;
      total += sizes[name].total;
      known = known && sizes[name].total > 0;
    });
    loading.hidden = false;
    if (known && got <= total) {
      loading.max = total;
      loading.value = got;
    } else {
      loading.removeAttribute('value');
    }
    status.textContent = 'Loading ' + program + ': ' + Math.round(got / 1024) + ' KiB' +
      (known ? ' of ' + Math.round(total / 1024) + ' KiB' : '') + '...';
  }
  function fetch_file(name) {
    return new Promise(function (resolve) {
      var request = new XMLHttpRequest();
      request.open('GET', name);
      request.responseType = 'arraybuffer';
      request.onprogress = function (event) {
        sizes[name] = {got: event.loaded, total: event.lengthComputable ? event.total : 0};
        show_progress();
      };
      request.onload = function () { resolve(request.status === 200 ? request.response : null); };
      request.onerror = function () { resolve(null); };
      request.send();
    });
  }
  Promise.all([fetch_file(program + '.js'), fetch_file(program + '.wasm')].concat(files.map(fetch_file)))
    .then(function (loaded) {
      if (!loaded[0] || !loaded[1]) {
        loading.hidden = true;
        set_status('cannot load ' + program + (loaded[0] ? '.wasm' : '.js'), true);
        return;
      }
      Module.wasmBinary = loaded[1];
      files = files.map(function (name, i) {
        return {name: name, data: loaded[i + 2] && new Uint8Array(loaded[i + 2])};
      });
      var script = document.createElement('script');
      script.src = URL.createObjectURL(new Blob([loaded[0]], {type: 'text/javascript'}));
      document.body.appendChild(script);
    });

  // Lines reach the page once a frame, in order: one layout a frame however
  // many lines the program writes in it.
  function flush() {
    flush_asked = false;
    output.appendChild(pending);
    while (output.childNodes.length > shown_lines_max) output.removeChild(output.firstChild);
    output.scrollTop = output.scrollHeight;
  }
  function show(text, stream) {
    var line = document.createElement('div');
    line.className = stream;
    line.textContent = text;
    pending.appendChild(line);
    if (!flush_asked) {
      flush_asked = true;
      requestAnimationFrame(flush);
    }
  }
  function set_status(text, failed) {
    flush();
    status.textContent = text;
    status.className = failed ? 'failed' : '';
  }
  // What ends the program other than its own exit: the first reason stays.
  function stop(reason) {
    if (stopped) return;
    stopped = true;
    set_status(program + ' has stopped: ' + reason, true);
  }

  window.Module = {
    canvas: canvas,
    keyboardListeningElement: canvas,
    // Its files are beside the page (the program runs from a fetched copy).
    locateFile: function (name) { return name; },
    setWindowTitle: function (title) {
      document.getElementById('caption').textContent = title;
    },
    print: function (text) {
      console.log(text);
      show(text, 'stdout');
    },
    printErr: function (text) {
      console.error(text);
      show(text, 'stderr');
    },
    preRun: [function () {
      files.forEach(function (file) {
        if (file.data) Module.FS.writeFile(file.name, file.data);
      });
    }],
    onRuntimeInitialized: function () {
      loading.hidden = true;
      set_status(program + ' is running.');
      watch_sound();
    },
    onExit: function (code) {
      stopped = true;
      set_status(program + ' has ended with status ' + code + '.', code !== 0);
    },
    onAbort: function (what) {
      stop(what);
    },
  };

  // The browser gives the keyboard to what a click lands on, but the
  // program's SDL cancels the canvas's mouse-down, so the canvas takes it
  // itself.
  canvas.addEventListener('pointerdown', function () { canvas.focus(); });
  canvas.addEventListener('contextmenu', function (event) { event.preventDefault(); });
  canvas.addEventListener('webglcontextlost', function () {
    stop('the browser has taken back its WebGL context, and the picture with it; reload the page to start again.');
  });
  window.addEventListener('error', function (event) {
    console.error(event.error || event.message);
    stop('an unexpected error: ' + (event.error || event.message));
    event.preventDefault();
  });
  window.addEventListener('unhandledrejection', function (event) {
    console.error(event.reason);
    stop('an unexpected error: ' + event.reason);
    event.preventDefault();
  });
  canvas.focus();
  leave_on_f2(canvas);
  Array.prototype.forEach.call(document.querySelectorAll('input[data-keys]'), leave_on_f2);

  // The canvas fills the screen, at its own proportions, with the window's
  // frame around it.
  var screen = document.getElementById('screen');
  var fullscreen = document.getElementById('fullscreen');
  fullscreen.hidden = !screen.requestFullscreen;
  fullscreen.addEventListener('click', function () {
    screen.requestFullscreen().then(function () { canvas.focus(); }, function (error) {
      console.error(error);
    });
  });
  function fit_screen() {
    var scale = Math.min(window.innerWidth / canvas.width, window.innerHeight / canvas.height);
    var full = document.fullscreenElement === screen;
    canvas.style.width = full ? Math.floor(canvas.width * scale) + 'px' : '';
    canvas.style.height = full ? Math.floor(canvas.height * scale) + 'px' : '';
  }
  document.addEventListener('fullscreenchange', fit_screen);
  window.addEventListener('resize', fit_screen);

  // On a touch screen: a button presses its key; what is typed in the text
  // field is typed to the program, key by key, and the field is emptied. A
  // keyboard's own key in the field goes to the program as it is.
  Array.prototype.forEach.call(document.querySelectorAll('button[data-key]'), function (button) {
    button.addEventListener('pointerdown', function (event) { event.preventDefault(); });
    button.addEventListener('click', function () {
      press_key(canvas, key_of_character(button.dataset.key));
    });
  });
  Array.prototype.forEach.call(document.querySelectorAll('input[data-keys]'), function (field) {
    ['keydown', 'keyup'].forEach(function (type) {
      field.addEventListener(type, function (event) {
        if (event.isComposing || event.keyCode === 229) return; // the system keyboard's: see input
        event.preventDefault();
        var copy = new KeyboardEvent(type, {key: event.key, code: event.code, location: event.location,
                                            repeat: event.repeat, bubbles: true, cancelable: true});
        Object.defineProperty(copy, 'keyCode', {value: event.keyCode});
        Object.defineProperty(copy, 'which', {value: event.keyCode});
        canvas.dispatchEvent(copy);
      });
    });
    field.addEventListener('input', function (event) {
      var typed = event.inputType === 'insertLineBreak' ? '\n' : event.data || '';
      if (event.inputType === 'deleteContentBackward') press_key(canvas, {key: 'Backspace', code: 'Backspace', keyCode: 8});
      Array.from(typed).forEach(function (character) {
        var key = key_of_character(character);
        if (key) press_key(canvas, key);
      });
      field.value = '';
    });
  });

  // The sound's state, beside the canvas once the program has opened its
  // audio. The browser lets a page's audio start only after a key press or
  // a tap; each one resumes it until it runs. A resume that has not come
  // within a second of one means no sound device. A browser without Web
  // Audio gives the program none: it runs silent.
  var sound_line = document.getElementById('sound');
  var asked_at = null;
  function sound_state(sound) {
    var context = sound.context;
    if (!context) return 'no web audio';
    if (context.state === 'running') return sound.playing ? 'playing' : 'silent';
    if (context.state === 'closed') return 'off';
    if (asked_at === null) return 'blocked';
    return performance.now() - asked_at > 1000 ? 'no device' : 'starting';
  }
  var sound_texts = {
    playing: 'Sound: playing.',
    silent: 'Sound: silent.',
    off: 'Sound: off.',
    blocked: 'Sound: blocked by the browser until you press a key or tap the page.',
    starting: 'Sound: starting...',
    'no device': 'Sound: none. The browser has no sound device to play to.',
    'no web audio': 'Sound: none. This browser gives the page no Web Audio, so ' + program + ' runs silent.',
  };
  function watch_sound() {
    var shown = null;
    var resume = function () {
      var context = Module.sdl_sound().context;
      if (!context || context.state === 'running') return;
      if (asked_at === null) asked_at = performance.now();
      context.resume().catch(function () {});
    };
    (function update() {
      var sound = Module.sdl_sound && Module.sdl_sound();
      var state = sound && sound_state(sound);
      if (state && shown === null) {
        ['keydown', 'pointerup', 'touchend'].forEach(function (type) {
          window.addEventListener(type, resume, true);
        });
        files.forEach(function (file) {
          if (file.data) Module.sdl_decode_ahead(file.data);
        });
      }
      if (state && state !== shown) {
        shown = state;
        sound_line.hidden = false;
        sound_line.textContent = sound_texts[state];
        sound_line.className = state.replace(/ /g, '-');
      }
      requestAnimationFrame(update);
    })();
  }
}
