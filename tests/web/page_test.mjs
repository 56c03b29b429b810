// The letter's page in headless Chromium: its screens, colours, keys, endings
// and the reader's own disk, each compared with the terminal build's headless
// run of the same keys on the same disk; its layout at every size from a small
// window to 4K and on a phone either way up, its own font, its input methods,
// what a screen reader gets, and what it says when it cannot run.
//
// Run by CTest with LETTER_PAGE (build/web/letter.html), LETTER_PROGRAM
// (build/letter) and LETTER_OUTPUT (where the screenshots go) set.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { chromium } from 'playwright-core';

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, '../..');
const pagePath = process.env.LETTER_PAGE || path.join(root, 'build/web/letter.html');
const program = process.env.LETTER_PROGRAM || path.join(root, 'build/letter');
const output = process.env.LETTER_OUTPUT || path.dirname(pagePath);
const chromiumPath = process.env.LETTER_CHROMIUM || execFileSync('which', ['chromium'], { encoding: 'utf8' }).trim();

// The page's drive A is the sample disk when the build had one.
const sampleDisk = path.join(root, 'disk');
const embeddedDisk = fs.existsSync(sampleDisk) && fs.readdirSync(sampleDisk).length > 0
  ? sampleDisk : fs.mkdtempSync(path.join(os.tmpdir(), 'letter-empty-'));

// PC colours as the page must show them.
const LightBlue = 'rgb(85, 85, 255)';
const LightGreen = 'rgb(85, 255, 85)';
const LightRed = 'rgb(255, 85, 85)';
const White = 'rgb(255, 255, 255)';
const Black = 'rgb(0, 0, 0)';

const CR = '\r';
const CTRL_C = '\x03';
const INTRO = CR + CR + CR;

// ---- A disk of the reader's own -------------------------------------------

function lines(prefix, count) {
  return Array.from({ length: count }, (_, i) => `${prefix} line ${i + 1}`).join('\r\n') + '\r\n';
}

// Names in both cases, as files copied off a floppy come; box-drawing bytes of
// code page 437; a Ctrl-Z after which nothing may be shown.
const readerFiles = {
  'NEWSPAPR.DAT': Buffer.concat([
    Buffer.from('Paper Route\r\n', 'latin1'),
    Buffer.from([0xc9, 0xcd, 0xcd, 0xbb, 0x0d, 0x0a, 0xc8, 0xcd, 0xcd, 0xbc, 0x20, 0x01, 0xb0, 0xb1, 0xb2, 0x0d, 0x0a]),
    Buffer.from('The end.\r\n\x1aNEVER SHOWN\r\n', 'latin1'),
  ]),
  'just.dat': Buffer.from(lines('Just Because', 30), 'latin1'),
  'Ac.Dat': Buffer.from(lines('Abstinence', 25), 'latin1'),
};

let readerDisk;

function makeReaderDisk() {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'letter-disk-'));
  for (const [name, bytes] of Object.entries(readerFiles)) fs.writeFileSync(path.join(folder, name), bytes);
  // A file that is none of the letter's, as a reader's folder holds them.
  fs.writeFileSync(path.join(folder, 'README.TXT'), 'About these files.\r\n');
  return folder;
}

// ---- The terminal build ------------------------------------------------------

// The headless program's final screen for the same keys: Enter as a carriage
// return, Ctrl-C as byte 3, Ctrl and a letter as its control code.
function terminal(keys, folder) {
  const run = spawnSync(program, [], { cwd: folder, input: Buffer.from(keys, 'utf8'), timeout: 20000 });
  assert.equal(run.error, undefined, `the terminal build ran: ${run.error}`);
  const rows = run.stdout.toString('utf8').split('\n').slice(0, 25);
  return { rows, code: run.status };
}

// ---- The page ----------------------------------------------------------------

let browser;
let browserTmp;  // a TMPDIR of its own for Chromium, where the given one is too long
let page;

async function idle(on = page) {
  await on.waitForFunction(() => ['waiting', 'ended'].includes(document.body.dataset.state));
}

async function press(keys, on = page) {
  for (const key of keys) {
    if (key === CR) await on.keyboard.press('Enter');
    else if (key === '\x7f') await on.keyboard.press('Backspace');
    else if (key === '\x1b') await on.keyboard.press('Escape');
    else if (key.charCodeAt(0) < 32) await on.keyboard.press('Control+' + String.fromCharCode(key.charCodeAt(0) + 96));
    else await on.keyboard.type(key);
  }
  await idle(on);
}

// The 25 rows as the element's text, trailing blanks dropped as the terminal
// build drops them.
async function rows(on = page) {
  const text = await on.locator('#screen').textContent();
  const all = text.split('\n');
  assert.equal(all.length, 25, 'the screen has 25 rows');
  for (const row of all) assert.equal([...row].length, 80, 'every row has 80 cells');
  return all.map((row) => row.replace(/ +$/, ''));
}

// Files dropped on the page, as a reader drops them from a file manager.
async function drop(on, files) {
  await on.evaluate((list) => {
    const transfer = new DataTransfer();
    for (const file of list) {
      const bytes = Uint8Array.from(atob(file.base64), (c) => c.charCodeAt(0));
      transfer.items.add(new File([bytes], file.name));
    }
    document.body.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
  }, files.map((f) => ({ name: f.name, base64: Buffer.from(f.bytes || f.text, f.bytes ? undefined : 'latin1').toString('base64') })));
}

// Each row as runs of text in one rendered colour, blanks left out.
async function colours(row) {
  return page.evaluate((index) => {
    const runs = [];
    let current = 0;
    for (const node of document.getElementById('screen').childNodes) {
      if (node.nodeType === Node.TEXT_NODE) {
        current += (node.textContent.match(/\n/g) || []).length;
        continue;
      }
      if (current !== index || node.textContent.trim() === '') continue;
      // A blinking run is transparent for half of each cycle; its colour is
      // the one it shows in the other half.
      const animation = node.style.animation;
      node.style.animation = 'none';
      const style = getComputedStyle(node);
      runs.push({
        text: node.textContent.trim(),
        colour: style.color,
        background: style.backgroundColor,
        blink: node.classList.contains('blink'),
      });
      node.style.animation = animation;
    }
    return runs;
  }, row);
}

async function state(on = page) {
  return on.evaluate(() => ({ state: document.body.dataset.state, exit: document.body.dataset.exit,
                                status: document.getElementById('status').textContent }));
}

// A new run on the page's current drive A.
async function startAgain() {
  if ((await state()).state !== 'ended') await press(CTRL_C);
  await page.click('#again');
  await idle();
  await page.focus('#keys');
}

// Runs `keys` on the page and in the terminal build, which must end with the
// same screen and exit code. A terminal reads Esc and the next key as Alt and
// that key, so a script with Esc gives the terminal its own keys.
async function sameAsTerminal(keys, folder, terminalKeys = keys) {
  await startAgain();
  await press(keys);
  const ended = await state();
  assert.equal(ended.state, 'ended', 'the script ends the letter');
  const expected = terminal(terminalKeys, folder);
  assert.deepEqual(await rows(), expected.rows);
  assert.equal(Number(ended.exit), expected.code);
  return expected.rows;
}

async function screenshot(name, on = page) {
  await on.screenshot({ path: path.join(output, name) });
}

before(async () => {
  assert.ok(fs.existsSync(pagePath), `${pagePath} is built (make web)`);
  assert.ok(fs.existsSync(program), `${program} is built (make build)`);
  readerDisk = makeReaderDisk();
  // Chromium keeps a socket in TMPDIR, and a socket's path has 108 bytes at
  // most: under a longer TMPDIR it gets a private folder in /tmp instead.
  if (os.tmpdir().length > 60) browserTmp = fs.mkdtempSync('/tmp/letter-chromium-');
  browser = await chromium.launch({
    executablePath: chromiumPath,
    env: browserTmp ? { ...process.env, TMPDIR: browserTmp } : process.env,
  });
  page = await browser.newPage({ viewport: { width: 1280, height: 800 } });
  // Every wait here is for a screen that comes at once or never; the limit
  // is for a busy machine.
  page.setDefaultTimeout(30000);
  const errors = [];
  page.on('pageerror', (error) => errors.push(error));
  await page.goto(pathToFileURL(pagePath).href);
  await idle();
  assert.deepEqual(errors, [], 'the page runs without script errors');
});

after(async () => {
  await browser?.close();
  if (browserTmp) fs.rmSync(browserTmp, { recursive: true, force: true });
  if (readerDisk) fs.rmSync(readerDisk, { recursive: true, force: true });
});

describe('the letter on its own disk', { timeout: 60000 }, () => {
  test('the introduction leads to the main menu, in the PC colours', async () => {
    const intro = await rows();
    assert.equal(intro[21], '---- Press Enter ----', 'the first footer stands on row 22');
    assert.deepEqual(await colours(21), [{ text: '---- Press Enter ----', colour: LightGreen, background: Black, blink: true }]);
    await press(INTRO);
    const menu = await rows();
    assert.deepEqual(menu.slice(0, 11), [
      '-------------------------  MAIN MENU  -----------------------------', '', '',
      '             1:  Wistlore',
      '             2:  Deep Thoughts',
      "             3:  Brennic's Poetry",
      '             4:  Quotes',
      '            99:  Quit', '', '',
      'What is your choice?',
    ]);
    assert.deepEqual(await colours(0), [{ text: menu[0], colour: LightRed, background: Black, blink: false }]);
    assert.deepEqual((await colours(3)).map((run) => [run.text, run.colour]), [['1:', LightBlue], ['Wistlore', White]]);
    assert.deepEqual((await colours(7)).map((run) => [run.text, run.colour]), [['99:', LightBlue], ['Quit', White]]);
    assert.deepEqual((await colours(10)).map((run) => run.colour), [LightBlue]);
    // The answer goes right after the prompt, where the cursor waits.
    const cursor = await page.evaluate(() => {
      const cell = document.querySelector('#screen .cursor');
      const before = document.getElementById('screen').textContent.split('\n');
      const range = document.createRange();
      range.setStartBefore(document.getElementById('screen').firstChild);
      range.setEndBefore(cell);
      const text = range.toString().split('\n');
      return { row: text.length - 1, column: [...text[text.length - 1]].length, rows: before.length };
    });
    assert.deepEqual(cursor, { row: 10, column: 21, rows: 25 });
    await screenshot('letter-main-menu.png');
  });

  test('the keys of the line input reach the letter, not the browser', async () => {
    // Ctrl-A erases the line (not "select all"), and so does Esc; Backspace
    // and Ctrl-S (not "save") take back one character; Ctrl-D (not "bookmark")
    // and Ctrl-F (not "find") bring back what stood beyond the cursor.
    const keys = (esc) => INTRO + '5\x01' + '8\x7f' + 'x' + esc + '99\x01\x04\x06' + '\x13' + '9' + CR;
    await sameAsTerminal(keys('\x1b'), embeddedDisk, keys('\x01'));
    assert.equal((await rows())[10], 'What is your choice? 99');
    assert.match((await state()).status, /ended: 99/);
  });

  test('Ctrl-C with text selected copies; without, it is Ctrl-Break', async () => {
    await startAgain();
    await page.evaluate(() => {
      const range = document.createRange();
      range.selectNodeContents(document.getElementById('screen'));
      window.getSelection().removeAllRanges();
      window.getSelection().addRange(range);
    });
    await page.keyboard.press('Control+c');
    await idle();
    assert.equal((await state()).state, 'waiting', 'copying leaves the letter running');
    await page.evaluate(() => window.getSelection().removeAllRanges());
    await press(CTRL_C);
    const ended = await state();
    assert.equal(ended.exit, '255');
    assert.match(ended.status, /ended: Ctrl-Break/);
    assert.equal((await rows())[22], '^C', 'the break is shown where the cursor stood');
  });

  test('a token that is not a number stops with the run-time error report of the terminal', async () => {
    const screen = await sameAsTerminal(INTRO + 'abc' + CR, embeddedDisk);
    assert.equal(screen[10], 'What is your choice? abc');
    assert.match(screen[11], /^Runtime error 106 at [0-9A-F]{4}:[0-9A-F]{4}\.$/);
    // Below the screen, the same explanation the terminal gives, in the
    // page's words, and the offer to start again.
    assert.equal((await state()).status, 'The letter has ended with run-time error 106: "abc" is not a whole ' +
      'number: a menu takes a number such as 3, then Enter. Start the letter again below.');
    assert.ok(await page.isVisible('#again'), 'the page offers to start again');
    await screenshot('letter-run-time-error.png');
  });

  test('the page starts the letter again after its end', async () => {
    await startAgain();
    assert.equal((await rows())[21], '---- Press Enter ----');
    assert.equal((await state()).state, 'waiting');
    assert.ok(!(await page.isVisible('#again')));
  });
});

