// kavrin's scene as its projection puts it, and a picture checked against
// it: the arithmetic of tests/support/kavrin_scene.cpp, which the native
// tests use, in JavaScript, number for number.
'use strict';

function project(x, y, z) {
  const f = 1 / Math.tan(45 / 2 * Math.PI / 180);
  const aspect = 640 / 480;
  const ndc_x = f / aspect * x / -z;
  const ndc_y = f * y / -z;
  return { x: (ndc_x + 1) * 640 / 2, y: (ndc_y + 1) * 480 / 2 };
}

// The triangle drawn 1.5 units left and the square 1.5 units right, 6 deep;
// window coordinates with y up, as OpenGL counts.
const scene = [
  [project(-1.5, 1, -6), project(-0.5, -1, -6), project(-2.5, -1, -6)],
  [project(0.5, 1, -6), project(2.5, 1, -6), project(2.5, -1, -6), project(0.5, -1, -6)],
];

function inside(polygon, q) {
  // Convex and clockwise: inside is to the right of every edge.
  for (let i = 0; i < polygon.length; ++i) {
    const a = polygon[i], b = polygon[(i + 1) % polygon.length];
    if ((b.x - a.x) * (q.y - a.y) - (b.y - a.y) * (q.x - a.x) > 0) return false;
  }
  return true;
}

function distance_to_edge(polygon, q) {
  let best = 1e9;
  for (let i = 0; i < polygon.length; ++i) {
    const a = polygon[i], b = polygon[(i + 1) % polygon.length];
    const dx = b.x - a.x, dy = b.y - a.y;
    const t = Math.min(1, Math.max(0, ((q.x - a.x) * dx + (q.y - a.y) * dy) / (dx * dx + dy * dy)));
    best = Math.min(best, Math.hypot(q.x - (a.x + t * dx), q.y - (a.y + t * dy)));
  }
  return best;
}

// The pixel in column x, row `row` (top = 0) of a 640x480 picture: lit or not,
// and whether its centre lies within a pixel of an edge, where rasterization
// may go either way.
function model_at(x, row) {
  const centre = { x: x + 0.5, y: 480 - row - 0.5 };
  return {
    lit: scene.some((polygon) => inside(polygon, centre)),
    near_edge: scene.some((polygon) => distance_to_edge(polygon, centre) <= 1),
  };
}

// A picture ({width, height, data: RGBA bytes}) against the model: its lit
// pixels counted, and the first few faults.
function check_against_model(picture, max_faults = 20) {
  const check = { lit: 0, faults: [] };
  const fault = (x, row, what) => {
    if (check.faults.length < max_faults) check.faults.push(`pixel (${x},${row}) ${what}`);
  };
  if (picture.width !== 640 || picture.height !== 480) {
    fault(0, 0, `cannot be checked: the picture is ${picture.width}x${picture.height}, not 640x480`);
    return check;
  }
  for (let row = 0; row < 480; ++row) {
    for (let x = 0; x < 640; ++x) {
      const at = (row * 640 + x) * 4;
      const rgb = (picture.data[at] << 16) | (picture.data[at + 1] << 8) | picture.data[at + 2];
      if (rgb !== 0x000000 && rgb !== 0xffffff) {
        fault(x, row, `is ${rgb.toString(16)}, neither black nor white`);
        continue;
      }
      const lit = rgb === 0xffffff;
      check.lit += lit;
      const model = model_at(x, row);
      if (lit !== model.lit && !model.near_edge) fault(x, row, `is ${lit ? 'white' : 'black'} but the model says otherwise`);
    }
  }
  return check;
}

module.exports = { check_against_model, model_at };
