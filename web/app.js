// The page: takes a picture, has the worker run velmora and velmora-check
// on it, and shows what they give. Everything the worker needs is fetched
// here once, at load; after that the page makes no request of any kind.
'use strict';

// A page larger than this is offered as a download only: shown in a frame,
// its table of millions of cells would hold the browser up for minutes.
const LargestPageShown = 4 << 20;
// Lines of velmora-check's output shown on the page (all are in its file).
const OutputLinesShown = 400;
// The longest side of the picture as drawn, in CSS pixels.
const PictureSide = 320;

const $ = (id) => document.getElementById(id);

function setState(state) {
  document.body.dataset.state = state;
}

// --- The worker -------------------------------------------------------------------

class Cancelled extends Error {}

const runLog = [];
window.velmoraRuns = runLog;

// Runs the programs in a worker, one run at a time. Cancel ends the worker
// outright, whatever it is doing, and starts a new one from the same
// script and compiled module: nothing is fetched again.
class Runner {
  constructor(workerUrl, module) {
    this.workerUrl = workerUrl;
    this.module = module;
    this.nextId = 0;
    this.pending = null;
    // The first worker warms the module's code up; later ones (after
    // Cancel) share what it did.
    this.warmUp = true;
    this.start();
  }

  start() {
    this.ready = new Promise((resolve, reject) => {
      this.worker = new Worker(this.workerUrl);
      this.worker.onerror = (event) => reject(new Error(event.message || 'the worker failed'));
      this.worker.onmessage = (event) => {
        const message = event.data;
        if (message.type === 'ready') {
          resolve();
          return;
        }
        const pending = this.pending;
        if (!pending || message.id !== pending.id) return;
        if (message.type === 'line') {
          pending.onLine(message.line);
        } else if (message.type === 'done') {
          this.pending = null;
          // Each run's program, status and time, for the curious (and the
          // measurements of scripts/bench-web.sh).
          runLog.push({
            args: pending.args,
            status: message.status,
            milliseconds: message.milliseconds,
            startMilliseconds: message.startMilliseconds,
          });
          pending.resolve(message);
        } else if (message.type === 'failed') {
          this.pending = null;
          // The instance is broken; a new worker is clean.
          this.worker.terminate();
          this.start();
          pending.reject(new Error(message.message));
        }
      };
      this.worker.postMessage({ type: 'init', module: this.module, warmUp: this.warmUp });
      this.warmUp = false;
    });
  }

  // One run: `args` as on a command line (the program first), `files` the
  // working folder's files. Resolves with {status, stdout, stderr, files,
  // milliseconds}.
  async run(args, files, { settings = null, onLine = () => {} } = {}) {
    await this.ready;
    return new Promise((resolve, reject) => {
      const id = ++this.nextId;
      this.pending = { id, args, resolve, reject, onLine };
      this.worker.postMessage({ type: 'run', id, args, files, settings });
    });
  }

  cancel() {
    this.worker.terminate();
    const pending = this.pending;
    this.pending = null;
    this.start();
    if (pending) pending.reject(new Cancelled('cancelled'));
  }
}

// --- What the programs print, in both languages -------------------------------------

// velmora-check's verdict ("unique, solved by line logic alone", ...) in
// Japanese; the English is the program's own.
function verdictInJapanese(verdict) {
  let m;
  if (verdict === 'unique, solved by line logic alone') return '答えは一つです。行と列の論理だけで解けます。';
  if ((m = /^unique, needs guessing (\d+) levels? deep \((\d+) search nodes?, (\d+) probes?\)$/.exec(verdict))) {
    return `答えは一つですが、解くには ${m[1]} 段の仮定が要ります（探索 ${m[2]} 回、試し ${m[3]} 回）。`;
  }
  if ((m = /^NOT unique; two solutions first differ at row (\d+), column (\d+)$/.exec(verdict))) {
    return `答えが一つに決まりません。二つの解が ${m[1]} 行 ${m[2]} 列で最初に分かれます。`;
  }
  if (verdict.startsWith('no solution')) return '解がありません（ヒントどうしが矛盾しています）。';
  if ((m = /^undecided within the time limit of (.*) s$/.exec(verdict))) {
    return `制限時間 ${m[1]} 秒のうちに決まりませんでした。`;
  }
  return verdict;
}