describe("the reader's own disk", { timeout: 60000 }, () => {
  before(async () => {
    await page.setInputFiles('#pick-files', Object.keys(readerFiles).map((name) => path.join(readerDisk, name)));
    await page.waitForFunction(() => document.getElementById('drive').textContent.includes("3 of the letter's 75"));
    await idle();
  });

  test('a story, with its glyphs and nothing after the Ctrl-Z', async () => {
    const screen = await sameAsTerminal(INTRO + '1' + CR + '1' + CR + CTRL_C, readerDisk);
    assert.deepEqual(screen.slice(0, 4), ['Paper Route', '╔══╗', '╚══╝ ☺░▒▓', 'The end.']);
    assert.ok(!screen.join('\n').includes('NEVER'));
  });

  test('a poem in pages of 23 lines, a wait after each', async () => {
    await startAgain();
    await press(INTRO + '3' + CR + '1' + CR + '2' + CR);
    const first = await rows();
    assert.equal(first[0], 'Just Because line 1');
    assert.equal(first[22], 'Just Because line 23');
    assert.equal(first[23], '');
    await press(CR);
    const second = await rows();
    assert.equal(second[1], 'Just Because line 24');
    assert.equal(second[7], 'Just Because line 30');
    await screenshot('letter-paged-poem.png');
    await sameAsTerminal(INTRO + '3' + CR + '1' + CR + '2' + CR + CR + CTRL_C, readerDisk);
  });

  test('a quotes range, found whatever the case of its name', async () => {
    const screen = await sameAsTerminal(INTRO + '4' + CR + '1' + CR + CTRL_C, readerDisk);
    assert.equal(screen[0], 'Abstinence line 1');
  });

  test('a missing file is run-time error 002, as in the terminal', async () => {
    const screen = await sameAsTerminal(INTRO + '1' + CR + '12' + CR, readerDisk);
    assert.match(screen[0], /^Runtime error 002 at [0-9A-F]{4}:[0-9A-F]{4}\.$/);
    assert.equal((await state()).status, 'The letter has ended with run-time error 002: pool.dat is not on drive A ' +
      '(your files). Start the letter again below.');
  });

  test('files dropped on the page become drive A', async () => {
    const story = 'Pool\r\nA story of a pool.\r\n';
    // The letter has ended, so the page does not ask first.
    assert.equal((await state()).state, 'ended');
    await drop(page, [{ name: 'POOL.DAT', text: story }]);
    await page.waitForFunction(() => document.getElementById('drive').textContent.includes("1 of the letter's 75"));
    await idle();
    await page.focus('#keys');
    await press(INTRO + '1' + CR + '12' + CR);
    assert.deepEqual((await rows()).slice(0, 2), ['Pool', 'A story of a pool.']);
  });
});

describe('a long view', { timeout: 60000 }, () => {
  // Long enough that the view still runs when the page is looked at twice,
  // however fast the copy has become.
  const LINES = 3000000;
  let longDisk;
  let cpu;

  before(async () => {
    longDisk = fs.mkdtempSync(path.join(os.tmpdir(), 'letter-long-'));
    fs.writeFileSync(path.join(longDisk, 'NEWSPAPR.DAT'), 'Paper Route\r\n' + lines('Route', LINES), 'latin1');
    fs.writeFileSync(path.join(longDisk, 'just.dat'), readerFiles['just.dat']);
    await page.setInputFiles('#pick-files', ['NEWSPAPR.DAT', 'just.dat'].map((name) => path.join(longDisk, name)));
    await page.waitForFunction(() => document.getElementById('drive').textContent.includes("2 of the letter's 75"));
    await idle();
    cpu = await page.context().newCDPSession(page);
  });

  after(async () => {
    await cpu?.send('Emulation.setCPUThrottlingRate', { rate: 1 });
    if (longDisk) fs.rmSync(longDisk, { recursive: true, force: true });
  });

  test('shows as it is written, and Ctrl-C breaks into it as in the terminal', async () => {
    await page.focus('#keys');
    await press(INTRO + '1' + CR);
    // Even millions of lines go by in a blink at full speed; on a slowed-down
    // processor the view lasts a few seconds.
    await cpu.send('Emulation.setCPUThrottlingRate', { rate: 20 });
    try {
      await page.keyboard.press('1');
      await page.keyboard.press('Enter');
      // The last line of the story on the screen while the view goes on, once
      // it is past `above`.
      const shownPast = (above) => {
        const numbers = document.getElementById('screen').textContent.match(/Route line \d+/g) || [];
        const last = numbers.length > 0 ? Number(numbers[numbers.length - 1].slice(11)) : 0;
        return document.body.dataset.state === 'running' && last > above ? last : 0;
      };
      const first = await (await page.waitForFunction(shownPast, 0)).jsonValue();
      await page.waitForFunction(shownPast, first);
      await page.keyboard.press('Control+c');
      await page.waitForFunction(() => document.body.dataset.state === 'ended');
    } finally {
      await cpu.send('Emulation.setCPUThrottlingRate', { rate: 1 });
    }
    const ended = await state();
    assert.equal(ended.exit, '255');
    assert.match(ended.status, /ended: Ctrl-Break/);
    // Lines of the story up to where the writing stood when the break came,
    // and no footer: the view was broken off.
    const screen = await rows();
    const shown = screen.slice(0, 23).map((row) => Number(row.match(/^Route line (\d+)$/)?.[1]));
    assert.ok(shown.every((n, i) => n > 0 && n === shown[0] + i), `the story's lines in order: ${screen.slice(0, 23)}`);
    assert.ok(shown[22] < LINES, 'the view did not run to its end');
    // The break stands where the cursor was: after part of the next line, or
    // over its start when the carriage return of its line end came first.
    const next = `Route line ${shown[22] + 1}`;
    const broken = screen[23];
    assert.ok((broken.endsWith('^C') && next.startsWith(broken.slice(0, -2))) || broken === '^C' + next.slice(2),
              `the break where the cursor stood: ${broken}`);
    assert.equal(screen[24], '');
    // The break was this run's alone.
    await startAgain();
    assert.equal((await rows())[21], '---- Press Enter ----');
    assert.equal((await state()).state, 'waiting');
  });
});

describe('the page itself', { timeout: 60000 }, () => {
  test('blink at the PC\'s rate honours the reader\'s reduced-motion setting', async () => {
    await page.click('#own-disk');
    await idle();
    await page.focus('#keys');
    const animation = () => page.evaluate(() => ['#screen .blink', '#screen .cursor'].map((selector) => {
      const style = getComputedStyle(document.querySelector(selector));
      return [style.animationName, style.animationDuration];
    }));
    // About two on-off cycles a second, for the footer and the cursor alike.
    assert.deepEqual(await animation(), [['blink', '0.533s'], ['cursor', '0.533s']]);
    await page.emulateMedia({ reducedMotion: 'reduce' });
    assert.deepEqual((await animation()).map((pair) => pair[0]), ['none', 'none']);
    await page.emulateMedia({ reducedMotion: 'no-preference' });
  });

  test('the screen scales to the window and keeps its proportions', async () => {
    const sizes = [];
    for (const viewport of [{ width: 1280, height: 800 }, { width: 640, height: 900 }, { width: 1600, height: 500 }]) {
      await page.setViewportSize(viewport);
      // The page scales the screen when it hears of the new size, a frame or
      // more later on a busy machine.
      await page.waitForFunction(({ width, height }) => {
        const box = document.getElementById('screen').getBoundingClientRect();
        return box.width <= width && box.height <= height && (box.width >= width * 0.9 || box.height >= (height - 60) * 0.85);
      }, viewport).catch(() => {});
      const box = await page.locator('#screen').boundingBox();
      assert.ok(box.width <= viewport.width && box.height <= viewport.height, 'the screen fits the window');
      assert.ok(box.width >= viewport.width * 0.9 || box.height >= (viewport.height - 60) * 0.85, 'and fills it');
      sizes.push(box.width / box.height);
    }
    for (const ratio of sizes) assert.ok(Math.abs(ratio - sizes[0]) / sizes[0] < 0.03, `proportions kept: ${sizes}`);
  });

  test('served over HTTP, on a phone: a touch brings up the keyboard, whose input reaches the letter', async () => {
    const server = http.createServer((request, response) => {
      response.writeHead(200, { 'content-type': 'text/html; charset=utf-8' });
      fs.createReadStream(pagePath).pipe(response);
    });
    await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
    const context = await browser.newContext({ hasTouch: true, isMobile: true, viewport: { width: 412, height: 800 } });
    try {
      const phone = await context.newPage();
      await phone.goto(`http://127.0.0.1:${server.address().port}/letter.html`);
      await phone.waitForFunction(() => document.body.dataset.state === 'waiting');
      await phone.tap('#screen');
      assert.equal(await phone.evaluate(() => document.activeElement.id), 'keys');
      // A touch keyboard sends text as input, not as key presses.
      await phone.keyboard.insertText('hi');
      await phone.keyboard.press('Enter');
      await phone.waitForFunction(() => document.body.dataset.state === 'waiting' &&
        document.getElementById('screen').textContent.split('\n')[0].trim() !== '');
      const box = await phone.locator('#screen').boundingBox();
      assert.ok(box.width <= 412, 'the screen fits the phone');
      const secondScreen = (await phone.locator('#screen').textContent()).split('\n');
      assert.equal(secondScreen[23].trim(), '---- Press Enter ----', 'the Enter moved on to the second screen');
    } finally {
      await context.close();
      server.close();
    }
  });
});

// ---- Pages of their own ---------------------------------------------------------

// A page in a browser context of its own: a window or a phone of the given
// size, touch, pixel ratio and script settings.
async function openPage(options = {}) {
  const context = await browser.newContext({
    viewport: { width: options.width || 1280, height: options.height || 800 },
    deviceScaleFactor: options.dpr || 1,
    hasTouch: Boolean(options.touch),
    isMobile: Boolean(options.touch),
    javaScriptEnabled: options.javaScript !== false,
  });
  if (options.init) await context.addInitScript(options.init);
  const opened = await context.newPage();
  opened.setDefaultTimeout(10000);
  const errors = [];
  opened.on('pageerror', (error) => errors.push(error));
  await opened.goto(options.url || pathToFileURL(pagePath).href, options.timeout ? { timeout: options.timeout } : {});
  if (options.wait !== false) await idle(opened);
  return { context, page: opened, errors };
}

