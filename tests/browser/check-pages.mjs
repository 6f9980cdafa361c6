// The pages as a real browser shows them. velmora converts known pictures;
// headless Chromium opens each page and the document it built is read back:
// both tables, every clue, every cell of the solution and its colour on
// screen. All of it must match what the picture's own pixels say.
//
// The page declares no character set, and a Japanese system reads it as
// Shift_JIS, its own code page. Chromium cannot be told that default
// reliably (its encoding detector decides a page without a declaration, and
// on a small page it settles on windows-1252 whatever the locale and the
// profile's default say), so each page is handed to Chromium as a Japanese
// system's reading of it: its bytes unchanged, with the header
// "Content-Type: text/html; charset=Shift_JIS", through the DevTools
// protocol's request interception, with no server and no network. The bundled
// examples are also opened straight from their files, as a user opens them
// by a double click; there the detector must arrive at Shift_JIS by itself.
// Either way document.characterSet must be "Shift_JIS", and the full-width
// spaces and the Japanese clue separators must come through decoded.
//
//   node tests/browser/check-pages.mjs PATH-TO-VELMORA
//
// Prints one line per check and closes with "N passed, N failed".

import { spawnSync } from 'node:child_process';
import { copyFileSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync, chmodSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { Browser } from './chromium.mjs';
import { cellsOf, columnRuns, readBmp, rowRuns, writeBmp24 } from './picture.mjs';

const repository = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
const program = process.argv[2] && resolve(process.argv[2]);
if (!program) {
  console.error('usage: node tests/browser/check-pages.mjs PATH-TO-VELMORA');
  process.exit(64);
}

const work = mkdtempSync(join(tmpdir(), 'velmora-browser-'));
let passed = 0;
let failed = 0;

function check(name, problems) {
  if (problems.length === 0) {
    ++passed;
    console.log(`ok - ${name}`);
  } else {
    ++failed;
    console.log(`not ok - ${name}`);
    for (const problem of problems.slice(0, 20)) console.log(`    ${problem}`);
    if (problems.length > 20) console.log(`    ... and ${problems.length - 20} more`);
  }
}

// Code page 932 bytes of the few non-ASCII characters the settings use.
const cp932 = { '、': [0x81, 0x41], '・': [0x81, 0x45] };
function settingsBytes(lines) {
  const bytes = [];
  for (const ch of lines.join('\r\n') + '\r\n') {
    if (cp932[ch]) bytes.push(...cp932[ch]);
    else if (ch.charCodeAt(0) < 0x80) bytes.push(ch.charCodeAt(0));
    else throw new Error(`no code page 932 bytes for ${ch}`);
  }
  return Buffer.from(bytes);
}

// Converts `pictureBytes` with a copy of the program that has `settings`
// (lines, or null for no file) beside it; returns the page's path.
function convert(name, pictureBytes, settings) {
  const folder = join(work, name);
  mkdirSync(join(folder, 'bin'), { recursive: true });
  const copy = join(folder, 'bin', 'velmora');
  copyFileSync(program, copy);
  chmodSync(copy, 0o755);
  if (settings) writeFileSync(join(folder, 'bin', 'velmora.ini'), settingsBytes(settings));
  const picture = join(folder, `${name}.bmp`);
  writeFileSync(picture, pictureBytes);
  const run = spawnSync(copy, [picture], { encoding: 'utf8' });
  if (run.status !== 0 || run.stderr !== '' || run.stdout !== '') {
    throw new Error(`velmora ${picture}: status ${run.status}, said ${JSON.stringify(run.stderr + run.stdout)}`);
  }
  return join(folder, `${name}.html`);
}

// Runs in the page: every table as rows of cells, each cell with its text
// (a <BR> read as a line break), its colour on screen and its attributes.
function readTables() {
  const text = (cell) => [...cell.childNodes].map((n) => (n.nodeName === 'BR' ? '\n' : n.textContent)).join('');
  return {
    characterSet: document.characterSet,
    replacementCharacters: (document.documentElement.textContent.match(/\uFFFD/g) || []).length,
    tables: [...document.querySelectorAll('table')].map((table) => ({
      border: table.getAttribute('border'),
      cellspacing: table.getAttribute('cellspacing'),
      rows: [...table.rows].map((row) => ({
        height: row.getAttribute('height'),
        cells: [...row.cells].map((cell) => ({
          text: text(cell),
          background: getComputedStyle(cell).backgroundColor,
          width: cell.getAttribute('width'),
          align: cell.getAttribute('align'),
          valign: cell.getAttribute('valign'),
        })),
      })),
    })),
  };
}

function rgbText(hex) {
  const value = parseInt(hex.slice(1), 16);
  return `rgb(${(value >> 16) & 0xff}, ${(value >> 8) & 0xff}, ${value & 0xff})`;
}

const show = (value) => JSON.stringify(value);

// Compares what the browser read with what the picture says.
function comparePage(document, pixels, look) {
  const problems = [];
  const expect = (actual, wanted, where) => {
    if (actual !== wanted) problems.push(`${where}: ${show(actual)}, not ${show(wanted)}`);
  };
  const cells = cellsOf(pixels);
  const height = cells.length;
  const width = cells[0].length;
  const rowClues = rowRuns(cells).map((runs) => (runs.length ? runs.join(look.rowSeparator) : '\u00a0'));
  const columnClues = columnRuns(cells).map((runs) => (runs.length ? runs.join(look.columnSeparator) : '\u00a0'));

  expect(document.characterSet, 'Shift_JIS', 'document.characterSet');
  expect(document.replacementCharacters, 0, 'characters that could not be decoded');
  expect(document.tables.length, 2, 'tables');
  document.tables.slice(0, 2).forEach((table, t) => {
    const name = t === 0 ? 'puzzle' : 'solution';
    expect(table.border, look.border, `${name} border`);
    expect(table.cellspacing, look.cellspacing, `${name} cellspacing`);
    expect(table.rows.length, height + 1, `${name} rows`);
    table.rows.forEach((row, r) => expect(row.cells.length, width + 1, `${name} row ${r} cells`));
    if (table.rows.length !== height + 1 || table.rows.some((row) => row.cells.length !== width + 1)) return;

    expect(table.rows[0].cells[0].text, '\u3000', `${name} corner (a full-width space)`);
    for (let x = 0; x < width; ++x) {
      const cell = table.rows[0].cells[x + 1];
      expect(cell.text, columnClues[x], `${name} clue of column ${x + 1}`);
      expect(cell.width, look.cellSize, `${name} width of column ${x + 1}`);
      expect(cell.valign, 'bottom', `${name} column clue ${x + 1} alignment`);
    }
    for (let y = 0; y < height; ++y) {
      const row = table.rows[y + 1];
      expect(row.height, look.cellSize, `${name} height of row ${y + 1}`);
      expect(row.cells[0].text, rowClues[y], `${name} clue of row ${y + 1}`);
      expect(row.cells[0].align, 'right', `${name} row clue ${y + 1} alignment`);
      for (let x = 0; x < width; ++x) {
        const cell = row.cells[x + 1];
        const where = `${name} cell (${x + 1}, ${y + 1})`;
        if (t === 0) {
          expect(cell.text, '\u00a0', `${where} text`);
          expect(cell.background, 'rgba(0, 0, 0, 0)', `${where} colour`);
        } else {
          expect(cell.text, '\u3000', `${where} text (a full-width space)`);
          expect(cell.background, rgbText(cells[y][x] ? look.fill : look.empty), `${where} colour`);
        }
      }
    }
  });

  // The solution, read back as a picture from the colours alone, is the
  // picture's own grid.
  const solution = document.tables[1];
  if (solution && solution.rows.length === height + 1) {
    const readBack = solution.rows.slice(1).map((row) => row.cells.slice(1).map((cell) => cell.background === rgbText(look.fill)));
    if (show(readBack) !== show(cells)) problems.push('the solution on screen is not the picture');
  }
  return problems;
}

const defaultLook = {
  rowSeparator: ' ',
  columnSeparator: '\n',
  fill: '#000000',
  empty: '#FFFFFF',
  cellSize: '14',
  border: '1',
  cellspacing: null,
};

// A picture made here: an empty row and an empty column, a row of one long
// run, and pixels on both sides of the threshold (384 filled, 385 empty).
const D = 0x202020, L = 0xf0f0f0, T = 0x808080, U = 0x808081;
const madePicture = [
  [D, D, L, D, L, D, L],
  [L, L, L, L, L, L, L],
  [T, U, T, T, L, T, L],
  [D, D, D, D, D, D, L],
  [L, D, L, L, L, D, L],
];

const cases = [
  {
    name: 'cat',
    picture: readFileSync(join(repository, 'examples/cat.bmp')),
    settings: null,
    look: defaultLook,
    alsoFromFile: true,
  },
  { name: 'made', picture: writeBmp24(madePicture), settings: null, look: defaultLook, alsoFromFile: false },
  {
    name: 'heart',
    picture: readFileSync(join(repository, 'examples/heart.bmp')),
    settings: [
      '[Settings]',
      'SplitRowChar=、',
      'SplitColChar=・',
      'FillColor=#CC0033',
      'EmptyColor=#FFF0F0',
      'CellSize=20',
      'BorderStyle=border=1 cellspacing=0',
    ],
    look: {
      rowSeparator: '、',
      columnSeparator: '・',
      fill: '#CC0033',
      empty: '#FFF0F0',
      cellSize: '20',
      border: '1',
      cellspacing: '0',
    },
    alsoFromFile: true,
  },
];

let browser;
try {
  browser = await Browser.launch({ logPath: join(work, 'chromium.log') });
  console.log(`# ${browser.version}`);
  for (const testCase of cases) {
    let page;
    try {
      page = convert(testCase.name, testCase.picture, testCase.settings);
    } catch (error) {
      check(`${testCase.name}: velmora writes the page`, [String(error.message)]);
      continue;
    }
    const pixels = readBmp(testCase.picture);
    const readings = [
      {
        how: 'read as Shift_JIS',
        url: `http://velmora.invalid/${testCase.name}.html`,
        serve: { body: readFileSync(page), type: 'text/html; charset=Shift_JIS' },
      },
    ];
    if (testCase.alsoFromFile) readings.push({ how: 'opened from its file', url: pathToFileURL(page).href });
    for (const reading of readings) {
      let problems;
      try {
        const tab = await browser.open(reading.url, { serve: reading.serve });
        const document = await tab.evaluate(readTables);
        await tab.close();
        problems = comparePage(document, pixels, testCase.look);
      } catch (error) {
        problems = [String(error.stack || error)];
      }
      check(`${testCase.name}, ${reading.how}: Chromium shows the picture's puzzle and solution`, problems);
    }
  }
} catch (error) {
  check('Chromium starts', [String(error.stack || error)]);
} finally {
  if (browser) await browser.close();
  if (failed > 0) {
    try {
      console.log(readFileSync(join(work, 'chromium.log'), 'utf8').split('\n').slice(-15).join('\n'));
    } catch {
      // no log
    }
  }
  rmSync(work, { recursive: true, force: true });
}
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed === 0 ? 0 : 1);
