// The page's worker: runs velmora's programs, one at a time, each in a fresh
// instance of the WebAssembly module (velmora-web.js and .wasm), as a shell
// runs a process. The page builds this worker from the text of
// velmora-web.js followed by this file, and hands it the module compiled
// once, so that a new worker (after Cancel) fetches nothing.
//
// Messages from the page:
//   {type: 'init', module, warmUp}              the compiled WebAssembly.Module;
//       warmUp: true for the page's first worker (see warmUp)
//   {type: 'run', id, args, files, settings}    one run: args[0] names the
//       program (velmora, velmora-check, picture; see EntryWasm.cpp), files
//       are {name: Uint8Array} put into the working folder /pictures (in the module's own memory) first,
//       settings the bytes of velmora.ini (or null)
// Messages to the page:
//   {type: 'ready'}
//   {type: 'line', id, line}      a line of standard output that does not
//                                 start with blanks, as soon as it is written
//                                 (velmora-check's verdict comes before the
//                                 cells that go either way are sorted out)
//   {type: 'done', id, status, stdout, stderr, files, milliseconds, startMilliseconds}
//       files: {name: Uint8Array}, every file of /pictures and /view that the
//       run made; milliseconds, the program's run; startMilliseconds, the
//       instance's start before it
//   {type: 'failed', id, message}  the module itself failed (not a program's
//                                  failure, which is a status)

/* global VelmoraWeb */
'use strict';

let compiledModule = null;

// Standard output or error, byte by byte as the module writes it.
class ByteSink {
  constructor(onLine) {
    this.bytes = new Uint8Array(1 << 16);
    this.length = 0;
    this.lineStart = 0;
    this.onLine = onLine;
    this.put = (byte) => this.append(byte);
  }

  append(byte) {
    if (byte === null || byte === undefined) return;
    if (this.length === this.bytes.length) {
      const larger = new Uint8Array(this.bytes.length * 2);
      larger.set(this.bytes);
      this.bytes = larger;
    }
    this.bytes[this.length++] = byte;
    if (byte === 10) {
      if (this.onLine && this.bytes[this.lineStart] !== 32) {
        this.onLine(new TextDecoder().decode(this.bytes.subarray(this.lineStart, this.length - 1)));
      }
      this.lineStart = this.length;
    }
  }

  text() {
    return new TextDecoder().decode(this.bytes.subarray(0, this.length));
  }
}

// emscripten's memory file system grows a file beyond 1 MiB by an eighth at
// a time, copying it each time: a page of a large picture (188 MB for
// 2000 x 2000) is then copied some forty times over as it is written.
// Doubling instead copies it about twice, for at most twice its size held
// while it is written. (MEMFS.expandFileStorage of emscripten 3.1.6; left
// alone where it is not there.)
function growFilesByDoubling(FS) {
  const memfs = FS.filesystems && FS.filesystems.MEMFS;
  if (!memfs || typeof memfs.expandFileStorage !== 'function') return;
  const expand = memfs.expandFileStorage;
  memfs.expandFileStorage = (node, capacity) => {
    const held = node.contents ? node.contents.length : 0;
    if (capacity <= held) return expand.call(memfs, node, capacity);
    try {
      return expand.call(memfs, node, Math.max(capacity, Math.min(held * 2, 0xffffffff)));
    } catch (error) {
      // No room for twice the file: as much as was asked for.
      if (!(error instanceof RangeError)) throw error;
      return expand.call(memfs, node, capacity);
    }
  };
}

// The plain files of `folder` but those named in `skip`.
function filesOf(FS, folder, skip) {
  const files = {};
  for (const name of FS.readdir(folder)) {
    const path = `${folder}/${name}`;
    if (name in skip || !FS.isFile(FS.stat(path).mode)) continue;
    files[name] = FS.readFile(path);
  }
  return files;
}