// The page over HTTP, with the headers given.
async function serve(headers = {}) {
  const server = http.createServer((request, response) => {
    response.writeHead(200, { 'content-type': 'text/html; charset=utf-8', ...headers });
    fs.createReadStream(pagePath).pipe(response);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return { url: `http://127.0.0.1:${server.address().port}/letter.html`, close: () => server.close() };
}

// The screen whole inside the window, in its 80 by 25 shape, with nothing of
// the page over it: its corners and its middle show the screen itself (or
// the line input's field over the cursor).
async function assertFits(on, viewport, what) {
  // As the reader sees it: after the fitting that comes before a paint.
  await on.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
  const layout = await on.evaluate(() => {
    const box = (id) => {
      const element = document.getElementById(id);
      if (getComputedStyle(element).display === 'none') return null;
      const r = element.getBoundingClientRect();
      return { left: r.left, top: r.top, right: r.right, bottom: r.bottom };
    };
    const s = box('screen');
    const points = [[s.left + 1, s.top + 1], [s.right - 1, s.top + 1], [s.left + 1, s.bottom - 1],
                    [s.right - 1, s.bottom - 1], [(s.left + s.right) / 2, (s.top + s.bottom) / 2]];
    const covered = points.filter((p) => {
      const element = document.elementFromPoint(p[0], p[1]);
      return !(element && (element.closest('#screen') || element.id === 'keys'));
    });
    return { screen: s, bar: box('bar'), keypad: box('keypad'), covered };
  });
  const s = layout.screen;
  const where = `${what} at ${viewport.width}x${viewport.height}: ${JSON.stringify(layout)}`;
  assert.ok(s.left >= 0 && s.top >= 0 && s.right <= viewport.width + 0.01 && s.bottom <= viewport.height + 0.01,
            `the screen is inside the window, ${where}`);
  assert.ok(Math.abs((s.right - s.left) / (s.bottom - s.top) - 1.6) < 0.01, `80 by 25 cells of 8 by 16, ${where}`);
  for (const other of [layout.bar, layout.keypad]) {
    if (other === null) continue;
    const apart = other.left >= s.right || other.right <= s.left || other.top >= s.bottom || other.bottom <= s.top;
    assert.ok(apart, `nothing of the bar or the keypad covers the screen, ${where}`);
  }
  assert.deepEqual(layout.covered, [], `nothing stands over the screen, ${where}`);
}

// Each row of the screen without its trailing blanks, without the empty rows
// at the end: what a screen reader is to hear.
async function screenReading(on = page) {
  const all = await rows(on);
  while (all.length > 0 && all[all.length - 1] === '') all.pop();
  return all.join('\n');
}

// GNU Unifont's own bitmaps, read here apart from the build's font step.
function unifontBitmap(character) {
  const code = character.codePointAt(0).toString(16).toUpperCase().padStart(4, '0') + ':';
  const line = fs.readFileSync('/usr/share/unifont/unifont.hex', 'ascii').split('\n').find((l) => l.startsWith(code));
  const bits = line.slice(5);
  return Array.from({ length: 16 }, (_, row) => parseInt(bits.slice(row * 2, row * 2 + 2), 16));
}

// The lit pixels of a screenshot, read back through a canvas.
async function litPixels(png, width, height) {
  const viewer = await browser.newPage();
  try {
    return await viewer.evaluate(async (data) => {
      const image = new Image();
      image.src = 'data:image/png;base64,' + data.png;
      await image.decode();
      const canvas = document.createElement('canvas');
      canvas.width = data.width;
      canvas.height = data.height;
      const context = canvas.getContext('2d');
      context.drawImage(image, 0, 0);
      const pixels = context.getImageData(0, 0, data.width, data.height).data;
      const lit = [];
      for (let y = 0; y < data.height; ++y) {
        const row = [];
        for (let x = 0; x < data.width; ++x) {
          const i = (y * data.width + x) * 4;
          row.push(pixels[i] + pixels[i + 1] + pixels[i + 2] > 192);
        }
        lit.push(row);
      }
      return lit;
    }, { png: png.toString('base64'), width, height });
  } finally {
    await viewer.close();
  }
}

const SIZES = [
  { width: 320, height: 320 },
  { width: 390, height: 844, touch: true, dpr: 3 },
  { width: 844, height: 390, touch: true, dpr: 3 },
  { width: 700, height: 500 },
  { width: 960, height: 600 },
  { width: 1100, height: 700 },
  { width: 1280, height: 800 },
  { width: 1920, height: 1080 },
  { width: 3840, height: 2160 },
];

describe('the screen fits the window in every state', { timeout: 240000 }, () => {
  for (const size of SIZES) {
    const name = `${size.width}x${size.height}${size.touch ? '-phone' : ''}`;
    test(name, async () => {
      const opened = await openPage(size);
      const on = opened.page;
      const check = async (what) => {
        await assertFits(on, size, what);
        await screenshot(`letter-${name}-${what}.png`, on);
      };
      try {
        await check('introduction');
        await press(INTRO, on);
        await check('menu');
        await press('3' + CR + '1' + CR + '2' + CR, on);
        await check('paged');
        await press(CTRL_C, on);
        await check('end');
        await on.click('#again');
        await idle(on);
        await press(INTRO + 'abc' + CR, on);
        assert.match((await state(on)).status, /run-time error 106/);
        await check('run-time-error');
        // The bar says more about the reader's files, and may wrap.
        await on.setInputFiles('#pick-files', [...Object.keys(readerFiles), 'README.TXT'].map((f) => path.join(readerDisk, f)));
        await on.waitForFunction(() => document.getElementById('drive').textContent.includes('Ignored'));
        await idle(on);
        await check('files');
        await press(INTRO + '99' + CR, on);
        await check('quit');
        assert.deepEqual(opened.errors, []);
      } finally {
        await opened.context.close();
      }
    });
  }

  test('browser zoom makes the screen larger, and it still fits', async () => {
    // Zoom makes CSS pixels larger: fewer of them across, more device pixels
    // to each.
    const deviceWidth = async (zoom, width, height) => {
      const viewport = { width: Math.round(width / zoom), height: Math.round(height / zoom) };
      const opened = await openPage({ ...viewport, dpr: zoom });
      try {
        await assertFits(opened.page, viewport, `zoom ${zoom}`);
        return (await opened.page.locator('#screen').boundingBox()).width * zoom;
      } finally {
        await opened.context.close();
      }
    };
    // On a large monitor the screen stops at a comfortable size, which zoom
    // then raises.
    const plain = await deviceWidth(1, 3840, 2160);
    const zoomed = await deviceWidth(1.5, 3840, 2160);
    assert.ok(zoomed > plain * 1.2, `larger at 150%: ${plain} then ${zoomed} device pixels`);
    await deviceWidth(2, 1280, 800);
    await deviceWidth(3, 1280, 800);
  });

  test('a print is the screen whole on one page', async () => {
    await startAgain();
    await press(INTRO);
    const pdf = await page.pdf({ format: 'A4' });
    const pages = pdf.toString('latin1').match(/\/Type\s*\/Page(?!s)/g) || [];
    assert.equal(pages.length, 1, 'one page');
    await page.emulateMedia({ media: 'print' });
    try {
      const box = await page.locator('#screen').boundingBox();
      const viewport = page.viewportSize();
      assert.ok(box.x >= 0 && box.x + box.width <= viewport.width, `the screen's width on paper: ${JSON.stringify(box)}`);
      assert.ok(!(await page.isVisible('#bar')), 'the bar is not printed');
    } finally {
      await page.emulateMedia({ media: 'screen' });
    }
  });
});

describe('on a phone', { timeout: 60000 }, () => {
  let opened;
  let phone;

  before(async () => {
    opened = await openPage({ width: 390, height: 844, touch: true, dpr: 3 });
    phone = opened.page;
  });

  after(async () => {
    await opened?.context.close();
  });

  const tapKey = (code) => phone.tap(`#keypad button[data-key="${code}"]`);

  test('the keypad is large enough for a thumb and types 99 and Enter', async () => {
    for (const button of await phone.$$eval('#keypad button', (all) => all.map((b) => {
      const r = b.getBoundingClientRect();
      return { label: b.getAttribute('aria-label') || b.textContent, width: r.width, height: r.height };
    }))) {
      assert.ok(button.width >= 44 && button.height >= 44, `a thumb's size: ${JSON.stringify(button)}`);
    }
    for (let i = 0; i < 3; ++i) {
      await tapKey(13);
      await idle(phone);
    }
    assert.equal((await rows(phone))[10], 'What is your choice?');
    // Backspace and Esc take back what was typed, as on the keyboard.
    for (const code of [53, 8, 49, 50, 27, 57, 57]) {
      await tapKey(code);
      await idle(phone);
    }
    assert.equal((await rows(phone))[10], 'What is your choice? 99');
    assert.equal(await phone.evaluate(() => document.activeElement.closest('#keypad')), null, 'the keypad takes no focus');
    await tapKey(13);
    await idle(phone);
    const ended = await state(phone);
    assert.equal(ended.exit, '0');
    assert.match(ended.status, /ended: 99/);
  });

  test('Leave breaks off as Ctrl-C does', async () => {
    await phone.tap('#again');
    await idle(phone);
    await tapKey(3);
    await idle(phone);
    assert.equal((await state(phone)).exit, '255');
  });

  test('a composing keyboard types each character once', async () => {
    await phone.tap('#again');
    await idle(phone);
    await phone.tap('#screen');
    assert.equal(await phone.evaluate(() => document.activeElement.id), 'keys');
    const ime = await phone.context().newCDPSession(phone);
    const compose = async (steps, commit) => {
      for (const text of steps) {
        await ime.send('Input.imeSetComposition', { text, selectionStart: text.length, selectionEnd: text.length });
      }
      await ime.send('Input.insertText', { text: commit });
      await idle(phone);
    };
    for (let i = 0; i < 3; ++i) await press(CR, phone);
    // What was composed, what the input method committed, and the line.
    const cases = [
      [['9', '99'], '99', '99'],
      [['e', 'é'], 'é', 'é'],
      [['a', 'ab', 'abc'], 'abd', 'abd'],
      [['x'], 'xyz', 'xyz'],
    ];
    for (const [steps, commit, line] of cases) {
      await compose(steps, commit);
      assert.equal((await rows(phone))[10], 'What is your choice? ' + line, `composed ${steps} into ${commit}`);
      assert.equal(await phone.inputValue('#keys'), line, 'the field holds the line as the letter has it');
      await tapKey(27);
      await idle(phone);
    }
    await compose(['9', '99'], '99');
    await tapKey(13);
    await idle(phone);
    assert.equal((await state(phone)).exit, '0');
  });
});

describe('the font', { timeout: 60000 }, () => {
  test('the screen is drawn in the page\'s own 8x16 font, pixel for pixel, and box lines join', async () => {
    // At 1920x1080 a font pixel is two of the window's pixels.
    const opened = await openPage({ width: 1920, height: 1080 });
    const on = opened.page;
    try {
      await on.setInputFiles('#pick-files', Object.keys(readerFiles).map((f) => path.join(readerDisk, f)));
      await on.waitForFunction(() => document.getElementById('drive').textContent.includes("3 of the letter's 75"));
      await idle(on);
      await press(INTRO + '1' + CR + '1' + CR, on);
      assert.deepEqual((await rows(on)).slice(1, 3), ['╔══╗', '╚══╝ ☺░▒▓']);
      const size = await on.evaluate(() => parseFloat(getComputedStyle(document.getElementById('screen')).fontSize));
      assert.equal(size, 32);

      // No glyph comes from any other font.
      const cdp = await on.context().newCDPSession(on);
      await cdp.send('DOM.enable');
      await cdp.send('CSS.enable');
      const { root } = await cdp.send('DOM.getDocument', { depth: -1 });
      const { nodeIds } = await cdp.send('DOM.querySelectorAll', { nodeId: root.nodeId, selector: '#screen span' });
      const families = new Set();
      for (const nodeId of nodeIds) {
        for (const font of (await cdp.send('CSS.getPlatformFontsForNode', { nodeId })).fonts) families.add(font.familyName);
      }
      assert.deepEqual([...families], ['Letter CP437']);

      // Every cell of a box row is exactly half the font size wide, the next
      // one starting where the last ended.
      const edges = await on.evaluate(() => {
        const all = document.getElementById('screen');
        const walker = document.createTreeWalker(all, NodeFilter.SHOW_TEXT);
        const lefts = [];
        let row = 0;
        for (let node = walker.nextNode(); node !== null; node = walker.nextNode()) {
          for (let i = 0; i < node.length; ++i) {
            if (node.data[i] === '\n') { ++row; continue; }
            if (row !== 1 && row !== 2) continue;
            const range = document.createRange();
            range.setStart(node, i);
            range.setEnd(node, i + 1);
            const r = range.getBoundingClientRect();
            lefts.push([row, r.left, r.width]);
          }
        }
        return { lefts };
      });
      for (const line of [1, 2]) {
        const cells = edges.lefts.filter((e) => e[0] === line);
        assert.equal(cells.length, 80);
        cells.forEach((cell, i) => {
          assert.equal(cell[2], 16, `cell ${i} of row ${line} is 16 px wide`);
          assert.equal(cell[1], cells[0][1] + 16 * i, `cell ${i} of row ${line} starts where the last ended`);
        });
      }

      // The box and shade rows, pixel for pixel against Unifont's bitmaps.
      const box = await on.locator('#screen').boundingBox();
      const png = await on.screenshot({ clip: { x: box.x, y: box.y + 32, width: 9 * 16, height: 2 * 32 } });
      const lit = await litPixels(png, 9 * 16, 2 * 32);
      ['╔══╗', '╚══╝ ☺░▒▓'].forEach((text, line) => {
        [...text.padEnd(9)].forEach((character, column) => {
          const bitmap = unifontBitmap(character);
          for (let y = 0; y < 16; ++y) {
            let drawn = '';
            let wanted = '';
            for (let x = 0; x < 8; ++x) {
              // The middle of each 2x2 block: no blur at its edges either.
              const px = column * 16 + x * 2;
              const py = line * 32 + y * 2;
              const block = [lit[py][px], lit[py][px + 1], lit[py + 1][px], lit[py + 1][px + 1]];
              assert.ok(block.every((b) => b === block[0]), `a sharp pixel at ${x},${y} of ${character}`);
              drawn += block[0] ? '#' : '.';
              wanted += bitmap[y] & (0x80 >> x) ? '#' : '.';
            }
            assert.equal(drawn, wanted, `row ${y} of ${character} (row ${line + 2}, column ${column + 1})`);
          }
        });
      });
    } finally {
      await opened.context.close();
    }
  });
});

describe('input', { timeout: 60000 }, () => {
  test('only the keys of the line input are taken from the browser', async () => {
    await startAgain();
    // Key, modifiers, taken. At the first wait of the introduction, where
    // whatever is typed is thrown away with the line.
    const cases = [
      ['x', {}, true], ['9', {}, true], ['Backspace', {}, true], ['Escape', {}, true],
      ['a', { ctrlKey: true }, true], ['d', { ctrlKey: true }, true],
      ['f', { ctrlKey: true }, true], ['s', { ctrlKey: true }, true],
      ['l', { ctrlKey: true }, false], ['t', { ctrlKey: true }, false], ['w', { ctrlKey: true }, false],
      ['p', { ctrlKey: true }, false], ['r', { ctrlKey: true }, false], ['v', { ctrlKey: true }, false],
      ['+', { ctrlKey: true }, false], ['c', { ctrlKey: true, shiftKey: true }, false],
      ['d', { altKey: true }, false], ['c', { metaKey: true }, false],
      ['Tab', {}, false], ['F5', {}, false], ['ArrowUp', {}, false], ['PageDown', {}, false], ['Home', {}, false],
      ['Enter', {}, true],
      // Last, since it ends the letter: Ctrl-C with nothing selected.
      ['c', { ctrlKey: true }, true],
    ];
    for (const [key, modifiers, taken] of cases) {
      const prevented = await page.evaluate((pressed) => {
        const event = new KeyboardEvent('keydown', { key: pressed.key, ...pressed.modifiers, bubbles: true, cancelable: true });
        return !document.getElementById('keys').dispatchEvent(event);
      }, { key, modifiers });
      assert.equal(prevented, taken, `${JSON.stringify(modifiers)} ${key} ${taken ? 'is' : 'is not'} taken`);
    }
    await idle();
    assert.equal((await state()).exit, '255');
  });

  test('a paste is typed as keys: each line end is Enter, each line cut at 126 characters', async () => {
    await startAgain();
    const long = 'x'.repeat(20000);
    await page.evaluate((text) => {
      const transfer = new DataTransfer();
      transfer.setData('text/plain', text);
      document.getElementById('keys').dispatchEvent(new ClipboardEvent('paste', { clipboardData: transfer, bubbles: true, cancelable: true }));
    }, long + '\r\n' + '\n' + '\r' + '99\n');
    await page.waitForFunction(() => document.body.dataset.state === 'ended');
    const expected = terminal(long + CR + CR + CR + '99' + CR, embeddedDisk);
    assert.deepEqual(await rows(), expected.rows);
    assert.equal((await state()).exit, '0');
  });

  test('the page says when the letter has lost the keyboard, and the cursor stands still', async () => {
    await startAgain();
    const look = () => page.evaluate(() => ({
      hint: getComputedStyle(document.getElementById('focus-hint')).visibility === 'visible',
      hintText: document.getElementById('focus-hint').textContent,
      cursor: getComputedStyle(document.querySelector('#screen .cursor')).animationName,
    }));
    assert.deepEqual(await look(), { hint: false, hintText: await page.textContent('#focus-hint'), cursor: 'cursor' });
    await page.focus('#pick-files');
    const away = await look();
    assert.ok(away.hint && /click or touch/i.test(away.hintText), `the page says how to come back: ${away.hintText}`);
    assert.equal(away.cursor, 'none');
    await page.click('#screen');
    assert.equal((await look()).cursor, 'cursor');
    await press('1');
    assert.equal(await page.inputValue('#keys'), '1', 'keys reach the letter again');
  });

  test('a copy of the screen is its text without trailing blanks', async () => {
    await startAgain();
    await press(INTRO);
    const copied = await page.evaluate(() => {
      const range = document.createRange();
      range.selectNodeContents(document.getElementById('screen'));
      window.getSelection().removeAllRanges();
      window.getSelection().addRange(range);
      const transfer = new DataTransfer();
      document.dispatchEvent(new ClipboardEvent('copy', { clipboardData: transfer, bubbles: true, cancelable: true }));
      window.getSelection().removeAllRanges();
      return transfer.getData('text/plain');
    });
    assert.equal(copied, await screenReading());
    assert.ok(copied.split('\n').every((line) => !line.endsWith(' ')));
  });

  test('the status line says what the letter waits for', async () => {
    await startAgain();
    assert.match((await state()).status, /waits for Enter/);
    await press(INTRO);
    assert.match((await state()).status, /waits for a number, then Enter/);
  });
});

describe('for a screen reader', { timeout: 60000 }, () => {
  test('each new screen is announced once as text, and no keystroke is', async () => {
    await startAgain();
    const announced = () => page.textContent('#announcer');
    assert.deepEqual(words(await announced()), words(await screenReading()), 'the introduction is announced');
    await page.evaluate(() => {
      window.announcements = [];
      new MutationObserver(() => window.announcements.push(document.getElementById('announcer').textContent))
        .observe(document.getElementById('announcer'), { childList: true, characterData: true, subtree: true });
    });
    const heard = () => page.evaluate(() => window.announcements.splice(0));
    await press('abc\x7f');
    assert.deepEqual(await heard(), [], 'typing is not announced');
    await press(CR);
    const next = await heard();
    assert.equal(next.length, 1, 'the next screen, once');
    assert.deepEqual(words(next[0]), words(await screenReading()));
    await press(CR + CR);
    assert.equal((await heard()).length, 2);
    // An empty line at a menu shows the same menu: nothing new to hear.
    await press(CR);
    assert.deepEqual(await heard(), []);
    await press('1' + CR);
    const wistlore = await heard();
    assert.equal(wistlore.length, 1);
    assert.match(wistlore[0], /^WISTLORE\n/, 'the header as its words');
    assert.ok(wistlore[0].split('\n').every((line) => !line.endsWith(' ')), 'no trailing blanks');
  });

  test('the screen is a named region and the line input a named text field, on a desk and on a phone', async () => {
    const phone = await openPage({ width: 390, height: 844, touch: true, dpr: 3 });
    try {
      for (const on of [page, phone.page]) {
        await press('12', on);
        const cdp = await on.context().newCDPSession(on);
        const { nodes } = await cdp.send('Accessibility.getFullAXTree');
        const find = (role, name) => nodes.find((n) => n.role && n.role.value === role && n.name && n.name.value === name);
        const region = find('region', "The letter's screen");
        assert.ok(region && !region.ignored, 'the screen is a region with a name');
        const field = find('textbox', 'Your answer to the letter');
        assert.ok(field && !field.ignored, 'the line input is a text field a screen reader reaches');
        assert.equal(field.value.value, '12', 'and it holds the line being typed');
        const live = nodes.filter((n) => (n.properties || []).some((p) => p.name === 'live' && p.value.value === 'polite'));
        assert.ok(live.length > 0, 'a polite live region announces the screens');
        assert.ok(nodes.some((n) => n.role && n.role.value === 'status'), 'the status line is a status');
        await cdp.detach();
        await press('\x1b', on);
      }
    } finally {
      await phone.context.close();
    }
  });

  test('axe-core finds nothing to mend, on a desk and on a phone', async () => {
    const axe = path.join(here, 'node_modules/axe-core/axe.min.js');
    const phone = await openPage({ width: 390, height: 844, touch: true, dpr: 3 });
    try {
      for (const on of [page, phone.page]) {
        await on.addScriptTag({ path: axe });
        const found = await on.evaluate(async () => {
          // The screen shows the letter's own PC colours, which are what they
          // are; everything around it must read well.
          const all = await window.axe.run(document, { rules: { 'color-contrast': { enabled: false } } });
          const contrast = await window.axe.run({ exclude: [['#screen']] }, { runOnly: ['color-contrast'] });
          return [...all.violations, ...contrast.violations].map((v) => `${v.id}: ${v.nodes.map((n) => n.target).join(' ')}`);
        });
        assert.deepEqual(found, []);
      }
    } finally {
      await phone.context.close();
    }
  });
});

describe("drive A from the reader's files, told clearly", { timeout: 120000 }, () => {
  const label = () => page.textContent('#drive');

  test('the bar counts the names found, the complete categories and the files ignored', async () => {
    const junk = fs.mkdtempSync(path.join(os.tmpdir(), 'letter-junk-'));
    fs.writeFileSync(path.join(junk, 'README.TXT'), 'not the letter');
    const sample = fs.readdirSync(embeddedDisk).map((name) => path.join(embeddedDisk, name));
    // The files, what the bar must say, and what it must not.
    const cases = [
      [[...Object.keys(readerFiles).map((f) => path.join(readerDisk, f)), path.join(junk, 'README.TXT')],
        ["3 of the letter's 75.", 'No category is complete.',
         'In part: Wistlore (1 of 12), Love Poems (1 of 19), Quotes (1 of 8).',
         'Missing: Deep Thoughts, Insights, Other Poems.',
         'Ignored, as the letter reads no such name: README.TXT.'], ['Complete:']],
    ];
    if (sample.length === 75) {
      cases.push([[...sample, path.join(junk, 'README.TXT')],
        ["75 of the letter's 75.", 'Complete: Wistlore, Deep Thoughts, Insights, Love Poems, Other Poems, Quotes.',
         'README.TXT'],
        ['In part', 'Missing']]);
    }
    try {
      for (const [files, says, saysNot] of cases) {
        const before = await label();
        await page.setInputFiles('#pick-files', files);
        await page.waitForFunction((old) => document.getElementById('drive').textContent !== old, before);
        await idle();
        for (const part of says) assert.ok((await label()).includes(part), `"${part}" in "${await label()}"`);
        for (const part of saysNot) assert.ok(!(await label()).includes(part), `no "${part}" in "${await label()}"`);
      }
    } finally {
      fs.rmSync(junk, { recursive: true, force: true });
    }
  });

  test('files that match none of the names leave drive A and the letter as they were', async () => {
    await page.click('#own-disk');
    await idle();
    await press(INTRO);
    const screenBefore = await rows();
    const junk = fs.mkdtempSync(path.join(os.tmpdir(), 'letter-junk-'));
    try {
      for (const name of ['notes.txt', 'letter.doc']) fs.writeFileSync(path.join(junk, name), 'not the letter');
      await page.setInputFiles('#pick-files', ['notes.txt', 'letter.doc'].map((f) => path.join(junk, f)));
      await page.waitForFunction(() => document.getElementById('drive').textContent.includes('None of'));
      assert.equal(await label(), 'None of your 2 files is one the letter reads, so drive A stays as it was. ' +
                                  'Ignored, as the letter reads no such name: notes.txt, letter.doc.');
      assert.equal((await state()).state, 'waiting', 'the letter goes on');
      assert.deepEqual(await rows(), screenBefore);
      await press('99' + CR);
      assert.equal((await state()).exit, '0', 'on its own disk still');
    } finally {
      fs.rmSync(junk, { recursive: true, force: true });
    }
  });

  test('dropping files while the letter runs asks before it starts again', async () => {
    await startAgain();
    await press(INTRO);
    const screenBefore = await rows();
    const labelBefore = await label();
    const pool = [{ name: 'POOL.DAT', text: 'Pool\r\nA story of a pool.\r\n' }];
    await drop(page, pool);
    await page.waitForSelector('#restart[open]');
    assert.match(await page.textContent('#restart-question'), /Start the letter again/);
    await page.click('#restart-keep');
    assert.ok(!(await page.isVisible('#restart')));
    assert.equal(await label(), labelBefore);
    assert.deepEqual(await rows(), screenBefore, 'the letter goes on where it was');
    assert.equal((await state()).state, 'waiting');
    await drop(page, pool);
    await page.waitForSelector('#restart[open]');
    await page.click('#restart-go');
    await page.waitForFunction(() => document.getElementById('drive').textContent.includes("1 of the letter's 75"));
    await idle();
    assert.equal((await rows())[21], '---- Press Enter ----', 'started again');
    // After the letter's end there is nothing to lose: no question.
    await press(CTRL_C);
    await drop(page, [{ name: 'JUST.DAT', text: 'Just Because\r\n' }]);
    await page.waitForFunction(() => document.getElementById('drive').textContent.includes("1 of the letter's 75") &&
                                     document.body.dataset.state === 'waiting');
    assert.ok(!(await page.isVisible('#restart')));
  });

  test('a large file is read where the browser keeps it, never copied into the module', async () => {
    const big = fs.mkdtempSync(path.join(os.tmpdir(), 'letter-big-'));
    const megabytes = 48;
    // Numbered lines, so that the end on the screen shows the file was read
    // in order, every read ahead of it handed over once.
    const lines = Math.floor((megabytes << 20) / 26);
    const text = Buffer.alloc(lines * 26);
    for (let line = 0; line < lines; ++line) text.write(`Paper Route line ${String(line).padStart(7, '0')}\r\n`, line * 26);
    fs.writeFileSync(path.join(big, 'NEWSPAPR.DAT'), text);
    const cdp = await page.context().newCDPSession(page);
    // What the tab holds, its typed arrays' memory included, after a
    // collection, and the module's own memory.
    const memory = async () => {
      await cdp.send('HeapProfiler.collectGarbage');
      const usage = await cdp.send('Runtime.getHeapUsage');
      return { heap: usage.usedSize + (usage.backingStorageSize || 0), module: await page.evaluate(() => HEAPU8.length) };
    };
    try {
      const held = [];
      for (let load = 0; load < 3; ++load) {
        if ((await state()).state !== 'ended') await press(CTRL_C);
        await page.setInputFiles('#pick-files', [path.join(big, 'NEWSPAPR.DAT')]);
        await page.waitForFunction(() => document.body.dataset.state === 'waiting', null, { timeout: 60000 });
        held.push(await memory());
      }
      // The story is read through to its end, and still nothing stays.
      await press('\r\r\r1\r1\r');
      const shown = await rows();
      assert.ok(shown.includes('---- Press Enter ----'), 'the story is shown to its end');
      const last = (back) => `Paper Route line ${String(lines - 1 - back).padStart(7, '0')}`;
      const end = shown.indexOf(last(0));
      assert.deepEqual(shown.slice(end - 15, end + 1), [...Array(16).keys()].map((back) => last(15 - back)));
      held.push(await memory());
      const mib = (b) => (b / (1 << 20)).toFixed(1);
      const heap = (held[3].heap - held[0].heap) / (1 << 20);
      const module = (held[3].module - held[0].module) / (1 << 20);
      assert.ok(heap < 8, `tab memory: ${held.map((m) => mib(m.heap)).join(', ')} MiB`);
      assert.ok(module < 8, `module memory: ${held.map((m) => mib(m.module)).join(', ')} MiB`);
      assert.deepEqual(await page.evaluate(() => FS.readdir('/').filter((name) => name.startsWith('reader'))), []);
    } finally {
      await cdp.detach();
      fs.rmSync(big, { recursive: true, force: true });
    }
  });

  test('one file is drive A itself only when the letter\'s FAT reader takes it for a diskette', async () => {
    const work = fs.mkdtempSync(path.join(os.tmpdir(), 'letter-image-'));
    try {
      const image = path.join(work, 'real.img');
      execFileSync('mformat', ['-C', '-f', '1440', '-i', image, '::']);
      const diskette = fs.readFileSync(image);
      // Name, bytes, an image or not: the FAT reader decides, not the name or
      // the size.
      const cases = [
        ['LETTER.IMG', diskette, true],
        ['floppy', diskette, true],
        ['junk.img', crypto.randomBytes(1024), false],
        ['zeros.ima', Buffer.alloc(1440 * 1024), false],
        ['notes.txt', Buffer.from('a note\r\n'), false],
      ];
      for (const [name, bytes, isImage] of cases) {
        if ((await state()).state !== 'ended') await press(CTRL_C);
        await drop(page, [{ name, bytes }]);
        await page.waitForFunction((n) => document.getElementById('drive').textContent.includes(n), name);
        const said = await label();
        if (isImage) {
          assert.ok(said.startsWith('Drive A: the diskette image ' + name), said);
          await idle();
          assert.equal((await rows())[21], '---- Press Enter ----', 'the letter runs on it');
        } else {
          assert.equal(said, 'Your one file is not one the letter reads, so drive A stays as it was. ' +
                             'Ignored, as the letter reads no such name: ' + name + '.');
        }
      }
      // Nothing of the reader's is copied into the module's file system.
      assert.deepEqual(await page.evaluate(() => FS.readdir('/').filter((f) => f.startsWith('reader'))), []);
    } finally {
      fs.rmSync(work, { recursive: true, force: true });
    }
  });

  // The page hands the image to the program, which reads it as drive A once
  // it has a FAT drive.
  const fatDrive = fs.existsSync(path.join(root, 'src/console/fat_drive.hpp'));
  test('a dropped floppy image is drive A, with the same screens as the same files in a folder',
       { skip: fatDrive ? false : 'the program reads no images yet' }, async () => {
    const work = fs.mkdtempSync(path.join(os.tmpdir(), 'letter-image-'));
    try {
      const image = path.join(work, 'LETTER.IMG');
      execFileSync('mformat', ['-C', '-f', '1440', '-i', image, '::']);
      for (const [name, bytes] of Object.entries(readerFiles)) {
        const file = path.join(work, name.toUpperCase());
        fs.writeFileSync(file, bytes);
        execFileSync('mcopy', ['-i', image, file, '::' + name.toUpperCase()]);
      }
      if ((await state()).state !== 'ended') await press(CTRL_C);
      await drop(page, [{ name: 'LETTER.IMG', bytes: fs.readFileSync(image) }]);
      await page.waitForFunction(() => document.getElementById('drive').textContent.includes('diskette image'));
      await idle();
      for (const keys of [INTRO + '1' + CR + '1' + CR + CTRL_C, INTRO + '4' + CR + '1' + CR + CTRL_C,
                          INTRO + '1' + CR + '12' + CR]) {
        await sameAsTerminal(keys, readerDisk);
      }
    } finally {
      fs.rmSync(work, { recursive: true, force: true });
    }
  });
});

// ---- A letter of the author's own --------------------------------------------

const writer = path.join(path.dirname(program), 'letter-page');
const checker = path.join(path.dirname(program), 'letter-check');

// The sample disk with an author's two usual faults: a poem saved with Unix
// line ends, and a story that runs on past the screen.
function authorsDisk() {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'letter-author-'));
  for (const name of fs.readdirSync(embeddedDisk)) fs.copyFileSync(path.join(embeddedDisk, name), path.join(folder, name));
  const named = (lower) => fs.readdirSync(folder).find((name) => name.toLowerCase() === lower) || lower;
  fs.writeFileSync(path.join(folder, named('dreams.dat')), Array.from({ length: 30 }, (_, i) => `Dream ${i + 1}\n`).join(''));
  fs.writeFileSync(path.join(folder, named('newspapr.dat')), lines('Paper Route', 40));
  return folder;
}

