// The page's rows of the benchmarks, in headless Chromium driven as the
// browser test drives it: the time from Enter to the footer of a 50 MB story
// from the reader's files, against the browser's own read of that file and
// the native headless run; and the tab's memory while it shows that story,
// against a page that reads the file through its stream and keeps nothing.
//
// node bench/page_bench.mjs BUILD   (BUILD/web/letter.html, BUILD/letter)
import { execFileSync, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import { createRequire } from 'node:module';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, '..');
const build = path.resolve(process.argv[2] || path.join(root, 'build'));
const require = createRequire(path.join(root, 'tests/web/package.json'));
const { chromium } = require('playwright-core');

const ROUNDS = 5;
const MEGABYTES = 50;
const KEYS_TO_MENU = ['Enter', 'Enter', 'Enter', '1', 'Enter', '1'];

const work = fs.mkdtempSync(path.join(os.tmpdir(), 'letter-page-bench-'));
const story = path.join(work, 'newspapr.dat');
execFileSync('python3', [path.join(here, 'make_text.py'), story, String(MEGABYTES)]);

// The native headless run of the same keys, the fastest of a few.
function nativeMs() {
  let best = Infinity;
  for (let i = 0; i < 3; ++i) {
    const start = process.hrtime.bigint();
    const run = spawnSync(path.join(build, 'letter'), [], { cwd: work, input: '\r\r\r1\r1\r' });
    if (run.error) throw run.error;
    best = Math.min(best, Number(process.hrtime.bigint() - start) / 1e6);
  }
  return best;
}

async function main() {
  const browser = await chromium.launch({ executablePath: execFileSync('which', ['chromium'], { encoding: 'utf8' }).trim() });
  const rows = [];
  try {
    const page = await browser.newPage({ viewport: { width: 1366, height: 768 } });
    await page.goto(pathToFileURL(path.join(build, 'web', 'letter.html')).href);
    await page.waitForFunction(() => document.body.dataset.state === 'waiting');
    const kernels = await page.evaluate(() => {
      const input = document.createElement('input');
      input.type = 'file';
      input.id = 'bench-file';
      input.hidden = true;
      document.body.append(input);
      return document.body.dataset.kernels;
    });
    await page.setInputFiles('#bench-file', [story]);
    // Memory: the page showing the story against a page that only streams it.
    const held = async (on) => {
      const cdp = await on.context().newCDPSession(on);
      await cdp.send('HeapProfiler.collectGarbage');
      const usage = await cdp.send('Runtime.getHeapUsage');
      const module = await on.evaluate(() => (typeof HEAPU8 === 'object' ? HEAPU8.length : 0));
      await cdp.detach();
      return usage.usedSize + (usage.backingStorageSize || 0) + module;
    };
    const letterBefore = await held(page);
    await page.setInputFiles('#pick-files', [story]);
    await page.waitForFunction(() => document.body.dataset.state === 'waiting' &&
      document.getElementById('drive').textContent.includes("1 of the letter's 75"), null, { timeout: 120000 });

    const ratios = [];
    let last = null;
    for (let round = 0; round < ROUNDS; ++round) {
      // The browser's own read of the file through its stream, keeping nothing.
      const streamMs = await page.evaluate(async () => {
        const file = document.getElementById('bench-file').files[0];
        const start = performance.now();
        const reader = file.stream().getReader();
        for (;;) if ((await reader.read()).done) break;
        return performance.now() - start;
      });
      const native = nativeMs();
      await page.click('#again').catch(() => {});
      await page.waitForFunction(() => document.body.dataset.state === 'waiting');
      await page.focus('#keys');
      for (const key of KEYS_TO_MENU) await page.keyboard.press(key);
      await page.waitForFunction(() => document.body.dataset.state === 'waiting');
      // From the Enter that opens the story to its footer on the screen.
      const pageMs = await page.evaluate(() => new Promise((resolve) => {
        const screen = document.getElementById('screen');
        let start = 0;
        const observer = new MutationObserver(() => {
          if (start > 0 && screen.textContent.includes('---- Press Enter ----') && document.body.dataset.state === 'waiting') {
            observer.disconnect();
            resolve(performance.now() - start);
          }
        });
        observer.observe(document.body, { subtree: true, childList: true, characterData: true, attributes: true });
        start = performance.now();
        document.getElementById('keys').dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true }));
      }));
      await page.keyboard.press('Control+c');
      ratios.push(pageMs / (streamMs + 2 * native));
      last = { pageMs, streamMs, native };
    }
    ratios.sort((a, b) => a - b);
    const spread = `${ratios[0].toFixed(2)} / ${ratios[ratios.length >> 1].toFixed(2)} / ${ratios[ratios.length - 1].toFixed(2)}`;
    rows.push([`the page (${kernels} kernels): a ${MEGABYTES} MB story from the reader's files, Enter to footer / ` +
               `(the browser's stream read of it + 2x the native headless run) (${last.pageMs.toFixed(0)} ms / ` +
               `${last.streamMs.toFixed(0)} ms + 2x ${last.native.toFixed(0)} ms)`, spread, 'at most 1', ratios[ratios.length - 1] <= 1]);

    await page.click('#again');
    await page.waitForFunction(() => document.body.dataset.state === 'waiting');
    await page.focus('#keys');
    for (const key of [...KEYS_TO_MENU, 'Enter']) await page.keyboard.press(key);
    await page.waitForFunction(() => document.getElementById('screen').textContent.includes('---- Press Enter ----'));
    const letterBytes = await held(page) - letterBefore;
    const reference = await browser.newPage();
    await reference.setContent('<input type="file" id="f">');
    await reference.setInputFiles('#f', [story]);
    const referenceBefore = await held(reference);
    await reference.evaluate(async () => {
      const reader = document.getElementById('f').files[0].stream().getReader();
      for (;;) if ((await reader.read()).done) break;
    });
    const referenceBytes = await held(reference) - referenceBefore;
    const more = (letterBytes - referenceBytes) / (1 << 20);
    rows.push([`the page: what the tab's memory grows by to show the ${MEGABYTES} MB story, after a collection, its ` +
               `module's memory included / the growth of a page that reads the file through its stream and keeps ` +
               `nothing (${(letterBytes / (1 << 20)).toFixed(1)} MiB / ${(referenceBytes / (1 << 20)).toFixed(1)} MiB)`,
               `${more.toFixed(1)} MiB more`, 'at most 8 MiB more', more <= 8]);
  } finally {
    await browser.close();
    fs.rmSync(work, { recursive: true, force: true });
  }
  for (const [what, figure, bar, met] of rows) console.log(`| ${what} | ${figure} | ${bar} | ${met ? 'yes' : 'no'} |`);
}

await main();
