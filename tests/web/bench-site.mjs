// Measures the site in headless Chromium against the native programs
// (scripts/bench-web.sh): the page's load from a local server, and for each
// picture velmora's page, velmora-check's check and its repairs (REPAIRS=0:
// not), in the
// browser (the program's run in the worker, as the page's run log gives it)
// and natively (the process, started to ended). Medians of RUNS runs.
// Prints a Markdown table.
//
//   node tests/web/bench-site.mjs SITE-FOLDER NATIVE-BUILD-FOLDER PICTURE.bmp...

import { spawnSync } from 'node:child_process';
import { copyFileSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { basename, join, resolve } from 'node:path';

import { launch, SitePage } from './browser.mjs';
import { serveFolder } from './serve.mjs';

const [siteArgument, nativeArgument, ...pictures] = process.argv.slice(2);
const runs = Number(process.env.RUNS || 3);
const loads = Number(process.env.LOADS || 5);
// REPAIRS=0 leaves the repairs out (a 2000 x 2000 drawing's run out the
// time limit, in both).
const repairs = process.env.REPAIRS !== '0';
const site = resolve(siteArgument);
const native = resolve(nativeArgument);

const median = (values) => {
  if (values.length === 0) return NaN;
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};
const seconds = (ms) => Number.isNaN(ms) ? '–' : (ms >= 1000 ? `${(ms / 1000).toFixed(2)} s` : `${ms.toFixed(ms >= 100 ? 0 : 1)} ms`);

function nativeMilliseconds(program, args, picture) {
  const folder = mkdtempSync(join(tmpdir(), 'velmora-web-bench-'));
  copyFileSync(picture, join(folder, basename(picture)));
  const times = [];
  for (let i = 0; i < runs; ++i) {
    const started = process.hrtime.bigint();
    const result = spawnSync(join(native, program), [...args, basename(picture)], { cwd: folder, maxBuffer: 1 << 30 });
    times.push(Number(process.hrtime.bigint() - started) / 1e6);
    if (result.status === null) throw new Error(`${program} ended by a signal`);
  }
  rmSync(folder, { recursive: true, force: true });
  return median(times);
}

// The program's run (and the instance's start) of each of the page's runs
// whose arguments satisfy `which`.
async function browserRuns(page, which) {
  const log = await page.page.evaluate(() => window.velmoraRuns);
  return log.filter((entry) => which(entry.args));
}

async function main() {
  const server = await serveFolder(site);
  const results = { load: [], ready: [], start: [] };
  try {
    // Loading: each time a new browser with an empty profile (nothing cached).
    for (let i = 0; i < loads; ++i) {
      const browser = await launch();
      const page = await SitePage.open(browser, `${server.origin}/`);
      const timing = await page.page.evaluate(() => ({
        load: performance.getEntriesByType('navigation')[0].loadEventEnd,
        ready: Number(document.body.dataset.readyAt),
      }));
      results.load.push(timing.load);
      results.ready.push(timing.ready);
      await browser.close();
    }

    const browser = await launch();
    const page = await SitePage.open(browser, `${server.origin}/`);
    const rows = [];
    for (const picture of pictures) {
      const name = basename(picture);
      const bytes = readFileSync(picture);
      const row = { name, page: [], check: [], repair: [], line: [] };
      for (let i = 0; i < runs; ++i) {
        await page.drop(name, bytes);
        await page.finished(600000);
        if (repairs) {
          await page.repair({ line: false });
          await page.repair({ line: true });
        }
      }
      const log = await browserRuns(page, (args) => args.includes(name));
      const of = (test) => log.filter((entry) => test(entry.args)).map((entry) => entry.milliseconds);
      row.page = median(of((args) => args[0] === 'velmora'));
      row.check = median(of((args) => args[0] === 'velmora-check' && !args.includes('--repair')));
      row.repair = median(of((args) => args.includes('--repair') && !args.includes('--line')));
      row.line = median(of((args) => args.includes('--line')));
      results.start.push(...log.map((entry) => entry.startMilliseconds));
      row.nativePage = nativeMilliseconds('velmora', [], picture);
      row.nativeCheck = nativeMilliseconds('velmora-check', [], picture);
      row.nativeRepair = repairs ? nativeMilliseconds('velmora-check', ['--repair'], picture) : NaN;
      row.nativeLine = repairs ? nativeMilliseconds('velmora-check', ['--repair', '--line'], picture) : NaN;
      rows.push(row);
      await page.page.evaluate(() => window.velmoraRuns.splice(0));
    }
    await browser.close();

    const ratio = (a, b) => (Number.isNaN(a / b) ? '–' : `${(a / b).toFixed(1)}×`);
    console.log(`Chromium, ${runs} runs each, medians; native: ${native}\n`);
    console.log(
      '| picture | page: browser | native | ratio | check: browser | native | ratio | repair: browser | native | ratio | repair --line: browser | native | ratio |',
    );
    console.log('|---|---|---|---|---|---|---|---|---|---|---|---|---|');
    for (const r of rows) {
      console.log(
        `| ${r.name} | ${seconds(r.page)} | ${seconds(r.nativePage)} | ${ratio(r.page, r.nativePage)} | ${seconds(r.check)} | ${seconds(r.nativeCheck)} | ${ratio(r.check, r.nativeCheck)} | ` +
          `${seconds(r.repair)} | ${seconds(r.nativeRepair)} | ${ratio(r.repair, r.nativeRepair)} | ` +
          `${seconds(r.line)} | ${seconds(r.nativeLine)} | ${ratio(r.line, r.nativeLine)} |`,
      );
    }
    console.log(
      `\nPage load from ${server.origin} (empty profile, ${loads} loads, medians): load event ${seconds(median(results.load))}, ` +
        `ready to take a picture (module compiled, worker started) ${seconds(median(results.ready))}. ` +
        `Starting a fresh instance for a run: ${seconds(median(results.start))} (median of ${results.start.length}).`,
    );
  } finally {
    await server.close();
  }
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