// A tour of the letter: the introduction, a story, a paged poem and its
// next page, a quotes range, and 99.
const TOUR = [
  INTRO + '1' + CR + '1' + CR + CTRL_C,
  INTRO + '3' + CR + '1' + CR + '4' + CR + CTRL_C,
  INTRO + '3' + CR + '1' + CR + '4' + CR + CR + CTRL_C,
  INTRO + '4' + CR + '1' + CR + CTRL_C,
  INTRO + '99' + CR,
];

// The tour on an opened page, each screen against the terminal build's on
// the same disk, cell by cell.
async function tourAsTerminal(on, folder) {
  for (const keys of TOUR) {
    if ((await state(on)).state !== 'ended') await press(CTRL_C, on);
    await on.click('#again');
    await idle(on);
    await on.focus('#keys');
    await press(keys, on);
    const expected = terminal(keys, folder);
    assert.deepEqual(await rows(on), expected.rows, `the tour's screen after ${JSON.stringify(keys)}`);
    assert.equal(Number((await state(on)).exit), expected.code);
  }
}

describe("a letter of the author's own", { timeout: 240000, skip: fs.existsSync(writer) ? false : 'no letter-page' }, () => {
  let disk;
  let written;
  let work;
  before(() => {
    disk = authorsDisk();
    work = fs.mkdtempSync(path.join(os.tmpdir(), 'letter-written-'));
    written = path.join(work, 'letter.html');
    const done = spawnSync(writer, ['--output', written, disk], { env: { ...process.env, LETTER_PAGE_TEMPLATE: pagePath } });
    assert.equal(done.status, 1, 'written, with findings: ' + done.stderr);
  });
  after(() => {
    fs.rmSync(disk, { recursive: true, force: true });
    fs.rmSync(work, { recursive: true, force: true });
  });

  test("letter-page's page shows the author's disk as the terminal does", async () => {
    const opened = await openPage({ url: pathToFileURL(written).href });
    try {
      assert.equal(await opened.page.textContent('#drive'), "Drive A: the letter's own disk.");
      assert.ok(!(await opened.page.isVisible('#save')), 'nothing of the reader\'s to save');
      await tourAsTerminal(opened.page, disk);
      assert.deepEqual(opened.errors, []);
    } finally {
      await opened.context.close();
    }
  });

  test("the page shows letter-check's findings for the files it is given, in its words", async () => {
    const opened = await openPage();
    const on = opened.page;
    try {
      const some = ['newspapr.dat', 'dreams.dat', 'pool.dat'];
      const files = fs.readdirSync(disk).filter((name) => some.includes(name.toLowerCase()));
      await on.setInputFiles('#pick-files', files.map((name) => path.join(disk, name)));
      await on.waitForSelector('#findings:not([hidden])');
      const shown = await on.$$eval('#findings li', (items) => items.map((item) => item.textContent));
      // letter-check on the same three files in a folder of their own.
      const alone = fs.mkdtempSync(path.join(os.tmpdir(), 'letter-three-'));
      for (const name of files) fs.copyFileSync(path.join(disk, name), path.join(alone, name));
      const report = spawnSync(checker, [], { cwd: alone }).stdout.toString().split('\n').filter((line) => line !== '');
      fs.rmSync(alone, { recursive: true, force: true });
      // The same words, but that the page has no file to name in a command:
      // it says to mend the file where the disk was made.
      const notMissing = report.filter((line) => !line.includes('is missing')).slice(0, -1)
        .map((line) => line.replace(/: ((?:sed|iconv) .*?) (\S+) > \2\.new && mv \2\.new \2$/, ' where the disk was made ($1)'));
      assert.ok(notMissing.length >= 2, report.join('\n'));
      assert.deepEqual(shown.slice(0, -1), notMissing);
      assert.match(shown[shown.length - 1], /^72 of the letter's files are not there/);
      assert.equal(await on.textContent('#findings summary'), `letter-check finds ${shown.length} things an author would mend:`);
      assert.equal(await on.evaluate(() => document.getElementById('findings').open), true, 'a few are shown open');
      await screenshot('letter-findings.png', on);
    } finally {
      await opened.context.close();
    }
  });

  test('"Save as a letter…" downloads the page letter-page writes, which runs the same', async () => {
    const opened = await openPage();
    const on = opened.page;
    try {
      await on.setInputFiles('#pick-files', fs.readdirSync(disk).map((name) => path.join(disk, name)));
      await on.waitForSelector('#save:not([hidden])');
      await idle(on);
      await press(INTRO, on);
      const [download] = await Promise.all([on.waitForEvent('download'), on.click('#save')]);
      assert.equal(download.suggestedFilename(), 'letter.html');
      const saved = path.join(work, 'saved.html');
      await download.saveAs(saved);
      assert.ok(fs.readFileSync(saved).equals(fs.readFileSync(written)), 'the saved page is letter-page\'s, byte for byte');
      assert.equal((await state(on)).state, 'waiting', 'the letter goes on');
    } finally {
      await opened.context.close();
    }
    const reopened = await openPage({ url: pathToFileURL(path.join(work, 'saved.html')).href });
    try {
      await tourAsTerminal(reopened.page, disk);
    } finally {
      await reopened.context.close();
    }
  });

  test('a save of many large files keeps the page answering, its memory near the files\' size', async () => {
    const megabytes = Number(process.env.LETTER_SAVE_TEST_MB || 10);
    const big = fs.mkdtempSync(path.join(os.tmpdir(), 'letter-bigsave-'));
    const opened = await openPage();
    const on = opened.page;
    const cdp = await on.context().newCDPSession(on);
    try {
      const names = catalogueNames();
      const text = Buffer.alloc(megabytes << 20, 'A line of a long letter.\r\n');
      for (const name of names) fs.writeFileSync(path.join(big, name), text);
      await on.setInputFiles('#pick-files', names.map((name) => path.join(big, name)));
      await on.waitForSelector('#save:not([hidden])');
      await on.waitForFunction(() => document.body.dataset.state === 'waiting', null, { timeout: 180000 });
      // The longest the page goes without a turn while it saves.
      await on.evaluate(() => {
        window.longestGap = 0;
        let last = performance.now();
        window.gapTimer = setInterval(() => {
          const now = performance.now();
          window.longestGap = Math.max(window.longestGap, now - last);
          last = now;
        }, 20);
      });
      const [download] = await Promise.all([on.waitForEvent('download', { timeout: 180000 }), on.click('#save')]);
      const gap = await on.evaluate(() => window.longestGap);
      const usage = await cdp.send('Runtime.getHeapUsage');
      const heap = (usage.usedSize + (usage.backingStorageSize || 0)) / (1 << 20);
      const size = (await fs.promises.stat(await download.path())).size;
      assert.ok(size > names.length * (megabytes << 20) * 4 / 3, `the saved page holds every file (${size} bytes)`);
      assert.ok(gap < 1000, `the page went ${gap.toFixed(0)} ms without a turn`);
      assert.ok(heap < names.length * megabytes * 1.5 + 64, `the tab's heap holds ${heap.toFixed(0)} MiB`);
    } finally {
      await cdp.detach();
      await opened.context.close();
      fs.rmSync(big, { recursive: true, force: true });
    }
  });
});

describe('the text kernels', { timeout: 120000 }, () => {
  // Bytes of every class the kernels tell apart, runs of glyphs between
  // them, from a fixed seed: the screen after them is the terminal's with
  // WebAssembly's SIMD and without.
  function mixedText(bytes) {
    let seed = 20241225;
    const next = () => (seed = (seed * 1103515245 + 12345) >>> 0) >>> 8;
    const out = Buffer.alloc(bytes);
    const acts = [0x0d, 0x0a, 0x08, 0x07, 0x00, 0x09, 0x1b, 0x80, 0xff];
    for (let i = 0; i < bytes; ++i) {
      const pick = next() % 40;
      out[i] = pick < acts.length ? acts[pick] : 0x61 + (pick % 26);
    }
    return out;
  }

  for (const forced of [false, true]) {
    test(forced ? 'the portable kernels, where the browser has no SIMD' : 'the SIMD kernels, where the browser has them',
         async () => {
      const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'letter-mixed-'));
      const opened = await openPage({ init: forced ? () => { WebAssembly.validate = () => false; } : undefined });
      const on = opened.page;
      try {
        fs.writeFileSync(path.join(folder, 'NEWSPAPR.DAT'), mixedText(300000));
        assert.equal(await on.evaluate(() => document.body.dataset.kernels), forced ? 'portable' : 'simd128');
        await on.setInputFiles('#pick-files', [path.join(folder, 'NEWSPAPR.DAT')]);
        await on.waitForFunction(() => document.getElementById('drive').textContent.includes("1 of the letter's 75"));
        await idle(on);
        const keys = INTRO + '1' + CR + '1' + CR + CTRL_C;
        await press(keys, on);
        assert.deepEqual(await rows(on), terminal(keys, folder).rows);
        assert.deepEqual(opened.errors, []);
      } finally {
        await opened.context.close();
        fs.rmSync(folder, { recursive: true, force: true });
      }
    });
  }
});

