// What a page must show for a picture, worked out here on its own from the
// BMP file's bytes: which cells are filled, and the clues of each row and
// column.

import { spawnSync } from 'node:child_process';
import { fileURLToPath } from 'node:url';

// Reads an uncompressed BMP with the 40-byte header (1, 4 or 8 bits with a
// colour table, or 24 bits; bottom-up or top-down) into rows of 0xRRGGBB
// values, top row first. The bundled examples are such files.
export function readBmp(bytes) {
  if (bytes.toString('latin1', 0, 2) !== 'BM') throw new Error('not a BMP file');
  const offBits = bytes.readUInt32LE(10);
  const headerSize = bytes.readUInt32LE(14);
  const width = bytes.readInt32LE(18);
  const height = bytes.readInt32LE(22);
  const bitCount = bytes.readUInt16LE(28);
  const compression = bytes.readUInt32LE(30);
  if (headerSize !== 40 || compression !== 0 || ![1, 4, 8, 24].includes(bitCount)) {
    throw new Error('the browser test reads uncompressed 1-, 4-, 8- and 24-bit pictures only');
  }
  const colours = bytes.readUInt32LE(46) || (bitCount <= 8 ? 1 << bitCount : 0);
  const palette = [];
  for (let i = 0; i < colours && bitCount <= 8; ++i) palette.push(bytes.readUInt32LE(14 + 40 + 4 * i) & 0xffffff);
  const rowCount = Math.abs(height);
  const stride = Math.ceil((width * bitCount) / 32) * 4;
  const rows = [];
  for (let y = 0; y < rowCount; ++y) {
    const start = offBits + (height > 0 ? rowCount - 1 - y : y) * stride;
    const row = [];
    for (let x = 0; x < width; ++x) {
      if (bitCount === 24) {
        row.push((bytes[start + 3 * x + 2] << 16) | (bytes[start + 3 * x + 1] << 8) | bytes[start + 3 * x]);
      } else {
        const bit = x * bitCount;
        const index = (bytes[start + (bit >> 3)] >> (8 - bitCount - (bit & 7))) & ((1 << bitCount) - 1);
        row.push(palette[index]);
      }
    }
    rows.push(row);
  }
  return rows;
}

// Writes rows of 0xRRGGBB values (top row first) as a bottom-up 24-bit BMP,
// by the scripts' one BMP writer, scripts/bmp.py.
export function writeBmp24(rows) {
  const writer = fileURLToPath(new URL('../../scripts/bmp.py', import.meta.url));
  const run = spawnSync('python3', [writer], { input: JSON.stringify({ bitCount: 24, rows }) });
  if (run.status !== 0) throw new Error(`${writer}: status ${run.status}, said ${run.stderr}`);
  return run.stdout;
}

// A pixel whose red, green and blue add up to at most 384 is a filled cell.
export function cellsOf(pixels) {
  return pixels.map((row) => row.map((rgb) => ((rgb >> 16) & 0xff) + ((rgb >> 8) & 0xff) + (rgb & 0xff) <= 384));
}

// The lengths of the runs of filled cells in a line, in order.
export function runsOf(line) {
  const runs = [];
  let run = 0;
  for (const filled of line) {
    if (filled) {
      ++run;
    } else if (run > 0) {
      runs.push(run);
      run = 0;
    }
  }
  if (run > 0) runs.push(run);
  return runs;
}

export function rowRuns(cells) {
  return cells.map(runsOf);
}

export function columnRuns(cells) {
  return cells[0].map((_, x) => runsOf(cells.map((row) => row[x])));
}
