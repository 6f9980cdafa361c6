// The read-me's picture of the site at work (docs/images/web.png): the
// example cat checked and repaired, in headless Chromium.
//
//   node tests/web/screenshot.mjs SITE-FOLDER OUTPUT.png

import { readFileSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

import { launch, SitePage } from './browser.mjs';
import { serveFolder } from './serve.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const [siteArgument, output] = process.argv.slice(2);
const server = await serveFolder(resolve(siteArgument));
// Tall enough for the page's frame: a frame of another process is left out
// of a whole-page capture.
const browser = await launch({ width: 1280, height: 1560 });
try {
  const page = await SitePage.open(browser, `${server.origin}/`);
  await page.drop('cat.bmp', readFileSync(join(here, '..', '..', 'examples', 'cat.bmp')));
  await page.finished();
  await page.repair({ line: false });
  await page.page.frameLocator('#page-frame').locator('td').first().waitFor();
  await page.page.screenshot({ path: output });
} finally {
  await browser.close();
  await server.close();
}