// The 75 names, each once, as the program's own tables give them.
function catalogueNames() {
  const lister = path.join(path.dirname(program), 'tests', 'letter_data_files');
  return execFileSync(lister, { encoding: 'utf8' }).split(/\s+/).filter((name) => name !== '');
}

describe('files the page cannot read', { timeout: 120000 }, () => {
  test('a file far larger than memory is read as the letter reads, not refused', async () => {
    const huge = fs.mkdtempSync(path.join(os.tmpdir(), 'letter-huge-'));
    const opened = await openPage();
    const on = opened.page;
    try {
      // Sparse: nothing is written to the disk, and the browser reads it only
      // as far as the letter does.
      for (const [name, gigabytes] of [['NEWSPAPR.DAT', 2], ['POOL.DAT', 32]]) {
        fs.closeSync(fs.openSync(path.join(huge, name), 'w'));
        fs.truncateSync(path.join(huge, name), gigabytes * 2 ** 30);
      }
      await on.setInputFiles('#pick-files', ['NEWSPAPR.DAT', 'POOL.DAT'].map((name) => path.join(huge, name)));
      await on.waitForFunction(() => document.getElementById('drive').textContent.includes("2 of the letter's 75"));
      await idle(on);
      assert.equal((await rows(on))[21], '---- Press Enter ----');
      assert.deepEqual(await on.evaluate(() => FS.readdir('/').filter((name) => name.startsWith('reader'))), []);
      assert.deepEqual(opened.errors, []);
    } finally {
      await opened.context.close();
      fs.rmSync(huge, { recursive: true, force: true });
    }
  });

  test('a file the browser cannot read is named with why, and nothing is left behind', async () => {
    const work = fs.mkdtempSync(path.join(os.tmpdir(), 'letter-gone-'));
    const opened = await openPage();
    const on = opened.page;
    try {
      for (const name of ['NEWSPAPR.DAT', 'POOL.DAT']) fs.writeFileSync(path.join(work, name), lines(name, 3));
      // The files as the browser holds them, then one changed on disk before
      // the page reads it, as when the author saves it again: the browser
      // refuses to read what it no longer knows.
      await on.evaluate(() => {
        const input = document.createElement('input');
        input.type = 'file';
        input.multiple = true;
        input.id = 'held';
        document.body.append(input);
      });
      await on.setInputFiles('#held', ['NEWSPAPR.DAT', 'POOL.DAT'].map((name) => path.join(work, name)));
      fs.writeFileSync(path.join(work, 'POOL.DAT'), lines('POOL.DAT, saved again', 5));
      fs.utimesSync(path.join(work, 'POOL.DAT'), new Date(), new Date(Date.now() + 60000));
      const give = (names) => on.evaluate((wanted) => {
        const transfer = new DataTransfer();
        for (const file of document.getElementById('held').files) if (wanted.includes(file.name)) transfer.items.add(file);
        const picker = document.getElementById('pick-files');
        picker.files = transfer.files;
        picker.dispatchEvent(new Event('change'));
      }, names);
      await give(['POOL.DAT']);
      await on.waitForFunction(() => document.getElementById('drive').textContent.includes('could not be read'));
      assert.match(await on.textContent('#drive'),
                   /^Your one file could not be read, so drive A stays as it was\. Could not be read: POOL\.DAT \(.+\)\.$/);
      assert.equal((await state(on)).state, 'waiting', 'the letter on its own disk goes on');
      assert.ok(!(await on.isVisible('#save')));
      // Beside a file that reads, the one that does not is named and left out.
      await give(['NEWSPAPR.DAT', 'POOL.DAT']);
      await on.waitForFunction(() => document.getElementById('drive').textContent.includes("1 of the letter's 75"));
      assert.match(await on.textContent('#drive'), /Could not be read: POOL\.DAT \(.+\)\.$/);
      await idle(on);
      assert.equal((await rows(on))[21], '---- Press Enter ----');
      assert.deepEqual(await on.evaluate(() => FS.readdir('/').filter((name) => name.startsWith('reader'))), []);
      assert.deepEqual(opened.errors, []);
    } finally {
      await opened.context.close();
      fs.rmSync(work, { recursive: true, force: true });
    }
  });
});

