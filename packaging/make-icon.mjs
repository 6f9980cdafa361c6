// Draws velmora's icon: a small solved puzzle, a heart of filled cells on a
// 7 × 7 grid. Writes packaging/icons/velmora.svg and the PNG sizes the
// desktop's icon theme looks for; the results are committed, so this is
// only needed to change the icon.
//
//   node packaging/make-icon.mjs

import { writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { encodePng } from '../scripts/png.mjs';

const folder = join(dirname(fileURLToPath(import.meta.url)), 'icons');

const HEART = ['.##.##.', '#######', '#######', '#######', '.#####.', '..###..', '...#...'];
const PAPER = 0xfffdf6;
const FILL = 0xc0283c;
const LINE = 0x6b5a4a;
// In units of a 16 × 16 canvas: the grid fills 1..15, each cell 2 units.
const ORIGIN = 1;
const CELL = 2;
const CELLS = HEART.length;

function svg() {
  const parts = [
    '<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" viewBox="0 0 16 16">',
    `  <rect x="${ORIGIN}" y="${ORIGIN}" width="${CELL * CELLS}" height="${CELL * CELLS}" fill="#${PAPER.toString(16)}"/>`,
  ];
  HEART.forEach((row, y) =>
    [...row].forEach((c, x) => {
      if (c === '#') {
        parts.push(
          `  <rect x="${ORIGIN + CELL * x}" y="${ORIGIN + CELL * y}" width="${CELL}" height="${CELL}" fill="#${FILL.toString(16)}"/>`,
        );
      }
    }),
  );
  const lines = [];
  for (let i = 0; i <= CELLS; ++i) {
    const at = ORIGIN + CELL * i;
    lines.push(`M${at} ${ORIGIN}V${ORIGIN + CELL * CELLS}M${ORIGIN} ${at}H${ORIGIN + CELL * CELLS}`);
  }
  parts.push(`  <path d="${lines.join('')}" stroke="#${LINE.toString(16)}" stroke-width="0.125" fill="none"/>`);
  parts.push('</svg>', '');
  return parts.join('\n');
}

// The same drawing at `size` pixels: lines one pixel wide (two from 128 up)
// on the cell edges, transparent around the grid.
function png(size) {
  const unit = size / 16;
  const line = size >= 128 ? 2 : 1;
  const start = ORIGIN * unit;
  const step = CELL * unit;
  const end = start + step * CELLS;
  const rows = [];
  for (let py = 0; py < size; ++py) {
    const row = [];
    for (let px = 0; px < size; ++px) {
      if (px < start - line / 2 || px >= end + line / 2 || py < start - line / 2 || py >= end + line / 2) {
        row.push(0x00000000);
        continue;
      }
      const onLine = (p) => {
        const offset = (((p - start + line / 2) % step) + step) % step;
        return offset < line;
      };
      const cx = Math.min(CELLS - 1, Math.max(0, Math.floor((px - start) / step)));
      const cy = Math.min(CELLS - 1, Math.max(0, Math.floor((py - start) / step)));
      const colour = onLine(px) || onLine(py) ? LINE : HEART[cy][cx] === '#' ? FILL : PAPER;
      row.push((0xff000000 | colour) >>> 0);
    }
    rows.push(row);
  }
  return encodePng(rows, { alpha: true });
}

writeFileSync(join(folder, 'velmora.svg'), svg());
for (const size of [16, 32, 48, 128, 256]) writeFileSync(join(folder, `velmora-${size}.png`), png(size));