// One program's run in a fresh instance: `files` put into /pictures first.
// Returns {status, stdout, stderr, files, milliseconds, startMilliseconds},
// or throws when the module itself fails.
async function execute({ args, files, settings }, onLine) {
  const stdout = new ByteSink(onLine);
  const stderr = new ByteSink(null);
  const begun = performance.now();
  const instance = await VelmoraWeb({
    noInitialRun: true,
    // A program's exit ends only its run; callMain returns the status.
    quit: (status, toThrow) => {
      throw toThrow;
    },
    instantiateWasm: (imports, receiveInstance) => {
      WebAssembly.instantiate(compiledModule, imports).then((made) => receiveInstance(made, compiledModule));
      return {};
    },
    preRun: [(module) => module.FS.init(null, stdout.put, stderr.put)],
  });
  const FS = instance.FS;
  growFilesByDoubling(FS);
  FS.mkdir('/pictures');
  FS.mkdir('/view');
  FS.mkdir('/velmora');
  FS.chdir('/pictures');
  for (const [name, bytes] of Object.entries(files)) FS.writeFile(`/pictures/${name}`, bytes);
  if (settings) FS.writeFile('/velmora/velmora.ini', settings);

  const started = performance.now();
  const startMilliseconds = started - begun;
  // A trap (the module's memory exhausted, say) throws: the run is over,
  // and so is this instance.
  const status = instance.callMain(args);
  const milliseconds = performance.now() - started;
  const made = { ...filesOf(FS, '/pictures', files), ...filesOf(FS, '/view', {}) };
  return { status, stdout: stdout.text(), stderr: stderr.text(), files: made, milliseconds, startMilliseconds };
}

async function run({ id, args, files, settings }) {
  let result;
  try {
    result = await execute({ args, files, settings }, (line) => self.postMessage({ type: 'line', id, line }));
  } catch (error) {
    self.postMessage({ type: 'failed', id, message: String(error && error.message ? error.message : error) });
    return;
  }
  const transfer = Object.values(result.files).map((bytes) => bytes.buffer);
  self.postMessage({ type: 'done', id, ...result }, transfer);
}

// A small line drawing as a 24-bit BMP file: a ring, a cross and a few
// strokes, a puzzle that is not unique, so that its check and repair go
// through line logic, probing, the search and the repair.
function warmUpPicture() {
  const side = 40;
  const rowBytes = side * 3;
  const bytes = new Uint8Array(54 + rowBytes * side).fill(255);
  const view = new DataView(bytes.buffer);
  bytes.set([0x42, 0x4d]);
  view.setUint32(2, bytes.length, true);
  view.setUint32(10, 54, true);
  view.setUint32(14, 40, true);
  view.setInt32(18, side, true);
  view.setInt32(22, side, true);
  view.setUint16(26, 1, true);
  view.setUint16(28, 24, true);
  const ink = (x, y) => bytes.fill(0, 54 + y * rowBytes + x * 3, 54 + y * rowBytes + x * 3 + 3);
  for (let y = 0; y < side; ++y) {
    for (let x = 0; x < side; ++x) {
      const ring = Math.abs(Math.hypot(x - 20, y - 20) - 12) < 1;
      const strokes = x === y || x + y === 30 || (y === 6 && x > 4 && x < 30) || (x === 33 && y > 10);
      if (ring || strokes) ink(x, y);
    }
  }
  return bytes;
}

// WebAssembly starts on code compiled quickly and replaces the busy
// functions with optimised code as they run. A short check and repair of
// a small drawing, before the first picture, has that done for the
// solver's and the repair's code, which the compiled module keeps for
// every later instance (and for a worker started after Cancel): without
// it a first check runs two to three times as long as the later ones.
async function warmUp() {
  const files = { 'warm-up.bmp': warmUpPicture() };
  try {
    await execute({ args: ['velmora-check', '--repair', '--time-limit', '2', 'warm-up.bmp'], files }, null);
    await execute({ args: ['velmora-check', '--repair', '--line', '--time-limit', '2', 'warm-up.bmp'], files }, null);
    await execute({ args: ['velmora', 'warm-up.bmp'], files }, null);
  } catch (error) {
    // Only a warm-up: a real run will say what is wrong.
  }
}

// Runs, the warm-up first, one after another.
let queue = Promise.resolve();

self.onmessage = (event) => {
  const message = event.data;
  if (message.type === 'init') {
    compiledModule = message.module;
    self.postMessage({ type: 'ready' });
    if (message.warmUp) queue = queue.then(warmUp);
  } else if (message.type === 'run') {
    queue = queue.then(() =>
      run(message).catch((error) => self.postMessage({ type: 'failed', id: message.id, message: String(error) })),
    );
  }
};