describe('when the letter cannot run', { timeout: 60000 }, () => {
  test('without WebAssembly the page says so', async () => {
    const opened = await openPage({ wait: false, init: () => { delete window.WebAssembly; } });
    try {
      await opened.page.waitForSelector('#failure', { state: 'visible' });
      assert.match(await opened.page.textContent('#failure'), /cannot run WebAssembly/);
      assert.equal(await opened.page.evaluate(() => document.body.dataset.state), 'failed');
    } finally {
      await opened.context.close();
    }
  });

  test('with JavaScript switched off the page says so', async () => {
    const opened = await openPage({ wait: false, javaScript: false });
    try {
      assert.ok(await opened.page.isVisible('#no-script'));
      assert.match(await opened.page.textContent('#no-script'), /needs\s+JavaScript/);
      assert.ok(!(await opened.page.isVisible('#stuck')), 'and only that');
      // Nothing says the letter starts, and no button shows that could do nothing.
      assert.doesNotMatch(await opened.page.textContent('#status'), /start/i);
      assert.deepEqual(await opened.page.$$eval('button, label.button, input', (all) => all
        .filter((element) => element.getClientRects().length > 0).map((element) => element.outerHTML)), []);
    } finally {
      await opened.context.close();
    }
  });

  test('with its script blocked by the site\'s policy the page says so', async () => {
    const server = await serve({ 'content-security-policy': "script-src 'none'" });
    const opened = await openPage({ wait: false, url: server.url });
    try {
      await opened.page.waitForSelector('#stuck', { state: 'visible' });
      assert.match(await opened.page.textContent('#stuck'), /has not started/);
    } finally {
      await opened.context.close();
      server.close();
    }
  });
});