function eitherInJapanese(line) {
  let m;
  if ((m = /^ {2}(\d+) cells? can go either way$/.exec(line))) return `${m[1]} マスが塗っても空けても解になります（図の印）。`;
  if ((m = /^ {2}at least (\d+) cells? can go either way \((\d+) more cells? not settled/.exec(line))) {
    return `少なくとも ${m[1]} マスが塗っても空けても解になります（ほかに ${m[2]} マスは時間内に調べきれませんでした）。`;
  }
  return '';
}

// `changes`: the change lines that follow the result line, as printed.
function repairInJapanese(report, changes) {
  let m;
  if (report === 'already fair, nothing changed') return 'すでに答えは一つです。何も変えていません。';
  if ((m = /^changed (\d+) cells?( \(the time limit[^)]*\))?(; now .*)?$/.exec(report))) {
    const listed = changes.map((change) => {
      const c = /^ {2}row (\d+), column (\d+): to (filled|empty)$/.exec(change);
      return c ? `${c[1]} 行 ${c[2]} 列を${c[3] === 'filled' ? '塗る' : '空ける'}` : change;
    });
    return `${m[1]} マスを変えました：${listed.join('、')}。${m[2] ? '（時間切れのため、もっと少ない変更は試しきれていません）' : ''}`;
  }
  if ((m = /^no fair picture found within the time limit of (.*) s; nothing written$/.exec(report))) {
    return `制限時間 ${m[1]} 秒のうちに直せませんでした。`;
  }
  if ((m = /^no fair picture found with at most (\d+) changed cells?; nothing written$/.exec(report))) {
    return `${m[1]} マス以内の変更では直せませんでした。`;
  }
  if (report.startsWith('no fair picture found')) return '直せませんでした。';
  return report;
}

// The change lines that follow the line at `index`: two blanks, then "row".
function changeLines(lines, index) {
  const changes = [];
  for (let i = index + 1; i < lines.length && lines[i].startsWith('  row '); ++i) changes.push(lines[i]);
  return changes;
}

// The part of a program's line after "NAME: ".
function afterName(line, name) {
  return line.startsWith(`${name}: `) ? line.slice(name.length + 2) : null;
}

// The grid of velmora-check's output that follows the key line starting
// with `key`: a row a line, two blanks and then a character a cell. One mark
// a cell, `marks` mapping a character to its mark; null without the grid.
function gridMarks(lines, key, width, height, marks) {
  const start = lines.findIndex((line) => line.startsWith(key));
  if (start < 0 || start + height >= lines.length) return null;
  const cells = new Uint8Array(width * height);
  for (let y = 0; y < height; ++y) {
    const line = lines[start + 1 + y];
    if (line.length !== width + 2) return null;
    for (let x = 0; x < width; ++x) cells[y * width + x] = marks[line[x + 2]] || Mark.None;
  }
  return cells;
}

const EitherKey = '  (# filled, . empty, ? either way';
const ChangedKey = '  (# filled, . empty, * changed to filled';

// --- The picture ---------------------------------------------------------------------

const Mark = { None: 0, Either: 1, Open: 2, NowFilled: 3, NowEmpty: 4 };
const MarkColour = {
  [Mark.Either]: [255, 40, 120],
  [Mark.Open]: [255, 170, 0],
  [Mark.NowFilled]: [0, 110, 255],
  [Mark.NowEmpty]: [0, 190, 90],
};

// The view file the worker's "picture" program writes: width, height,
// then the pixels as RGBA.
function readView(bytes) {
  const header = new DataView(bytes.buffer, bytes.byteOffset, 8);
  const width = header.getInt32(0, true);
  const height = header.getInt32(4, true);
  return { width, height, rgba: new Uint8ClampedArray(bytes.buffer, bytes.byteOffset + 8, width * height * 4) };
}

