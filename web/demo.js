// Runs one demo in its page: the program's canvas takes the keyboard, and
// what it writes on standard output and standard error is shown beside it,
// line by line (standard error marked as such), and written to the browser's
// console as well (console.log, console.error). The page's status line says
// when the program has ended, and with what status.
'use strict';

// At most this many lines stay on the page; the console keeps them all.
var shown_lines_max = 500;

function start_demo(program, files) {
  var canvas = document.getElementById('canvas');
  var output = document.getElementById('output');
  var status = document.getElementById('status');
  var pending = document.createDocumentFragment();
  var flush_asked = false;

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

  window.Module = {
    canvas: canvas,
    keyboardListeningElement: canvas,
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
      set_status(program + ' is running.');
    },
    onExit: function (code) {
      set_status(program + ' has ended with status ' + code + '.', code !== 0);
    },
    onAbort: function (what) {
      set_status(program + ' has stopped: ' + what, true);
    },
  };

  canvas.addEventListener('contextmenu', function (event) { event.preventDefault(); });
  canvas.focus();

  // The program's files, in its working directory; one the server does not
  // have is missing there too, as a missing file would be.
  Promise.all(files.map(function (name) {
    return fetch(name).then(function (response) {
      return response.ok ? response.arrayBuffer() : null;
    }).catch(function () { return null; }).then(function (data) {
      return {name: name, data: data && new Uint8Array(data)};
    });
  })).then(function (loaded) {
    files = loaded;
    var script = document.createElement('script');
    script.src = program + '.js';
    script.onerror = function () { set_status('cannot load ' + program + '.js', true); };
    document.body.appendChild(script);
  });
}
