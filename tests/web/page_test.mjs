// The letter's page in headless Chromium: its screens, colours, keys, endings
// and the reader's own disk, each compared with the terminal build's headless
// run of the same keys on the same disk.
//
// Run by CTest with LETTER_PAGE (build/web/letter.html), LETTER_PROGRAM
// (build/letter) and LETTER_OUTPUT (where the screenshots go) set.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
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
    Buffer.from([0xc9, 0xcd, 0xcd, 0xbb, 0x0d, 0x0a, 0xc8, 0xcd, 0xcd, 0xbc, 0x20, 0x01, 0x0d, 0x0a]),
    Buffer.from('The end.\r\n\x1aNEVER SHOWN\r\n', 'latin1'),
  ]),
  'just.dat': Buffer.from(lines('Just Because', 30), 'latin1'),
  'Ac.Dat': Buffer.from(lines('Abstinence', 25), 'latin1'),
};

let readerDisk;

function makeReaderDisk() {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'letter-disk-'));
  for (const [name, bytes] of Object.entries(readerFiles)) fs.writeFileSync(path.join(folder, name), bytes);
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
let page;

async function idle() {
  await page.waitForFunction(() => ['waiting', 'ended'].includes(document.body.dataset.state));
}

async function press(keys) {
  for (const key of keys) {
    if (key === CR) await page.keyboard.press('Enter');
    else if (key === '\x7f') await page.keyboard.press('Backspace');
    else if (key === '\x1b') await page.keyboard.press('Escape');
    else if (key.charCodeAt(0) < 32) await page.keyboard.press('Control+' + String.fromCharCode(key.charCodeAt(0) + 96));
    else await page.keyboard.type(key);
  }
  await idle();
}

// The 25 rows as the element's text, trailing blanks dropped as the terminal
// build drops them.
async function rows() {
  const text = await page.locator('#screen').textContent();
  const all = text.split('\n');
  assert.equal(all.length, 25, 'the screen has 25 rows');
  for (const row of all) assert.equal([...row].length, 80, 'every row has 80 cells');
  return all.map((row) => row.replace(/ +$/, ''));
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
      const style = getComputedStyle(node);
      runs.push({
        text: node.textContent.trim(),
        colour: style.color,
        background: style.backgroundColor,
        blink: node.classList.contains('blink'),
      });
    }
    return runs;
  }, row);
}

async function state() {
  return page.evaluate(() => ({ state: document.body.dataset.state, exit: document.body.dataset.exit,
                                status: document.getElementById('status').textContent }));
}

// A new run on the page's current drive A.
async function startAgain() {
  if ((await state()).state !== 'ended') await press(CTRL_C);
  await page.click('#again');
  await idle();
  await page.focus('#screen');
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

async function screenshot(name) {
  await page.screenshot({ path: path.join(output, name) });
}

before(async () => {
  assert.ok(fs.existsSync(pagePath), `${pagePath} is built (make web)`);
  assert.ok(fs.existsSync(program), `${program} is built (make build)`);
  readerDisk = makeReaderDisk();
  browser = await chromium.launch({ executablePath: chromiumPath });
  page = await browser.newPage({ viewport: { width: 1280, height: 800 } });
  // Every wait here is for a screen that comes at once or never.
  page.setDefaultTimeout(10000);
  const errors = [];
  page.on('pageerror', (error) => errors.push(error));
  await page.goto(pathToFileURL(pagePath).href);
  await idle();
  assert.deepEqual(errors, [], 'the page runs without script errors');
});

after(async () => {
  await browser?.close();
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
    assert.match((await state()).status, /ended with run-time error 106/);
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
    await page.waitForFunction(() => document.getElementById('drive').textContent.includes('3 files'));
    await idle();
  });

  test('a story, with its glyphs and nothing after the Ctrl-Z', async () => {
    const screen = await sameAsTerminal(INTRO + '1' + CR + '1' + CR + CTRL_C, readerDisk);
    assert.deepEqual(screen.slice(0, 4), ['Paper Route', '╔══╗', '╚══╝ ☺', 'The end.']);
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
  });

  test('files dropped on the page become drive A', async () => {
    const story = 'Pool\r\nA story of a pool.\r\n';
    await page.evaluate((text) => {
      const transfer = new DataTransfer();
      transfer.items.add(new File([text], 'POOL.DAT'));
      document.body.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
    }, story);
    await page.waitForFunction(() => document.getElementById('drive').textContent.includes('1 file.'));
    await idle();
    await page.focus('#screen');
    await press(INTRO + '1' + CR + '12' + CR);
    assert.deepEqual((await rows()).slice(0, 2), ['Pool', 'A story of a pool.']);
  });
});

describe('a long view', { timeout: 60000 }, () => {
  const LINES = 1000000;
  let longDisk;
  let cpu;

  before(async () => {
    longDisk = fs.mkdtempSync(path.join(os.tmpdir(), 'letter-long-'));
    fs.writeFileSync(path.join(longDisk, 'NEWSPAPR.DAT'), 'Paper Route\r\n' + lines('Route', LINES), 'latin1');
    fs.writeFileSync(path.join(longDisk, 'just.dat'), readerFiles['just.dat']);
    await page.setInputFiles('#pick-files', ['NEWSPAPR.DAT', 'just.dat'].map((name) => path.join(longDisk, name)));
    await page.waitForFunction(() => document.getElementById('drive').textContent.includes('2 files'));
    await idle();
    cpu = await page.context().newCDPSession(page);
  });

  after(async () => {
    await cpu?.send('Emulation.setCPUThrottlingRate', { rate: 1 });
    if (longDisk) fs.rmSync(longDisk, { recursive: true, force: true });
  });

  test('shows as it is written, and Ctrl-C breaks into it as in the terminal', async () => {
    await page.focus('#screen');
    await press(INTRO + '1' + CR);
    // Even a million lines go by in a blink at full speed; on a slowed-down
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
  test('blink honours the reader\'s reduced-motion setting', async () => {
    await page.click('#own-disk');
    await idle();
    const animation = () => page.evaluate(() => getComputedStyle(document.querySelector('#screen .blink')).animationName);
    assert.equal(await animation(), 'blink');
    await page.emulateMedia({ reducedMotion: 'reduce' });
    assert.equal(await animation(), 'none');
    await page.emulateMedia({ reducedMotion: 'no-preference' });
  });

  test('the screen scales to the window and keeps its proportions', async () => {
    const sizes = [];
    for (const viewport of [{ width: 1280, height: 800 }, { width: 640, height: 900 }, { width: 1600, height: 500 }]) {
      await page.setViewportSize(viewport);
      await page.waitForTimeout(100);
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