// Draws the picture on `canvas`, each marked cell outlined (large cells)
// or tinted (small ones).
function drawPicture(canvas, view, marks) {
  const { width, height } = view;
  const scale = Math.max(1, Math.floor(PictureSide / Math.max(width, height)));
  const pixels = new Uint8ClampedArray(view.rgba);
  const outlined = scale >= 6;
  if (marks && !outlined) {
    for (let i = 0; i < marks.length; ++i) {
      const colour = MarkColour[marks[i]];
      if (!colour) continue;
      for (let k = 0; k < 3; ++k) pixels[4 * i + k] = (pixels[4 * i + k] + 3 * colour[k]) >> 2;
    }
  }
  const plain = document.createElement('canvas');
  plain.width = width;
  plain.height = height;
  plain.getContext('2d').putImageData(new ImageData(pixels, width, height), 0, 0);
  canvas.width = width * scale;
  canvas.height = height * scale;
  const context = canvas.getContext('2d');
  context.imageSmoothingEnabled = false;
  context.drawImage(plain, 0, 0, canvas.width, canvas.height);
  if (marks && outlined) {
    context.lineWidth = Math.max(2, Math.floor(scale / 5));
    for (let i = 0; i < marks.length; ++i) {
      const colour = MarkColour[marks[i]];
      if (!colour) continue;
      const x = (i % width) * scale;
      const y = Math.floor(i / width) * scale;
      context.strokeStyle = `rgb(${colour.join(',')})`;
      const inset = context.lineWidth / 2;
      context.strokeRect(x + inset, y + inset, scale - 2 * inset, scale - 2 * inset);
    }
  }
  // Large pictures are drawn a pixel a cell and shown smaller.
  const side = Math.max(canvas.width, canvas.height);
  const shown = side > PictureSide ? PictureSide / side : 1;
  canvas.style.width = `${Math.round(canvas.width * shown)}px`;
  canvas.style.height = `${Math.round(canvas.height * shown)}px`;
}

function legend(marks, kinds) {
  const counts = {};
  for (const mark of marks || []) counts[mark] = (counts[mark] || 0) + 1;
  const text = {
    [Mark.Either]: ['どちらにもなり得るマス', 'cells that go either way'],
    [Mark.Open]: ['時間内に調べきれなかったマス', 'cells not settled in time'],
    [Mark.NowFilled]: ['塗ったマス', 'changed to filled'],
    [Mark.NowEmpty]: ['空けたマス', 'changed to empty'],
  };
  const parts = [];
  for (const kind of kinds) {
    if (!counts[kind]) continue;
    const [ja, en] = text[kind];
    parts.push(
      `<span class="swatch mark-${kind}"></span>` +
        `<span lang="ja">${ja}</span> / <span lang="en">${en}</span>: ${counts[kind]}`,
    );
  }
  return parts.join('<br>');
}

// --- Downloads ---------------------------------------------------------------------

let objectUrls = [];

function objectUrl(blob) {
  const url = URL.createObjectURL(blob);
  objectUrls.push(url);
  return url;
}

function forgetObjectUrls() {
  for (const url of objectUrls) URL.revokeObjectURL(url);
  objectUrls = [];
}

function sizeText(bytes) {
  if (bytes < 1024) return `${bytes} B`;
  if (bytes < 1 << 20) return `${(bytes / 1024).toFixed(1)} KB`;
  return `${(bytes / (1 << 20)).toFixed(1)} MB`;
}

function downloadLink(name, blob, ja, en) {
  const link = document.createElement('a');
  link.href = objectUrl(blob);
  link.download = name;
  link.className = 'button';
  link.dataset.file = name;
  link.innerHTML = `<span lang="ja">${ja}</span> / <span lang="en">${en}</span> <code></code> <small>${sizeText(blob.size)}</small>`;
  link.querySelector('code').textContent = name;
  return link;
}

// velmora writes the page in code page 932 (Shift_JIS) with no charset of
// its own: the type says so, for the frame and for a browser that opens the
// downloaded file from the blob.
function pageBlob(bytes) {
  return new Blob([bytes], { type: 'text/html; charset=Shift_JIS' });
}

