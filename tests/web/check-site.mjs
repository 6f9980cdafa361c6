// The site in a real browser, against the native programs: every picture is
// given to the page (the examples dropped, the generated ones picked), and
// what the page offers is compared with what velmora and velmora-check
// give for the same file on this machine: the page's bytes, velmora's
// message for a file it cannot read, velmora-check's output, the repaired
// picture and its page; the cells the page marks are those velmora-check
// names. Then a 2000 x 2000 picture, all the way through and cancelled,
// and at the end the requests: none but to the local server, and none
// once the page had loaded.
//
//   node tests/web/check-site.mjs SITE-FOLDER NATIVE-BUILD-FOLDER
//
// NATIVE-BUILD-FOLDER holds velmora and velmora-check. Exit status 0 when
// every check holds.

import { spawnSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { copyFileSync, existsSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

import { launch, SitePage } from './browser.mjs';
import { serveFolder } from './serve.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const repo = resolve(here, '..', '..');
const [siteArgument, nativeArgument] = process.argv.slice(2);
if (!siteArgument || !nativeArgument) {
  console.error('usage: node tests/web/check-site.mjs SITE-FOLDER NATIVE-BUILD-FOLDER');
  process.exit(2);
}
const site = resolve(siteArgument);
const native = resolve(nativeArgument);
const work = mkdtempSync(join(tmpdir(), 'velmora-web-test-'));

// --- Reporting ----------------------------------------------------------------------

let failures = 0;
let checks = 0;

function check(ok, what, detail = '') {
  ++checks;
  if (ok) return true;
  ++failures;
  console.error(`FAIL ${what}${detail ? `\n     ${detail}` : ''}`);
  return false;
}

function sameBytes(actual, expected, what) {
  if (actual === null) return check(false, what, 'the page offers no such download');
  if (Buffer.compare(actual, expected) === 0) return check(true, what);
  let at = 0;
  while (at < actual.length && at < expected.length && actual[at] === expected[at]) ++at;
  return check(false, what, `${actual.length} bytes, native ${expected.length}; first difference at byte ${at}`);
}

function sameText(actual, expected, what) {
  if (actual === expected) return check(true, what);
  const a = actual.split('\n');
  const b = expected.split('\n');
  let line = 0;
  while (line < a.length && line < b.length && a[line] === b[line]) ++line;
  return check(false, what, `first difference at line ${line + 1}:\n     page:   ${a[line]}\n     native: ${b[line]}`);
}

// --- The native programs ------------------------------------------------------------

// Runs a native program in a folder of its own that holds `files`, the file
// names relative, as the page's worker runs them. Returns {status, stdout,
// stderr, files} with the files the run made.
function runNative(program, args, files, { settings = null } = {}) {
  const folder = mkdtempSync(join(work, 'native-'));
  let executable = join(native, program);
  if (settings) {
    // velmora reads velmora.ini beside the program: a copy with one.
    const programFolder = join(folder, 'program');
    mkdirSync(programFolder);
    copyFileSync(executable, join(programFolder, program));
    writeFileSync(join(programFolder, 'velmora.ini'), settings);
    executable = join(programFolder, program);
  }
  const runFolder = join(folder, 'run');
  mkdirSync(runFolder);
  for (const [name, bytes] of Object.entries(files)) writeFileSync(join(runFolder, name), bytes);
  const result = spawnSync(executable, args, { cwd: runFolder, maxBuffer: 1 << 30 });
  const made = {};
  for (const name of readdirSync(runFolder)) if (!(name in files)) made[name] = readFileSync(join(runFolder, name));
  rmSync(folder, { recursive: true, force: true });
  return { status: result.status, stdout: result.stdout.toString(), stderr: result.stderr.toString(), files: made };
}

function stemOf(name) {
  const dot = name.lastIndexOf('.');
  return dot > 0 ? name.slice(0, dot) : name;
}

function countOf(text, characters) {
  let count = 0;
  for (const line of text.split('\n')) {
    if (!line.startsWith('  ') || line.startsWith('  (')) continue;
    for (const c of line) if (characters.includes(c)) ++count;
  }
  return count;
}

// --- The checks ---------------------------------------------------------------------

// A picture through the page: its page, or velmora's message; velmora-check's
// output and the cells marked on the picture.
async function checkPicture(page, name, bytes, { dropped, settings = null } = {}) {
  if (dropped) await page.drop(name, bytes);
  else await page.pick(join(work, 'pictures', name));
  const state = await page.finished();
  check(state === 'done', `${name}: the page finishes`, `state ${state}: ${await page.text('#message')}`);
  const velmora = runNative('velmora', [name], { [name]: bytes }, { settings });
  if (velmora.status !== 0) {
    const message = await page.text('#message');
    check(message.includes(velmora.stderr.trim()), `${name}: velmora's message`, `page: ${message}\n     native: ${velmora.stderr}`);
    check(message.includes(`status ${velmora.status}`), `${name}: velmora's status ${velmora.status}`, message);
    check(await page.page.locator('#result').isHidden(), `${name}: no result for a file velmora cannot read`);
    return null;
  }
  const pageName = Object.keys(velmora.files).find((n) => n.endsWith('.html'));
  sameBytes(await page.download(pageName), velmora.files[pageName], `${name}: the page ${pageName}, byte for byte`);
  await checkShown(page, name, velmora.files[pageName]);
  if (settings) return null;

  const checked = runNative('velmora-check', [name], { [name]: bytes });
  const output = await page.download(`${stemOf(name)}-check.txt`);
  sameText(output ? output.toString() : '', checked.stdout, `${name}: velmora-check's output`);
  const verdict = checked.stdout.split('\n')[0].slice(name.length + 2).replace(/^\d+x\d+: /, '');
  check((await page.text('#verdict-en')).startsWith(verdict), `${name}: the verdict shown`, verdict);
  const either = countOf(checked.stdout, '?');
  const legend = await page.text('#picture-legend');
  check(
    either === 0 ? legend === '' : legend.includes(`cells that go either way: ${either}`),
    `${name}: ${either} cells marked as going either way`,
    legend,
  );
  return checked;
}

// The page as the frame shows it, read as Shift_JIS: the corner cell's
// full-width blank and the first row clue that is not empty, as Node's own
// Shift_JIS decoder reads them from the native page.
async function checkShown(page, name, nativePage) {
  const text = new TextDecoder('shift_jis').decode(nativePage);
  const clue = /<TR height="[^"]*"><TD align="right">(.*?)<\/TD>/g;
  let expected = null;
  for (let m; (m = clue.exec(text)) !== null; ) {
    if (m[1] !== '&nbsp') {
      expected = m[1];
      break;
    }
  }
  const frame = page.page.frameLocator('#page-frame');
  const corner = await frame.locator('td').first().textContent();
  check(corner === '\u3000', `${name}: the frame shows the page as Shift_JIS (the corner's U+3000)`, JSON.stringify(corner));
  if (expected === null) return;
  const shown = await frame.locator('tr td[align=right]').evaluateAll((cells) =>
    cells.map((cell) => cell.innerHTML).find((html) => html !== '&nbsp;'),
  );
  check(shown === expected, `${name}: the frame's first row clue`, `shown ${JSON.stringify(shown)}, native ${JSON.stringify(expected)}`);
}

async function checkRepair(page, name, bytes, { line }) {
  const state = await page.repair({ line });
  const options = line ? ['--repair', '--line'] : ['--repair'];
  check(state === 'done', `${name} ${options.join(' ')}: the repair finishes`, `state ${state}`);
  const repaired = runNative('velmora-check', [...options, name], { [name]: bytes });
  const output = await page.download(`${stemOf(name)}-repair.txt`);
  sameText(output ? output.toString() : '', repaired.stdout, `${name} ${options.join(' ')}: velmora-check's output`);
  // The result line and the change lines after it, in Japanese on the page.
  const result = /: repair: changed (\d+) cells?[^\n]*\n {2}row (\d+), column (\d+): to (filled|empty)\n/.exec(repaired.stdout);
  if (result) {
    const said = await page.text('#repair-ja');
    const first = `${result[2]} 行 ${result[3]} 列を${result[4] === 'filled' ? '塗る' : '空ける'}`;
    check(said.includes(`${result[1]} マスを変えました：${first}`), `${name} ${options.join(' ')}: the changes told in Japanese`, said);
  }
  const fairName = Object.keys(repaired.files).find((n) => n.endsWith('.bmp') && !n.endsWith('-changes.bmp'));
  if (!fairName) {
    check((await page.page.locator('#repair-downloads a[data-file$=".bmp"]').count()) === 0, `${name}: no repaired picture`);
    return;
  }
  const fair = repaired.files[fairName];
  sameBytes(await page.download(fairName), fair, `${name} ${options.join(' ')}: the repaired picture ${fairName}`);
  const changesName = Object.keys(repaired.files).find((n) => n.endsWith('-changes.bmp'));
  check(changesName !== undefined, `${name} ${options.join(' ')}: the image of the changes is written`);
  if (changesName) {
    sameBytes(await page.download(changesName), repaired.files[changesName], `${name}: the image of the changes ${changesName}`);
  }
  const fairPage = runNative('velmora', [fairName], { [fairName]: fair });
  const fairPageName = Object.keys(fairPage.files).find((n) => n.endsWith('.html'));
  sameBytes(await page.download(fairPageName), fairPage.files[fairPageName], `${name}: the repaired picture's page`);
  const legend = await page.text('#repaired-legend');
  const filled = countOf(repaired.stdout.slice(repaired.stdout.indexOf('changed to filled')), '*');
  const emptied = countOf(repaired.stdout.slice(repaired.stdout.indexOf('changed to filled')), 'o');
  check(
    (filled === 0 || legend.includes(`changed to filled: ${filled}`)) &&
      (emptied === 0 || legend.includes(`changed to empty: ${emptied}`)),
    `${name}: the changed cells marked (${filled} filled, ${emptied} emptied)`,
    legend,
  );
}

// Code page 932 settings with Japanese, characters of the code page's
// extensions and bytes that are no text, and a UTF-16 file with characters
// the code page lacks (one beyond the Basic Multilingual Plane, a lone
// surrogate): the browser's tables read and write them as the native
// program's iconv does.
function settingsFiles() {
  const cp932 = Buffer.concat([
    Buffer.from('[Settings]\r\nSplitRowChar="', 'latin1'),
    Buffer.from([0x81, 0x41, 0x20]), // "、 "
    Buffer.from('"\r\nSplitColChar=', 'latin1'),
    Buffer.from([0x81, 0x5e, 0x87, 0x40, 0xed, 0x40, 0xfa, 0x40, 0x81]), // ／①纊ⅰ and a lone lead byte
    Buffer.from('\r\nFillColor=#123456\r\nEmptyColor=', 'latin1'),
    Buffer.from([0xfd, 0xa0, 0xb1, 0x80]), // bytes that are no text around a half-width katakana
    Buffer.from('\r\nCellSize=20\r\nBorderStyle=border=2 title="', 'latin1'),
    Buffer.from([0x82, 0xa8, 0x8a, 0x47, 0x82, 0xa9, 0x82, 0xab, 0x81, 0x60, 0x81, 0x5c]), // お絵かき～―
    Buffer.from('"\r\n', 'latin1'),
  ]);
  const text = '[Settings]\r\nSplitRowChar=・\u{1F431}\u20AC\r\nSplitColChar=¥‾¢\uD800x\r\nBorderStyle=title="Ⅻ㈱髙\u00A0"\r\n';
  const utf16 = Buffer.concat([Buffer.from([0xff, 0xfe]), Buffer.from(text, 'utf16le')]);
  return { 'cp932.ini': cp932, 'utf16.ini': utf16 };
}

async function main() {
  mkdirSync(join(work, 'pictures'));
  const made = spawnSync('python3', [join(here, 'make-pictures.py'), join(work, 'pictures')], { stdio: 'inherit' });
  if (made.status !== 0) throw new Error('make-pictures.py failed');
  const large = spawnSync('python3', [join(here, 'make-pictures.py'), join(work, 'large'), 'drawing', '2000'], {
    stdio: 'inherit',
  });
  if (large.status !== 0) throw new Error('make-pictures.py failed');

  const server = await serveFolder(site);
  const browser = await launch();
  try {
    const page = await SitePage.open(browser, `${server.origin}/`);
    const readyAt = performance.now();
    const requestsAtReady = server.requests.length;
    console.log(`velmora-web: ${browser.context.browser()?.version() ?? 'Chromium'} on ${server.origin}`);

    // The examples, dropped.
    const examples = {};
    for (const name of readdirSync(join(repo, 'examples')).filter((n) => n.endsWith('.bmp')).sort()) {
      examples[name] = readFileSync(join(repo, 'examples', name));
      await checkPicture(page, name, examples[name], { dropped: true });
    }
    // The generated pictures, picked.
    const pictures = readdirSync(join(work, 'pictures')).sort();
    for (const name of pictures) {
      await checkPicture(page, name, readFileSync(join(work, 'pictures', name)), { dropped: false });
    }
    // Repairs, both kinds.
    const repairs = [
      ['cat.bmp', examples['cat.bmp'], false],
      ['cat.bmp', examples['cat.bmp'], true],
      ['not-unique-16x16.bmp', null, false],
      ['drawing-24bit-45x33.bmp', null, true],
      ['ねこ.bmp', null, false],
      ['grey-8bit-31x17.bmp', null, true],
    ];
    for (const [name, given, line] of repairs) {
      const bytes = given || readFileSync(join(work, 'pictures', name));
      await page.drop(name, bytes);
      await page.finished();
      await checkRepair(page, name, bytes, { line });
    }
    // Settings files.
    for (const [settingsName, settings] of Object.entries(settingsFiles())) {
      await page.pickSettings('velmora.ini', settings);
      await checkPicture(page, 'cat.bmp', examples['cat.bmp'], { dropped: true, settings });
      console.log(`velmora-web: settings ${settingsName} checked`);
    }
    await page.clearSettings();

    // 2000 x 2000, all the way: the page stays responsive (its clock goes
    // on and it answers while the worker works), and the page's bytes are
    // the native page's (188 MB).
    const largeName = 'drawing-2000.bmp';
    const largeBytes = readFileSync(join(work, 'large', largeName));
    await page.drop(largeName, largeBytes);
    const clock = await page.page.waitForFunction(
      () => {
        const shown = document.getElementById('progress-time').textContent;
        return document.body.dataset.state === 'working' && parseFloat(shown) >= 0.5 ? shown : false;
      },
      null,
      { polling: 50, timeout: 120000 },
    );
    check((await clock.jsonValue()) !== false, `${largeName}: the clock runs and the page answers while the worker works`);
    check((await page.finished()) === 'done', `${largeName}: the page finishes`);
    const largePage = runNative('velmora', [largeName], { [largeName]: largeBytes });
    const downloaded = await page.download('drawing-2000.html');
    const digest = (bytes) => createHash('sha256').update(bytes).digest('hex');
    check(
      downloaded !== null && digest(downloaded) === digest(largePage.files['drawing-2000.html']),
      `${largeName}: the page (${largePage.files['drawing-2000.html'].length} bytes), byte for byte`,
    );
    const largeCheck = runNative('velmora-check', [largeName], { [largeName]: largeBytes });
    const largeOutput = await page.download('drawing-2000-check.txt');
    // The cells that go either way are looked for within a time of their
    // own, so their count may differ; the verdict may not.
    check(
      largeOutput !== null && largeOutput.toString().split('\n')[0] === largeCheck.stdout.split('\n')[0],
      `${largeName}: velmora-check's verdict`,
    );

    // Cancelled in the middle: the page is free at once, and the new worker
    // takes the next picture.
    await page.drop(largeName, largeBytes);
    await page.page.waitForFunction(() => parseFloat(document.getElementById('progress-time').textContent) >= 0.3, null, {
      polling: 50,
    });
    await page.page.click('#cancel');
    check((await page.finished(10000)) === 'cancelled', `${largeName}: cancelled`);
    await checkPicture(page, 'cat.bmp', examples['cat.bmp'], { dropped: true });

    // Nothing but the site, and nothing after it loaded.
    const foreign = browser.requests.filter((r) => !r.url.startsWith(`${server.origin}/`) && !/^(blob|data):/.test(r.url));
    check(foreign.length === 0, 'no request beyond the local server', foreign.map((r) => r.url).join(', '));
    const late = browser.requests.filter((r) => r.at > readyAt && !/^(blob|data):/.test(r.url));
    check(late.length === 0, 'no request once the page had loaded', late.map((r) => r.url).join(', '));
    check(
      server.requests.length === requestsAtReady,
      'the server heard nothing once the page had loaded',
      server.requests.slice(requestsAtReady).map((r) => r.path).join(', '),
    );
    check(page.errors.length === 0, 'no script errors', page.errors.join('\n     '));
  } finally {
    await browser.close();
    await server.close();
  }
}

main()
  .catch((error) => {
    ++failures;
    console.error(`FAIL ${error.stack || error}`);
  })
  .finally(() => {
    if (existsSync(work)) rmSync(work, { recursive: true, force: true });
    console.log(`velmora-web: ${checks - failures} of ${checks} checks hold${failures ? `, ${failures} FAILED` : ''}`);
    process.exit(failures ? 1 : 0);
  });
