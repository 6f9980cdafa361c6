// Drives headless Chromium through its DevTools protocol over a pipe
// (--remote-debugging-pipe: messages are JSON texts ended by a NUL, written
// to Chromium's descriptor 3 and read from its descriptor 4). No network
// port, no npm packages: only Node's own modules.

import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync, openSync, closeSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

export const chromiumFlags = [
  '--headless',
  '--no-sandbox', // the tests run as root, where Chromium's sandbox cannot start
  '--disable-gpu',
  '--no-first-run',
  '--no-default-browser-check',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
  '--disable-extensions',
  '--hide-scrollbars',
  '--lang=ja', // as a Japanese system would open the page
];

export class Browser {
  // Starts Chromium with a fresh profile; its own messages go to `logPath`.
  static async launch({ executable = process.env.CHROMIUM || '/usr/bin/chromium', logPath } = {}) {
    const profile = mkdtempSync(join(tmpdir(), 'velmora-chromium-'));
    const log = logPath ? openSync(logPath, 'a') : 'ignore';
    const child = spawn(
      executable,
      [...chromiumFlags, `--user-data-dir=${profile}`, '--remote-debugging-pipe', 'about:blank'],
      {
        stdio: ['ignore', log, log, 'pipe', 'pipe'],
        env: { ...process.env, LANG: 'ja_JP.UTF-8', LANGUAGE: 'ja' },
      },
    );
    if (typeof log === 'number') closeSync(log);
    const browser = new Browser(child, profile);
    const version = await browser.send('Browser.getVersion');
    browser.version = version.product;
    return browser;
  }

  constructor(child, profile) {
    this.child = child;
    this.profile = profile;
    this.nextId = 0;
    this.pending = new Map();
    this.listeners = [];
    this.buffer = Buffer.alloc(0);
    this.exited = new Promise((resolve) => child.once('exit', resolve));
    child.once('exit', (code, signal) => {
      for (const { reject } of this.pending.values()) {
        reject(new Error(`Chromium ended (status ${code}, signal ${signal}); see its log`));
      }
      this.pending.clear();
    });
    child.stdio[4].on('data', (chunk) => this.receive(chunk));
  }

  receive(chunk) {
    this.buffer = Buffer.concat([this.buffer, chunk]);
    for (let end; (end = this.buffer.indexOf(0)) >= 0; ) {
      const message = JSON.parse(this.buffer.subarray(0, end).toString('utf8'));
      this.buffer = this.buffer.subarray(end + 1);
      if (message.id !== undefined && this.pending.has(message.id)) {
        const { resolve, reject, method } = this.pending.get(message.id);
        this.pending.delete(message.id);
        if (message.error) reject(new Error(`${method}: ${message.error.message}`));
        else resolve(message.result);
      } else if (message.method) {
        for (const listener of this.listeners) listener(message);
      }
    }
  }

  send(method, params = {}, sessionId = undefined) {
    const id = ++this.nextId;
    const message = { id, method, params };
    if (sessionId) message.sessionId = sessionId;
    return new Promise((resolve, reject) => {
      this.pending.set(id, { resolve, reject, method });
      this.child.stdio[3].write(JSON.stringify(message) + '\0');
    });
  }

  // The next event `method` of the session, once it has happened.
  nextEvent(method, sessionId) {
    return new Promise((resolve) => {
      const listener = (message) => {
        if (message.method === method && message.sessionId === sessionId) {
          this.listeners = this.listeners.filter((l) => l !== listener);
          resolve(message.params);
        }
      };
      this.listeners.push(listener);
    });
  }

  // Calls `fn` with the parameters of each event `method` of the session.
  on(method, sessionId, fn) {
    this.listeners.push((message) => {
      if (message.method === method && message.sessionId === sessionId) fn(message.params);
    });
  }