// --- A run of the page ---------------------------------------------------------------

let runner = null;
let settingsBytes = null;
// The picture being worked on: {name, bytes, stem, view, marks, check}.
let current = null;
let busy = false;

// A file name the programs take as it is: no folder separators or
// wildcards, not hidden and not an option.
function safeName(name) {
  let safe = name.trim().replace(/[/\\*?:"<>|\u0000-\u001f\u007f]/g, '_');
  if (safe === '') safe = 'picture.bmp';
  if (safe.startsWith('.') || safe.startsWith('-')) safe = `_${safe}`;
  return safe;
}

const progress = {
  timer: null,
  started: 0,
  begin(steps) {
    this.steps = steps;
    this.done = 0;
    this.started = performance.now();
    $('progress').hidden = false;
    $('progress-bar').value = 0;
    $('progress-bar').max = steps;
    this.tick();
    this.timer = setInterval(() => this.tick(), 100);
  },
  step(ja, en) {
    $('progress-step').innerHTML = `<span lang="ja">${ja}</span> / <span lang="en">${en}</span>`;
  },
  advance() {
    $('progress-bar').value = ++this.done;
  },
  tick() {
    $('progress-time').textContent = `${((performance.now() - this.started) / 1000).toFixed(1)} s`;
  },
  end() {
    clearInterval(this.timer);
    $('progress').hidden = true;
  },
};

function showMessage(html) {
  $('message').innerHTML = html;
  $('message').hidden = false;
}

function hideMessage() {
  $('message').hidden = true;
  $('message').textContent = '';
}

// Runs `work` as the page's one job, with the progress bar and Cancel.
async function job(steps, work) {
  if (busy) return;
  busy = true;
  setState('working');
  hideMessage();
  progress.begin(steps);
  for (const control of document.querySelectorAll('#repair, #picture-file, #settings-file')) control.disabled = true;
  try {
    await work();
    setState('done');
  } catch (error) {
    if (error instanceof Cancelled) {
      showMessage('<span lang="ja">中止しました。</span> / <span lang="en">Cancelled.</span>');
      setState('cancelled');
    } else {
      showMessage(
        '<span lang="ja">処理できませんでした：</span> / <span lang="en">This failed:</span> <code></code>',
      );
      $('message').querySelector('code').textContent = error.message;
      setState('failed');
    }
  } finally {
    progress.end();
    busy = false;
    for (const control of document.querySelectorAll('#repair, #picture-file, #settings-file')) control.disabled = false;
  }
}

// A program's failure, in its own words (velmora's messages are Japanese).
function programFailed(result, program) {
  const text = result.stderr.trim() || `${program}: status ${result.status}`;
  showMessage(`<span lang="ja">${program} が終了しました（状態 ${result.status}）</span> / ` +
    `<span lang="en">${program} ended with status ${result.status}</span>: <code></code>`);
  $('message').querySelector('code').textContent = text;
}

function showOutput(text) {
  const lines = text.split('\n');
  const shown = lines.slice(0, OutputLinesShown).join('\n');
  $('output').textContent =
    lines.length > OutputLinesShown ? `${shown}\n… (${lines.length - OutputLinesShown} more lines in the file)` : shown;
}

// Offers a page for download and keeps it for the frame, as `which` (the
// picture's page or the repaired picture's).
function addPage(which, name, bytes, downloads) {
  const blob = pageBlob(bytes);
  downloads.append(downloadLink(name, blob, 'ページ', 'Page'));
  current.pages[which] = { blob, url: objectUrl(blob), size: bytes.length };
}

// Shows one of the pages in the frame, unless it is too large. Each page
// gets a new frame: the frame is sandboxed (the page is only shown, nothing
// in it runs), and the browser may put each page it shows into a process
// of its own.
function showFrame(which) {
  const page = current.pages[which];
  for (const choice of document.querySelectorAll('input[name=page-shown]')) choice.checked = choice.value === which;
  clearFrame();
  if (page.size <= LargestPageShown) {
    const frame = document.createElement('iframe');
    frame.id = 'page-frame';
    frame.title = "velmora's page";
    frame.setAttribute('sandbox', '');
    frame.src = page.url;
    $('page-note').after(frame);
    $('page-note').innerHTML = '';
  } else {
    $('page-note').innerHTML =
      `<span lang="ja">ページは ${sizeText(page.size)} あり、ここに表示すると重すぎます。ダウンロードして開いてください。</span> / ` +
      `<span lang="en">The page is ${sizeText(page.size)}, too large to show here: download it and open it.</span>`;
  }
}

// The time a long check runs before the page is shown beside it.
const FrameAfterMs = 500;

// Kept once what the page shows now has been drawn on the screen (or
// after half a second: a hidden tab draws nothing).
function drawn() {
  const frame = new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
  return Promise.race([frame, milliseconds(500)]);
}

function milliseconds(count) {
  return new Promise((resolve) => setTimeout(resolve, count));
}

function clearFrame() {
  const frame = document.getElementById('page-frame');
  if (frame) frame.remove();
}

async function convert(file) {
  await job(4, async () => {
    const name = safeName(file.name);
    const bytes = new Uint8Array(await file.arrayBuffer());
    forgetObjectUrls();
    current = { name, bytes, pages: {} };
    $('result').hidden = true;
    $('repair-box').hidden = true;
    for (const id of ['page-downloads', 'repair-downloads', 'repair-ja', 'repair-en', 'verdict-ja', 'verdict-en']) {
      $(id).innerHTML = '';
    }
    $('output').textContent = '';
    clearFrame();
    $('picture-legend').innerHTML = '';
    $('repaired-figure').hidden = true;
    $('page-choice').hidden = true;
    delete document.body.dataset.verdict;

    progress.step('ページを作っています', 'Writing the page');
    const page = await runner.run(['velmora', name], { [name]: bytes }, { settings: settingsBytes });
    progress.advance();
    if (page.status !== 0) {
      programFailed(page, 'velmora');
      setState('done');
      return;
    }
    const [pageName, pageBytes] = Object.entries(page.files).find(([n]) => n.endsWith('.html'));
    current.stem = pageName.slice(0, -'.html'.length);
    $('result-title').textContent = name;
    $('result').hidden = false;
    addPage('picture', pageName, pageBytes, $('page-downloads'));

    progress.step('画像を読んでいます', 'Reading the picture');
    const picture = await runner.run(['picture', name, '/view/picture.rgba'], { [name]: bytes });
    progress.advance();
    current.view = readView(picture.files['picture.rgba']);
    drawPicture($('picture-canvas'), current.view, null);

    await drawn();
    progress.step('答えが一つか調べています', 'Checking that the solution is unique');
    const checking = runner.run(['velmora-check', name], { [name]: bytes }, {
      onLine: (line) => {
        const verdict = afterName(line, name);
        if (verdict === null) return;
        const shown = verdict.replace(/^\d+x\d+: /, '');
        $('verdict-ja').textContent = verdictInJapanese(shown);
        $('verdict-en').textContent = shown;
        progress.advance();
        if (shown.startsWith('NOT unique')) progress.step('どちらにもなり得るマスを探しています', 'Finding the cells that go either way');
      },
    });
    // The page is laid out and drawn once the check is over, or after
    // FrameAfterMs when it takes longer: on a machine with few cores the
    // browser drawing a large page slows the check beside it (a 100 x 100
    // picture's took about twice as long), and a short check is over before
    // the page would have been drawn anyway.
    await Promise.race([checking.catch(() => {}), milliseconds(FrameAfterMs)]);
    showFrame('picture');
    const check = await checking;
    progress.advance();
    showCheck(check);
  });
}

function showCheck(check) {
  const { view, name, stem } = current;
  const lines = check.stdout.split('\n');
  showOutput(check.stdout);
  $('page-downloads').append(
    downloadLink(`${stem}-check.txt`, new Blob([check.stdout], { type: 'text/plain' }), 'velmora-check の出力', 'output'),
  );
  const verdictLine = lines.map((line) => afterName(line, name)).find((rest) => rest !== null);
  if (verdictLine) {
    const shown = verdictLine.replace(/^\d+x\d+: /, '');
    $('verdict-ja').textContent = verdictInJapanese(shown);
    $('verdict-en').textContent = shown;
  }
  const either = lines.map(eitherInJapanese).find((text) => text);
  if (either) $('verdict-ja').textContent += ` ${either}`;
  const eitherCount = lines.find((line) => /cells? can go either way/.test(line));
  if (eitherCount) $('verdict-en').textContent += `; ${eitherCount.trim()}`;
  if (check.stderr) {
    showMessage('<code></code>');
    $('message').querySelector('code').textContent = check.stderr.trim();
  }
  current.marks = gridMarks(lines, EitherKey, view.width, view.height, { '?': Mark.Either, '+': Mark.Open });
  drawPicture($('picture-canvas'), view, current.marks);
  $('picture-legend').innerHTML = legend(current.marks, [Mark.Either, Mark.Open]);
  $('repair-box').hidden = false;
  document.body.dataset.verdict = verdictLine ? verdictLine.replace(/^\d+x\d+: /, '').split(/[;,(]/)[0].trim() : '';
}

async function repair() {
  if (!current || !current.view) return;
  const { name, bytes, view } = current;
  const line = $('repair-line').checked;
  for (const id of ['repair-downloads', 'repair-ja', 'repair-en']) $(id).innerHTML = '';
  $('repaired-figure').hidden = true;
  $('page-choice').hidden = true;
  if (current.pages.repaired) showFrame('picture');
  delete current.pages.repaired;

  await job(3, async () => {
    progress.step('画像を直しています', 'Repairing the picture');
    const args = ['velmora-check', '--repair', ...(line ? ['--line'] : []), name];
    const result = await runner.run(args, { [name]: bytes });
    progress.advance();
    const lines = result.stdout.split('\n');
    showOutput(result.stdout);
    const reportIndex = lines.findIndex((l) => (afterName(l, name) || '').startsWith('repair: '));
    const stated = reportIndex >= 0 ? afterName(lines[reportIndex], name).slice('repair: '.length) : result.stderr.trim();
    const changes = reportIndex >= 0 ? changeLines(lines, reportIndex) : [];
    $('repair-ja').textContent = repairInJapanese(stated, changes);
    $('repair-en').textContent = changes.length ? `${stated} (${changes.map((c) => c.trim()).join('; ')})` : stated;
    $('repair-downloads').append(
      downloadLink(`${current.stem}-repair.txt`, new Blob([result.stdout], { type: 'text/plain' }), 'velmora-check の出力', 'output'),
    );
    if (result.stderr) {
      showMessage('<code></code>');
      $('message').querySelector('code').textContent = result.stderr.trim();
    }
    // The repaired picture, NAME-fair.bmp, and the image of its changes.
    const fair = Object.entries(result.files).find(([n]) => n.endsWith('.bmp') && !n.endsWith('-changes.bmp'));
    if (!fair) return;
    const [fairName, fairBytes] = fair;
    const changesImage = Object.entries(result.files).find(([n]) => n.endsWith('-changes.bmp'));
    const fairVerdict = lines.map((l) => afterName(l, fairName)).find((rest) => rest !== null);
    if (fairVerdict) {
      const shown = fairVerdict.replace(/^\d+x\d+: /, '');
      $('repair-ja').textContent += ` 直した画像：${verdictInJapanese(shown)}`;
      $('repair-en').textContent += `; the repaired picture: ${shown}`;
    }
    $('repair-downloads').append(
      downloadLink(fairName, new Blob([fairBytes], { type: 'image/bmp' }), '直した画像', 'Repaired picture'),
    );
    if (changesImage) {
      $('repair-downloads').append(
        downloadLink(changesImage[0], new Blob([changesImage[1]], { type: 'image/bmp' }), '変えたマスの図', 'Changed cells'),
      );
    }

    progress.step('直した画像のページを作っています', "Writing the repaired picture's page");
    const page = await runner.run(['velmora', fairName], { [fairName]: fairBytes }, { settings: settingsBytes });
    progress.advance();
    if (page.status !== 0) {
      programFailed(page, 'velmora');
      return;
    }
    const [pageName, pageBytes] = Object.entries(page.files).find(([n]) => n.endsWith('.html'));
    addPage('repaired', pageName, pageBytes, $('repair-downloads'));
    $('page-choice').hidden = false;
    showFrame('repaired');

    progress.step('直した画像を読んでいます', 'Reading the repaired picture');
    const picture = await runner.run(['picture', fairName, '/view/picture.rgba'], { [fairName]: fairBytes });
    progress.advance();
    const fairView = readView(picture.files['picture.rgba']);
    const marks = gridMarks(lines, ChangedKey, view.width, view.height, { '*': Mark.NowFilled, o: Mark.NowEmpty });
    $('repaired-figure').hidden = false;
    drawPicture($('repaired-canvas'), fairView, marks);
    $('repaired-legend').innerHTML =
      `<span lang="ja">直した画像</span> / <span lang="en">The repaired picture</span><br>` +
      legend(marks, [Mark.NowFilled, Mark.NowEmpty]);
  });
}

// --- Start ---------------------------------------------------------------------

async function fetchBytes(path) {
  const response = await fetch(path);
  if (!response.ok) throw new Error(`${path}: ${response.status} ${response.statusText}`);
  return response.arrayBuffer();
}

async function start() {
  const [glue, workerText, wasm] = await Promise.all([
    fetchBytes('velmora-web.js'),
    fetchBytes('worker.js'),
    fetchBytes('velmora-web.wasm'),
  ]);
  const module = await WebAssembly.compile(wasm);
  const workerUrl = URL.createObjectURL(new Blob([glue, '\n', workerText], { type: 'text/javascript' }));
  runner = new Runner(workerUrl, module);
  await runner.ready;
  // Ready once the page itself has loaded too: from here on, nothing is
  // requested.
  if (document.readyState !== 'complete') await new Promise((resolve) => window.addEventListener('load', resolve));
  $('loading').hidden = true;
  document.body.dataset.readyAt = performance.now().toFixed(1);
  setState('ready');
}

function takeFile(file) {
  if (file && !busy) convert(file);
}

function wire() {
  const drop = $('drop');
  drop.addEventListener('dragover', (event) => {
    event.preventDefault();
    drop.classList.add('over');
  });
  drop.addEventListener('dragleave', () => drop.classList.remove('over'));
  drop.addEventListener('drop', (event) => {
    event.preventDefault();
    drop.classList.remove('over');
    if (runner) takeFile(event.dataTransfer.files[0]);
  });
  // A file dropped beside the area is not opened in place of the page.
  window.addEventListener('dragover', (event) => event.preventDefault());
  window.addEventListener('drop', (event) => event.preventDefault());
  $('picture-file').addEventListener('change', (event) => {
    const file = event.target.files[0];
    event.target.value = '';
    if (runner) takeFile(file);
  });
  $('settings-file').addEventListener('change', async (event) => {
    const file = event.target.files[0];
    event.target.value = '';
    if (!file) return;
    settingsBytes = new Uint8Array(await file.arrayBuffer());
    $('settings-name').textContent = file.name;
  });
  $('settings-clear').addEventListener('click', () => {
    settingsBytes = null;
    $('settings-name').textContent = '';
  });
  $('cancel').addEventListener('click', () => runner && runner.cancel());
  $('repair').addEventListener('click', () => repair());
  for (const choice of document.querySelectorAll('input[name=page-shown]')) {
    choice.addEventListener('change', () => current && current.pages[choice.value] && showFrame(choice.value));
  }
}

wire();
start().catch((error) => {
  showMessage('<span lang="ja">読み込めませんでした：</span> / <span lang="en">The page could not load:</span> <code></code>');
  $('message').querySelector('code').textContent = error.message;
  setState('failed');
});