// ---- The reading view --------------------------------------------------------

// Glyphs that only draw lines: box drawing, blocks and shades, ASCII rulers.
const RULE_GLYPHS = '\u2500-\u259f\\-=_~*';
const ruleToken = new RegExp(`^[${RULE_GLYPHS}]+$`);
const ruleRun = new RegExp(`[${RULE_GLYPHS}]{3}`);

// The words of a text in order, without tokens that are only lines.
function words(text) {
  return text.split(/\s+/).filter((word) => word !== '' && !ruleToken.test(word));
}

const pressOn = (size) => (size.touch ? (on, selector) => on.tap(selector) : (on, selector) => on.click(selector));

async function showLarge(on, large, size = {}) {
  if ((await on.evaluate(() => document.body.classList.contains('reading'))) !== large) {
    await pressOn(size)(on, '#view-toggle');
  }
  assert.equal(await on.evaluate(() => document.body.classList.contains('reading')), large);
}

// What the reading view shows, as the reader sees it: its words, the sizes of
// its text and whether anything is wider than the window.
async function readingLook(on) {
  return on.evaluate(() => {
    const view = document.getElementById('reading');
    const parts = ['reading-before', 'reading-prompt-text', 'reading-after'].map((id) => document.getElementById(id));
    const text = parts.map((part) => part.innerText.split('\n').filter((line) => line.trim() !== 'Go on').join('\n'))
      .join('\n');
    const sizes = [...view.querySelectorAll('p, h2, button, label, span, li, #keys')]
      .filter((element) => element.getClientRects().length > 0 && element.textContent.trim() !== '')
      .map((element) => parseFloat(getComputedStyle(element).fontSize));
    const stage = document.getElementById('stage');
    return {
      text,
      smallest: Math.min(...sizes),
      wider: document.documentElement.scrollWidth > window.innerWidth || stage.scrollWidth > stage.clientWidth,
      goOn: view.querySelectorAll('.go-on').length,
      choices: [...view.querySelectorAll('.choices button')].map((button) => button.dataset.choice),
      prompt: !document.getElementById('reading-prompt').hidden,
    };
  });
}

// The screen's rows as words, the footer left out where the view shows it as
// its button.
async function screenWords(on, look) {
  const all = await rows(on);
  return words(all.filter((row) => !(look.goOn > 0 && /^-+ Press Enter -+$/.test(row))).join('\n'));
}

const READING_SIZES = [
  { width: 390, height: 844, touch: true, dpr: 3 },
  { width: 844, height: 390, touch: true, dpr: 3 },
  { width: 1366, height: 768 },
  { width: 320, height: 568 },
];

describe('the reading view', { timeout: 240000 }, () => {
  for (const size of READING_SIZES) {
    const name = `${size.width}x${size.height}${size.touch ? '-phone' : ''}`;
    test(`at ${name}: every word of the screen, large, and its buttons lead through the letter`, async () => {
      const opened = await openPage(size);
      const on = opened.page;
      const tap = pressOn(size);
      const choose = async (number) => {
        await tap(on, `#reading .choices button[data-choice="${number}"]`);
        await idle(on);
      };
      const goOn = async () => {
        await tap(on, '#reading .go-on');
        await idle(on);
      };
      // The view as it stands, and both views in the screenshots.
      const look = async (stop) => {
        const seen = await readingLook(on);
        assert.ok(!seen.wider, `nothing wider than the window at ${stop}`);
        assert.ok(seen.smallest >= 16, `text of at least 16 px at ${stop}: ${seen.smallest}`);
        assert.deepEqual(words(seen.text), await screenWords(on, seen), `every word of the screen in order at ${stop}`);
        await screenshot(`reading-${name}-${stop}.png`, on);
        await showLarge(on, false, size);
        await screenshot(`screen-${name}-${stop}.png`, on);
        await showLarge(on, true, size);
        return seen;
      };
      try {
        await showLarge(on, true, size);
        const intro = await look('introduction');
        assert.equal(intro.goOn, 1, 'the footer is a button');
        await goOn();
        await goOn();
        await goOn();
        const menu = await look('menu');
        assert.deepEqual(menu.choices, ['1', '2', '3', '4', '99']);
        assert.ok(menu.prompt, 'the prompt and its field');
        assert.equal(await on.locator('#reading h2').first().textContent(), 'MAIN MENU');
        await choose(1);
        await choose(1);
        await look('story');
        await goOn();
        // The fourth love poem, 32 lines: a page of 23 and the rest.
        await choose(3);
        await choose(1);
        await choose(4);
        const first = await look('paged-poem');
        assert.equal(first.goOn, 1, 'a bare wait is a button too');
        assert.match(first.text, /DREAMS OF PASSION/);
        await goOn();
        assert.ok(!(await readingLook(on)).text.includes('I dreamed we walked'), 'the next page');
        await goOn();
        await goOn();
        await choose(3);
        await choose(4);
        const ranges = await look('quotes-menu');
        assert.deepEqual(ranges.choices, ['1', '2', '3', '4', '5', '6', '7', '8', '100']);
        await choose(1);
        await look('quotes');
        assert.ok(await on.locator('#reading h2', { hasText: 'QUOTES: A to C' }).count() === 1, 'the boxed title is a heading');
        assert.ok(await on.locator('#reading hr').count() >= 2, 'its box is a rule above and below');
        assert.deepEqual(opened.errors, []);
      } finally {
        await opened.context.close();
      }
    });
  }

  test('the same keys on the screen and in the view end on the same screen as the terminal', async () => {
    const opened = await openPage();
    try {
      await showLarge(opened.page, true);
      await press(INTRO + '3' + CR + '1' + CR, opened.page);
      // Typed into the view's own field, which holds the line as the letter has it.
      await opened.page.focus('#keys');
      await opened.page.keyboard.type('12');
      await idle(opened.page);
      assert.equal(await opened.page.inputValue('#keys'), '12');
      assert.equal((await rows(opened.page))[23], 'What is your choice? 12');
      await press('\x1b' + '2' + CR + CR + CTRL_C, opened.page);
      assert.deepEqual(await rows(opened.page), terminal(INTRO + '3' + CR + '1' + CR + '2' + CR + CR + CTRL_C, embeddedDisk).rows);
    } finally {
      await opened.context.close();
    }
  });

  test('in high contrast every text reads at 7:1 or better, and axe finds nothing else to mend', async () => {
    const axe = path.join(here, 'node_modules/axe-core/axe.min.js');
    const opened = await openPage({ width: 390, height: 844, touch: true, dpr: 3 });
    const on = opened.page;
    try {
      await showLarge(on, true, { touch: true });
      await on.tap('#scheme-toggle');
      assert.equal(await on.textContent('#scheme-toggle'), 'PC colours');
      // A menu in LightBlue and White, the poetry menu's note, the poems'
      // list with its Yellow, and a poem.
      const steps = [['.go-on', '.go-on', '.go-on'], ['button[data-choice="3"]'], ['button[data-choice="1"]'],
                     ['button[data-choice="4"]']];
      for (const taps of steps) {
        for (const target of taps) {
          await on.tap('#reading ' + target);
          await idle(on);
        }
        assert.ok(await on.isVisible('#reading'), 'the view is shown');
        await on.addScriptTag({ path: axe });
        const found = await on.evaluate(async () => {
          const contrast = await window.axe.run('#reading', {
            runOnly: ['color-contrast-enhanced', 'color-contrast'],
          });
          const all = await window.axe.run(document, { rules: { 'color-contrast': { enabled: false } } });
          return { checked: contrast.passes.reduce((n, rule) => n + rule.nodes.length, 0),
                   violations: [...contrast.violations, ...all.violations]
                     .map((v) => `${v.id}: ${v.nodes.map((n) => n.target).join(' ')}`) };
        });
        assert.deepEqual(found.violations, [], `after ${taps}`);
        assert.ok(found.checked > 5, `axe measured the view's text: ${found.checked}`);
      }
      await screenshot('reading-high-contrast.png', on);
    } finally {
      await opened.context.close();
    }
  });

  test('the view, its colours, its size and the blink are remembered; storage that throws is no fault', async () => {
    const opened = await openPage();
    const on = opened.page;
    try {
      const size = () => on.evaluate(() => parseFloat(getComputedStyle(document.querySelector('#reading')).fontSize));
      await showLarge(on, true);
      await on.click('#scheme-toggle');
      const start = await size();
      await on.click('#text-larger');
      assert.ok((await size()) > start, 'larger');
      for (let i = 0; i < 10; ++i) {
        if (await on.isEnabled('#text-smaller')) await on.click('#text-smaller');
      }
      assert.equal(await size(), 16, 'never smaller than 16 px');
      await on.click('#blink-toggle');
      await on.reload();
      await idle(on);
      assert.deepEqual(await on.evaluate(() => ({
        reading: document.body.classList.contains('reading'),
        contrast: document.getElementById('reading').classList.contains('contrast'),
        size: parseFloat(getComputedStyle(document.getElementById('reading')).fontSize),
        still: document.body.classList.contains('still'),
      })), { reading: true, contrast: true, size: 16, still: true });
    } finally {
      await opened.context.close();
    }
    // Storage that refuses, as in some browsers for a page opened from a file.
    const refusing = await openPage({
      init: () => {
        Object.defineProperty(window, 'localStorage', { get() { throw new DOMException('denied', 'SecurityError'); } });
      },
    });
    try {
      await showLarge(refusing.page, true);
      await refusing.page.click('#text-larger');
      await press(INTRO, refusing.page);
      assert.deepEqual((await readingLook(refusing.page)).choices, ['1', '2', '3', '4', '99']);
      assert.deepEqual(refusing.errors, []);
    } finally {
      await refusing.context.close();
    }
  });

  test('upright on a phone the page offers the view once, in words, and does not switch by itself', async () => {
    const offered = (on) => on.isVisible('#reading-offer');
    const large = (on) => on.evaluate(() => document.body.classList.contains('reading'));
    const opened = await openPage({ width: 390, height: 844, touch: true, dpr: 3 });
    try {
      assert.ok(await offered(opened.page));
      assert.match(await opened.page.textContent('#reading-offer'), /small/);
      assert.ok(!(await large(opened.page)), 'the screen stays until the reader chooses');
      await opened.page.tap('#offer-take');
      assert.ok(await large(opened.page));
      assert.ok(!(await offered(opened.page)));
      await opened.page.tap('#view-toggle');
      await opened.page.reload();
      await idle(opened.page);
      assert.ok(!(await offered(opened.page)), 'once');
      assert.ok(!(await large(opened.page)));
    } finally {
      await opened.context.close();
    }
    for (const size of [{ width: 844, height: 390, touch: true, dpr: 3 }, { width: 1366, height: 768 }]) {
      const other = await openPage(size);
      try {
        assert.ok(!(await offered(other.page)), `no offer at ${size.width}x${size.height}`);
      } finally {
        await other.context.close();
      }
    }
  });

  test('what a screen reader hears on a tour: the words, headings as words, no rulers, each screen once', async () => {
    const opened = await openPage();
    const on = opened.page;
    try {
      await on.evaluate(() => {
        window.announcements = [document.getElementById('announcer').textContent];
        new MutationObserver(() => window.announcements.push(document.getElementById('announcer').textContent))
          .observe(document.getElementById('announcer'), { childList: true, characterData: true, subtree: true });
      });
      // Every kind of screen: the introduction, menus, a story with its
      // footer, a paged poem, a quotes range in its box, Deep Thoughts.
      const toChoice = async () => {
        while (/waits for Enter/.test((await state(on)).status)) await press(CR, on);
      };
      const tour = [INTRO, '1', '1', toChoice, '3', '1', '4', toChoice, '3', '4', '1', toChoice, '100',
                    '2', '1', '1', toChoice];
      const screens = [];
      for (const step of tour) {
        if (typeof step === 'function') await step();
        else await press(step === INTRO ? step : step + CR, on);
        screens.push(words(await screenReading(on)).join(' '));
      }
      const heard = await on.evaluate(() => window.announcements);
      for (const text of heard) {
        assert.ok(!ruleRun.test(text), `no ruler or box drawing read out: ${text}`);
        assert.ok(text.split('\n').every((line) => line === line.trim()), 'no blanks read out');
      }
      for (let i = 1; i < heard.length; ++i) assert.notEqual(heard[i], heard[i - 1], 'each screen once');
      assert.ok(heard.some((text) => text.startsWith('MAIN MENU\n')), 'the main menu\'s header as its words');
      assert.ok(heard.some((text) => text.startsWith('QUOTES: A to C\n')), 'the boxed title as its words');
      // What is heard of each screen is its words.
      const spoken = heard.map((text) => words(text).join(' '));
      for (const screenWordsOf of screens) assert.ok(spoken.includes(screenWordsOf), `heard: ${screenWordsOf.slice(0, 80)}`);
    } finally {
      await opened.context.close();
    }
  });
});

