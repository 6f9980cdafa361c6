// Pictures for the README: the page of an example as Chromium shows it, and
// the example picture itself, enlarged so that each pixel is a square.
//
//   node scripts/render-page.mjs PAGE.html PICTURE.bmp PAGE.png PICTURE.png
//
// The page is handed to Chromium as Shift_JIS, as a Japanese system reads
// it (see tests/browser/check-pages.mjs).

import { readFileSync, writeFileSync } from 'node:fs';
import { Browser } from '../tests/browser/chromium.mjs';
import { readBmp } from '../tests/browser/picture.mjs';
import { encodePng } from './png.mjs';

const [pagePath, picturePath, pagePng, picturePng] = process.argv.slice(2);
if (!picturePng) {
  console.error('usage: node scripts/render-page.mjs PAGE.html PICTURE.bmp PAGE.png PICTURE.png');
  process.exit(64);
}

writeFileSync(picturePng, encodePng(readBmp(readFileSync(picturePath)), { scale: 8 }));

const browser = await Browser.launch({ logPath: '/dev/null' });
try {
  const url = 'http://velmora.invalid/page.html';
  const tab = await browser.open(url, {
    width: 400,
    height: 300,
    serve: { body: readFileSync(pagePath), type: 'text/html; charset=Shift_JIS' },
  });
  const characterSet = await tab.evaluate(() => document.characterSet);
  if (characterSet !== 'Shift_JIS') throw new Error(`the page was read as ${characterSet}`);
  writeFileSync(pagePng, await tab.screenshot());
} finally {
  await browser.close();
}
