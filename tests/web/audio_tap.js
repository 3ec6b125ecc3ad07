// A tap on what reaches a page's audio output: installed before the page's
// scripts, it puts a recorder (an AudioWorklet, on the audio thread) between
// every Web Audio node and its context's destination. For each stretch of
// 2048 frames it keeps the context time of its first frame, its loudest
// sample, its pitch (from zero crossings) and where in it the sound begins
// and ends (first_loud, after_loud, in seconds), in window.audio_tap.blocks; for
// each key press, the context's time and the press's, in .presses; and for
// each sound stopped, the context's time, in .stops.
// With `output_times`, a press also keeps the context's output time stamp
// (what the sound device plays at that moment), which only a browser whose
// getOutputTimestamp is safe to call while its sound plays is asked for (the
// browsers' table in support.js).
'use strict';

function install_audio_tap(output_times = false) {
  const tap = { blocks: [], presses: [], context: null, ready: false };
  window.audio_tap = tap;
  const recorder = `
    class tap_recorder extends AudioWorkletProcessor {
      constructor() { super(); this.reset(); }
      reset() { this.frames = 0; this.peak = 0; this.crossings = 0; this.last = 0; this.power = 0; this.first = -1; this.after = 0; }
      process(inputs) {
        if (this.frames === 0) this.start = currentTime;
        const left = inputs[0] && inputs[0][0];
        for (let i = 0; left && i < left.length; ++i) {
          this.peak = Math.max(this.peak, Math.abs(left[i]));
          this.power += left[i] * left[i];
          if (Math.abs(left[i]) > 0.05) {
            if (this.first < 0) this.first = this.frames + i;
            this.after = this.frames + i + 1;
          }
          if ((this.last < 0) !== (left[i] < 0)) this.crossings += 1;
          this.last = left[i];
        }
        this.frames += 128;
        if (this.frames >= 2048) {
          const seconds = this.frames / sampleRate;
          const rms = Math.sqrt(this.power / this.frames);
          this.port.postMessage({ time: this.start, peak: this.peak, rms, hz: this.crossings / 2 / seconds, seconds,
                                  first_loud: this.first / sampleRate, after_loud: this.after / sampleRate });
          this.reset();
        }
        return true;
      }
    }
    registerProcessor('tap_recorder', tap_recorder);`;
  const module_url = URL.createObjectURL(new Blob([recorder], { type: 'text/javascript' }));
  const connect = AudioNode.prototype.connect;
  const inputs = new WeakMap();

  const Context = window.AudioContext;
  window.AudioContext = class extends Context {
    constructor(...options) {
      super(...options);
      const input = this.createGain();
      connect.call(input, this.destination);
      inputs.set(this, input);
      tap.context = this;
      this.audioWorklet.addModule(module_url).then(() => {
        const node = new AudioWorkletNode(this, 'tap_recorder');
        node.port.onmessage = (message) => tap.blocks.push(message.data);
        connect.call(input, node);
        connect.call(node, this.destination);
        tap.ready = true;
      });
    }
  };
  AudioNode.prototype.connect = function (destination, ...rest) {
    if (destination instanceof AudioDestinationNode && inputs.has(destination.context))
      return connect.call(this, inputs.get(destination.context), ...rest);
    return connect.call(this, destination, ...rest);
  };

  // When a piece is stopped, by the context's clock.
  const stop = AudioScheduledSourceNode.prototype.stop;
  tap.stops = [];
  AudioScheduledSourceNode.prototype.stop = function (...when) {
    tap.stops.push({ time: this.context.currentTime, at: performance.now() });
    return stop.apply(this, when);
  };

  window.addEventListener('keydown', (event) => {
    if (event.repeat || !tap.context) return;
    const press = { code: event.code, time: tap.context.currentTime, at: event.timeStamp, now: performance.now() };
    if (output_times) {
      const output = tap.context.getOutputTimestamp();
      press.output_context_time = output.contextTime;
      press.output_at = output.performanceTime;
    }
    tap.presses.push(press);
  }, true);
}

// The tune's notes, as the native tests' fixtures have them.
const tune_notes = [330, 440, 587, 784];

// What the blocks say: the plays, each a run of sound between silences,
// with its start and end (context seconds) and the notes heard in it in
// order. Only a block of one steady tone names a note (its RMS that of a
// sine of its peak): one across a note's edge, or the piece's end, names none.
function plays_in(blocks, notes = tune_notes) {
  const plays = [];
  let play = null;
  for (const block of blocks) {
    if (block.peak < 0.05) {
      play = null;
      continue;
    }
    if (!play) plays.push(play = { start: block.time, end: block.time, notes: [] });
    play.end = block.time + block.seconds;
    const steady = block.rms > 0.9 * block.peak / Math.SQRT2;
    const note = steady ? notes.findIndex((hz) => Math.abs(block.hz - hz) / hz < 0.1) : -1;
    if (note >= 0 && play.notes.at(-1) !== note) play.notes.push(note);
  }
  return plays;
}

function describe(blocks) {
  return JSON.stringify(plays_in(blocks).map((play) =>
    ({ from: +play.start.toFixed(3), to: +play.end.toFixed(3), notes: play.notes })));
}

module.exports = { install_audio_tap, tune_notes, plays_in, describe };