describe('the blink control', { timeout: 60000 }, () => {
  test('stops the footer\'s blink and the cursor\'s, and starts them again', async () => {
    const opened = await openPage();
    const on = opened.page;
    try {
      await on.focus('#keys');
      const animations = () => on.evaluate(() => ['#screen .blink', '#screen .cursor']
        .map((selector) => getComputedStyle(document.querySelector(selector)).animationName));
      assert.deepEqual(await animations(), ['blink', 'cursor']);
      await on.click('#blink-toggle');
      assert.equal(await on.textContent('#blink-toggle'), 'Blink again');
      await on.focus('#keys');
      assert.deepEqual(await animations(), ['none', 'none']);
      // A stopped blink shows the footer, not the blank half of its cycle.
      assert.equal(await on.evaluate(() => getComputedStyle(document.querySelector('#screen .blink')).color), LightGreen);
      await on.click('#blink-toggle');
      await on.focus('#keys');
      assert.deepEqual(await animations(), ['blink', 'cursor']);
    } finally {
      await opened.context.close();
    }
  });
});

describe('links to a place', { timeout: 120000 }, () => {
  const dreams = INTRO + '3' + CR + '1' + CR + '4' + CR;
  const linkAddress = async (on) => {
    await on.click('#link-place');
    await on.waitForFunction(() => /(file|http):\S+$/.test(document.getElementById('status').textContent));
    const said = await on.textContent('#status');
    const address = said.match(/(file|http):\S+$/);
    assert.ok(address, `the status gives the address: ${said}`);
    return address[0];
  };

  test('a fragment opens at its place, through the introduction, and a place links back to itself', async () => {
    const opened = await openPage({ url: pathToFileURL(pagePath).href + '#3.1.4' });
    const on = opened.page;
    try {
      const expected = terminal(dreams + CTRL_C, embeddedDisk).rows;
      await press(CTRL_C, on);
      assert.deepEqual(await rows(on), expected, 'the fourth love poem, as the terminal shows it after the same keys');
      await on.click('#again');
      await idle(on);
      // The links the page gives, followed in a page of their own.
      // An empty line or a number that names nothing at a menu is no part of
      // the way.
      const keys = [[dreams, '#3.1.4'], [CR, '#3.1.4.'], [CR + CR, '#3'], [CR + '77' + CR, '#3'],
                    ['3' + CR + '4' + CR + '2' + CR, '#4.2']];
      for (const [more, fragment] of keys) {
        await press(more, on);
        const address = await linkAddress(on);
        assert.ok(address.endsWith(fragment), `${address} ends with ${fragment}`);
        const followed = await openPage({ url: address });
        try {
          assert.deepEqual(await rows(followed.page), await rows(on), `${fragment} opens where it was made`);
        } finally {
          await followed.context.close();
        }
      }
      // A link opened in the same tab changes only the fragment.
      await on.evaluate(() => { location.hash = '#4.1'; });
      await on.waitForFunction(() => document.getElementById('screen').textContent.includes('QUOTES:  A  to  C'));
      await idle(on);
      await press(CTRL_C, on);
      assert.deepEqual(await rows(on), terminal(INTRO + '4' + CR + '1' + CR + CTRL_C, embeddedDisk).rows,
                       'the same place as from a new page');
    } finally {
      await opened.context.close();
    }
  });

  test('a fragment that names no place leaves the letter at its introduction, with a word in the status', async () => {
    const intro = terminal(CTRL_C, embeddedDisk).rows.slice(0, 22);
    for (const fragment of ['#abc', '#3..x', '#3.9.4', '#99', '#1.1.' + '.'.repeat(70), '#%E2%80%AE1']) {
      const opened = await openPage({ url: pathToFileURL(pagePath).href + fragment });
      try {
        assert.deepEqual((await rows(opened.page)).slice(0, 22), intro, `${fragment}: at the introduction`);
        assert.match((await state(opened.page)).status, /names no place in this letter/);
        await press(CR, opened.page);
        assert.doesNotMatch((await state(opened.page)).status, /names no place/, 'until the reader goes on');
        assert.deepEqual(opened.errors, []);
      } finally {
        await opened.context.close();
      }
    }
  });

  test('served over HTTP as from a file', async () => {
    const server = await serve();
    const opened = await openPage({ url: server.url + '#4.1' });
    try {
      await press(CTRL_C, opened.page);
      assert.deepEqual(await rows(opened.page), terminal(INTRO + '4' + CR + '1' + CR + CTRL_C, embeddedDisk).rows);
    } finally {
      await opened.context.close();
      server.close();
    }
  });
});

describe('while the page comes', { timeout: 60000 }, () => {
  test('a page that comes slowly says how much has come, and no failure, until it runs', async () => {
    const bytes = fs.readFileSync(pagePath);
    // The whole page in about six seconds, whatever its size: longer than a
    // fixed wait for the script would allow.
    const slice = Math.ceil(bytes.length / 60);
    const server = http.createServer((request, response) => {
      response.writeHead(200, { 'content-type': 'text/html; charset=utf-8' });
      let at = 0;
      const timer = setInterval(() => {
        response.write(bytes.subarray(at, at + slice));
        at += slice;
        if (at >= bytes.length) {
          clearInterval(timer);
          response.end();
        }
      }, 100);
      response.on('close', () => clearInterval(timer));
    });
    await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
    // Watched from the moment the page's document exists.
    const watch = () => {
      window.seen = { said: [], stuckSeen: false };
      setInterval(() => {
        const stuck = document.getElementById('stuck');
        if (stuck && stuck.getClientRects().length > 0 && getComputedStyle(stuck).visibility !== 'hidden') window.seen.stuckSeen = true;
        const status = document.getElementById('status');
        if (status && !window.seen.said.includes(status.textContent)) window.seen.said.push(status.textContent);
      }, 50);
    };
    let opened;
    try {
      opened = await openPage({ wait: false, init: watch, timeout: 30000,
                                url: `http://127.0.0.1:${server.address().port}/letter.html` });
      await idle(opened.page);
      const seen = await opened.page.evaluate(() => window.seen);
      assert.ok(!seen.stuckSeen, 'no notice that the letter has not started');
      assert.ok(seen.said.some((text) => /\d+ KB/.test(text)), `how much has come: ${seen.said}`);
      assert.ok(seen.said.every((text) => !/has not started/.test(text)), `${seen.said}`);
    } finally {
      await opened?.context.close();
      server.closeAllConnections();
      server.close();
    }
  });
});

describe('controls stay where the reader touched them', { timeout: 60000 }, () => {
  test('sideways on a phone, the first tap below the screen lands where it was aimed', async () => {
    const opened = await openPage({ width: 844, height: 390, touch: true, dpr: 3 });
    const on = opened.page;
    try {
      const places = () => on.$$eval('#bar button, #bar label.button', (all) => all
        .filter((element) => element.getClientRects().length > 0)
        .map((element) => {
          const r = element.getBoundingClientRect();
          return [element.id || element.textContent.trim(), Math.round(r.left), Math.round(r.top)];
        }));
      await on.tap('#screen');
      assert.equal(await on.evaluate(() => document.activeElement.id), 'keys');
      const typing = await places();
      await on.evaluate(() => document.getElementById('keys').blur());
      assert.deepEqual(await places(), typing, 'losing the focus moves nothing');
      assert.ok(await on.evaluate(() => getComputedStyle(document.getElementById('focus-hint')).visibility === 'visible'));
      await on.tap('#screen');
      const [chooser] = await Promise.all([on.waitForEvent('filechooser'), on.tap('label.button:has(#pick-files)')]);
      assert.ok(chooser, 'the tap reached "Use my files…"');
    } finally {
      await opened.context.close();
    }
  });
});
