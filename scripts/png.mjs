// A small PNG writer: 8-bit RGB or RGBA, no interlacing, filter 0 rows.

import { deflateSync } from 'node:zlib';

const crcTable = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});

function crc32(bytes) {
  let c = 0xffffffff;
  for (const byte of bytes) c = crcTable[(c ^ byte) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

function chunk(type, data) {
  const length = Buffer.alloc(4);
  length.writeUInt32BE(data.length);
  const body = Buffer.concat([Buffer.from(type, 'latin1'), data]);
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(body));
  return Buffer.concat([length, body, crc]);
}

// Rows of pixel values, top row first: 0xRRGGBB, or 0xAARRGGBB with
// `alpha`. Each pixel becomes a `scale` × `scale` square.
export function encodePng(rows, { scale = 1, alpha = false } = {}) {
  const channels = alpha ? 4 : 3;
  const width = rows[0].length * scale;
  const height = rows.length * scale;
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header[8] = 8; // bits per sample
  header[9] = alpha ? 6 : 2; // RGBA or RGB
  const lines = [];
  for (const row of rows) {
    const line = Buffer.alloc(1 + width * channels); // filter 0, then the pixels
    row.forEach((value, x) => {
      for (let i = 0; i < scale; ++i) {
        const at = 1 + (x * scale + i) * channels;
        line[at] = (value >>> 16) & 0xff;
        line[at + 1] = (value >>> 8) & 0xff;
        line[at + 2] = value & 0xff;
        if (alpha) line[at + 3] = (value >>> 24) & 0xff;
      }
    });
    for (let i = 0; i < scale; ++i) lines.push(line);
  }
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk('IHDR', header),
    chunk('IDAT', deflateSync(Buffer.concat(lines), { level: 9 })),
    chunk('IEND', Buffer.alloc(0)),
  ]);
}