  // Opens `url` in a new tab and resolves once its load event has fired.
  // With `serve`, nothing is fetched: the tab's request for `url` is
  // answered with serve.body and the header "Content-Type: serve.type", and
  // every other request fails.
  async open(url, { width = 1200, height = 900, serve = undefined } = {}) {
    const { targetId } = await this.send('Target.createTarget', { url: 'about:blank' });
    const { sessionId } = await this.send('Target.attachToTarget', { targetId, flatten: true });
    const page = new Page(this, targetId, sessionId);
    await page.send('Page.enable');
    if (serve) {
      this.on('Fetch.requestPaused', sessionId, ({ requestId, request }) => {
        const answer =
          request.url === url
            ? page.send('Fetch.fulfillRequest', {
                requestId,
                responseCode: 200,
                responseHeaders: [{ name: 'Content-Type', value: serve.type }],
                body: serve.body.toString('base64'),
              })
            : page.send('Fetch.failRequest', { requestId, errorReason: 'BlockedByClient' });
        answer.catch(() => {});
      });
      await page.send('Fetch.enable', { patterns: [{ urlPattern: '*', requestStage: 'Request' }] });
    }
    await page.send('Emulation.setDeviceMetricsOverride', { width, height, deviceScaleFactor: 1, mobile: false });
    const loaded = this.nextEvent('Page.loadEventFired', sessionId);
    const navigation = await page.send('Page.navigate', { url });
    if (navigation.errorText) throw new Error(`cannot open ${url}: ${navigation.errorText}`);
    await loaded;
    return page;
  }

  async close() {
    try {
      await Promise.race([this.send('Browser.close'), this.exited]);
    } catch {
      // already gone
    }
    if (this.child.exitCode === null && this.child.signalCode === null) this.child.kill('SIGKILL');
    await this.exited;
    // Chromium's helper processes may still be writing into the profile
    // for a moment after the browser itself has gone.
    try {
      rmSync(this.profile, { recursive: true, force: true, maxRetries: 10 });
    } catch {
      // a temporary folder left behind
    }
  }
}

export class Page {
  constructor(browser, targetId, sessionId) {
    this.browser = browser;
    this.targetId = targetId;
    this.sessionId = sessionId;
  }

  send(method, params = {}) {
    return this.browser.send(method, params, this.sessionId);
  }

  // Runs `fn` in the page with `argument` and returns its JSON result.
  async evaluate(fn, argument) {
    const result = await this.send('Runtime.evaluate', {
      expression: `(${fn.toString()})(${JSON.stringify(argument)})`,
      returnByValue: true,
      awaitPromise: true,
    });
    if (result.exceptionDetails) {
      throw new Error(`in the page: ${result.exceptionDetails.exception?.description ?? result.exceptionDetails.text}`);
    }
    return result.result.value;
  }

  // A PNG of the page's content: laid out in a window wide enough that
  // nothing wraps, then cut to the content and the body's margin.
  async screenshot() {
    await this.send('Emulation.setDeviceMetricsOverride', { width: 4000, height: 1000, deviceScaleFactor: 1, mobile: false });
    const size = await this.evaluate(() => {
      let right = 0;
      let bottom = 0;
      for (const element of document.querySelectorAll("table")) {
        const box = element.getBoundingClientRect();
        right = Math.max(right, box.right);
        bottom = Math.max(bottom, box.bottom);
      }
      const margin = parseFloat(getComputedStyle(document.body).marginLeft) || 0;
      return { width: Math.ceil(right + margin), height: Math.ceil(bottom + margin) };
    });
    await this.send('Emulation.setDeviceMetricsOverride', { ...size, deviceScaleFactor: 1, mobile: false });
    const { data } = await this.send('Page.captureScreenshot', {
      format: 'png',
      clip: { x: 0, y: 0, ...size, scale: 1 },
      captureBeyondViewport: true,
    });
    return Buffer.from(data, 'base64');
  }

  async close() {
    await this.browser.send('Target.closeTarget', { targetId: this.targetId });
  }
}
