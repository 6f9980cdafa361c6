// Headless Chromium (Debian's, /usr/bin/chromium) driven with playwright-core,
// and the site's page as the tests and measurements use it: a picture
// dropped or picked, the page's state awaited, its downloads read back.

import { mkdtempSync, rmSync, readFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { basename, join } from 'node:path';
import { chromium } from 'playwright-core';

export const chromiumFlags = [
  '--no-sandbox', // the tests run as root, where Chromium's sandbox cannot start
  '--disable-gpu',
  '--disable-quic',
  '--no-first-run',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
];

// A browser with a new, empty profile. `requests` collects every request
// the browser makes for its pages and workers: {url, at} (performance.now()).
export async function launch({ executable = process.env.CHROMIUM || '/usr/bin/chromium', width = 1280, height = 900 } = {}) {
  const profile = mkdtempSync(join(tmpdir(), 'velmora-web-profile-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: executable,
    headless: true,
    args: chromiumFlags,
    acceptDownloads: true,
    viewport: { width, height },
    locale: 'ja-JP',
  });
  const requests = [];
  context.on('request', (request) => requests.push({ url: request.url(), at: performance.now() }));
  return {
    context,
    requests,
    async close() {
      await context.close();
      rmSync(profile, { recursive: true, force: true });
    },
  };
}

export class SitePage {
  constructor(page) {
    this.page = page;
    this.errors = [];
    page.on('pageerror', (error) => this.errors.push(error.message));
    page.on('console', (message) => {
      if (message.type() === 'error') this.errors.push(message.text());
    });
  }

  static async open(browser, url) {
    const site = new SitePage(await browser.context.newPage());
    await site.page.goto(url);
    await site.page.waitForSelector('body[data-state=ready]', { timeout: 60000 });
    return site;
  }

  state() {
    return this.page.evaluate(() => document.body.dataset.state);
  }

  // Waits until the job that has started is over; returns the final state.
  async finished(timeout = 300000) {
    await this.page.waitForFunction(() => document.body.dataset.state !== 'working', null, {
      timeout,
      polling: 100,
    });
    return this.state();
  }

  // Drops a file onto the drop area, as a user drags one from a folder.
  async drop(name, bytes) {
    await this.page.evaluate(
      ({ name: fileName, data }) => {
        const raw = atob(data);
        const array = new Uint8Array(raw.length);
        for (let i = 0; i < raw.length; ++i) array[i] = raw.charCodeAt(i);
        const transfer = new DataTransfer();
        transfer.items.add(new File([array], fileName, { type: 'image/bmp' }));
        const area = document.getElementById('drop');
        area.dispatchEvent(new DragEvent('dragover', { dataTransfer: transfer, bubbles: true, cancelable: true }));
        area.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
      },
      { name, data: Buffer.from(bytes).toString('base64') },
    );
  }

  // Picks a file with the page's file chooser.
  async pick(path) {
    await this.page.setInputFiles('#picture-file', { name: basename(path), mimeType: 'image/bmp', buffer: readFileSync(path) });
  }

  // The settings file, in the section a user opens for it.
  async pickSettings(name, bytes) {
    await this.openSettings();
    await this.page.setInputFiles('#settings-file', { name, mimeType: 'text/plain', buffer: Buffer.from(bytes) });
    await this.page.waitForFunction((n) => document.getElementById('settings-name').textContent === n, name);
  }

  async clearSettings() {
    await this.openSettings();
    await this.page.click('#settings-clear');
  }

  async openSettings() {
    if (!(await this.page.locator('#settings').evaluate((details) => details.open))) {
      await this.page.click('#settings summary');
    }
  }

  // The bytes of the download the page offers as `name`; null when it
  // offers none.
  async download(name) {
    const link = this.page.locator(`a[data-file="${name}"]`);
    if ((await link.count()) === 0) return null;
    const [download] = await Promise.all([this.page.waitForEvent('download'), link.first().click()]);
    const path = await download.path();
    const bytes = readFileSync(path);
    await download.delete();
    return bytes;
  }

  text(selector) {
    return this.page.locator(selector).innerText();
  }

  async repair({ line = false } = {}) {
    await this.page.setChecked('#repair-line', line);
    await this.page.click('#repair');
    return this.finished();
  }
}
