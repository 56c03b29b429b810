// The page around the letter: it draws the screen the program hands over,
// queues the reader's keys for the program's blocking reads, starts each run
// on its drive A, fits the screen to the window and tells a screen reader
// what the letter shows and waits for.
//
// This runs before the module's own code, in the same scope, so `Module` is
// the module being set up and `FS`, `ccall` and `UTF8ToString` are there once
// it is ready. Emscripten's own minifier reads it, and it knows no
// destructuring, optional chaining or `??`.
'use strict';

(function () {
  // The script runs: the notice for a page whose script is blocked goes.
  const stuck = document.getElementById('stuck');
  if (stuck) stuck.remove();

  const ROWS = 25;
  const COLUMNS = 80;
  // The font's cell in its own pixels.
  const CELL_WIDTH = 8;
  const CELL_HEIGHT = 16;
  // What the program reads as an arrow, a function key and the like, and what
  // the queue answers when it is empty (see page_io.hpp).
  const EXTENDED = -1;
  const NO_KEY = -2;
  const CTRL_C = 3;
  const BACKSPACE = 8;
  const ENTER = 13;
  const ESCAPE = 27;
  // What one line of the letter's line input holds.
  const LINE_LIMIT = 126;
  // Keys taken from the queue one after another without giving the page a
  // turn: a long paste still lets the page paint now and then.
  const KEYS_PER_TURN = 500;
  // What each drawing is (PageMoment in page_io.hpp).
  const PROGRESS = 0;
  const CHOICE = 1;
  const AWAIT_ENTER = 2;
  const FINISHED = 3;
  // A font pixel is never drawn larger than this many CSS pixels, so that the
  // letter reads at a comfortable size on a large monitor and browser zoom
  // still makes it larger.
  const LARGEST_PIXEL = 3;
  const OWN_DISK = { path: '/a', label: "Drive A: the letter's own disk." };

  const layout = document.getElementById('layout');
  const stage = document.getElementById('stage');
  const screen = document.getElementById('screen');
  const keysField = document.getElementById('keys');
  const status = document.getElementById('status');
  const announcer = document.getElementById('announcer');
  const failure = document.getElementById('failure');
  const bar = document.getElementById('bar');
  const keypad = document.getElementById('keypad');
  const again = document.getElementById('again');
  const driveLabel = document.getElementById('drive');
  const ownDiskButton = document.getElementById('own-disk');
  const pickFiles = document.getElementById('pick-files');
  const pickFolder = document.getElementById('pick-folder');
  const restartDialog = document.getElementById('restart');
  const restartQuestion = document.getElementById('restart-question');

  let drive = OWN_DISK;
  let running = false;
  // A drive chosen while a run is going: that run is broken off, and the next
  // one starts on it.
  let nextDrive = null;
  // Folders of the module's file system that hold the reader's files; each is
  // removed once no run uses it.
  const readerFolders = new Set();
  let readerDisks = 0;
  const queue = [];
  let waiter = null;
  let keysThisTurn = 0;

  // The last drawing, kept until it is shown: while queued keys are being
  // read, only the screen after the last of them is worth drawing.
  let frame = null;
  let frameShown = true;
  let bells = 0;
  // Where the line being typed began (cell index and scroll count), from the
  // first drawing of its wait; null until that drawing comes.
  let lineStart = null;
  // A new wait began whose screen has not been announced yet.
  let announcePending = false;
  let lastAnnounced = '';
  // The line as the letter has been told it, for the text field; input
  // methods change the field, and the difference is typed.
  let fieldLine = '';
  let composing = false;

  let catalogue = null;

  function setState(state) {
    document.body.dataset.state = state;
  }

  function setStatus(text) {
    // The status is a live region: only a change is read out.
    if (status.textContent !== text) status.textContent = text;
  }

  function fail(message) {
    if (document.body.dataset.state === 'failed') return;
    running = false;
    setState('failed');
    failure.textContent = message;
    failure.hidden = false;
    setStatus('The letter could not start.');
  }

  // ---- The screen -------------------------------------------------------

  function escapeHtml(text) {
    return text.replace(/[&<>]/g, (c) => (c === '&' ? '&amp;' : c === '<' ? '&lt;' : '&gt;'));
  }

  function cellClass(attribute) {
    return 'f' + (attribute & 15) + ' b' + ((attribute >> 4) & 7) + (attribute & 128 ? ' blink' : '');
  }

  // One span per run of cells in one attribute, the rows parted by line feeds,
  // so that the element's text is the 25 rows and nothing else.
  function draw(cells, cursorRow, cursorColumn) {
    const rows = [];
    for (let row = 0; row < ROWS; ++row) {
      let html = '';
      let text = '';
      let attribute = -1;
      const flush = (extra) => {
        if (text !== '') html += '<span class="' + cellClass(attribute) + extra + '">' + escapeHtml(text) + '</span>';
        text = '';
      };
      for (let column = 0; column < COLUMNS; ++column) {
        const cell = cells[row * COLUMNS + column];
        const cellAttribute = cell & 255;
        const glyph = String.fromCodePoint(cell >>> 8);
        if (row === cursorRow && column === cursorColumn) {
          flush('');
          attribute = cellAttribute;
          text = glyph;
          flush(' cursor');
          attribute = -1;
          continue;
        }
        if (cellAttribute !== attribute) {
          flush('');
          attribute = cellAttribute;
        }
        text += glyph;
      }
      flush('');
      rows.push(html);
    }
    screen.innerHTML = rows.join('\n');
  }

  // The screen as text in reading order: each row without its trailing
  // blanks, and no empty rows at the end.
  function screenText(cells) {
    const rows = [];
    for (let row = 0; row < ROWS; ++row) {
      let text = '';
      for (let column = 0; column < COLUMNS; ++column) text += String.fromCodePoint(cells[row * COLUMNS + column] >>> 8);
      rows.push(text.replace(/[ \u00a0]+$/, ''));
    }
    while (rows.length > 0 && rows[rows.length - 1] === '') rows.pop();
    return rows.join('\n');
  }

  function blankScreen() {
    const cells = new Uint32Array(ROWS * COLUMNS).fill((0x20 << 8) | 0x07);
    draw(cells, -1, 0);
  }

  let audio = null;
  function bell() {
    try {
      audio = audio || new AudioContext();
      const tone = audio.createOscillator();
      const gain = audio.createGain();
      tone.type = 'square';
      tone.frequency.value = 800;
      gain.gain.value = 0.05;
      tone.connect(gain).connect(audio.destination);
      tone.start();
      tone.stop(audio.currentTime + 0.15);
    } catch (error) {
      // A page without sound goes on without the bell.
    }
  }

  // What the line input holds: the cells from where the line began to the
  // cursor, as the letter echoed them.
  function typedLine() {
    if (frame === null || lineStart === null || frame.cursorRow < 0) return '';
    const from = Math.max(0, lineStart.cell - (frame.scrolls - lineStart.scrolls) * COLUMNS);
    const to = frame.cursorRow * COLUMNS + frame.cursorColumn;
    let text = '';
    for (let i = from; i < to; ++i) text += String.fromCodePoint(frame.cells[i] >>> 8);
    return text;
  }

  function waitText(moment) {
    if (moment === CHOICE) return 'The letter waits for a number, then Enter.';
    if (moment === AWAIT_ENTER) return 'The letter waits for Enter.';
    return 'The letter is writing. Ctrl-C (Leave) breaks off.';
  }

  function showFrame() {
    if (frame === null || frameShown) return;
    frameShown = true;
    draw(frame.cells, frame.cursorRow, frame.cursorColumn);
    placeKeysField();
    if (bells > 0) bell();
    bells = 0;
    if (frame.moment !== FINISHED) setStatus(waitText(frame.moment));
    if (!composing) {
      fieldLine = typedLine();
      if (keysField.value !== fieldLine) keysField.value = fieldLine;
    }
    // A screen reader hears each new screen once, as text, when the letter
    // begins to wait on it or ends on it; never the echo of a key.
    if ((announcePending && frame.moment !== PROGRESS) || frame.moment === FINISHED) {
      announcePending = false;
      const text = screenText(frame.cells);
      if (text !== lastAnnounced) {
        lastAnnounced = text;
        announcer.textContent = text;
      }
    }
  }

  Module.letterDraw = (cells, cursorRow, cursorColumn, newBells, moment, scrolls) => {
    // A run being broken off for another drive ends with "^C"; the reader
    // never asked for that, so it is not shown.
    if (nextDrive !== null) return;
    const waiting = moment === CHOICE || moment === AWAIT_ENTER;
    if (waiting && lineStart === null) {
      lineStart = { cell: cursorRow * COLUMNS + cursorColumn, scrolls: scrolls };
      announcePending = true;
    }
    frame = { cells: cells.slice(), cursorRow: cursorRow, cursorColumn: cursorColumn, moment: moment, scrolls: scrolls };
    frameShown = false;
    bells += newBells;
    if (queue.length === 0 || moment === FINISHED) showFrame();
  };

  // ---- Fitting the screen -------------------------------------------------

  // The largest size at which all 80 by 25 cells fit the stage, no larger
  // than LARGEST_PIXEL. A font pixel is a whole number of device pixels when
  // that keeps at least three quarters of the size; smaller screens are
  // scaled freely. The font size is always a whole number of 1/32 px, so
  // that a cell, half of it, is a whole number of layout units and every cell
  // of a row is exactly as wide as the next.
  function fit() {
    const ratio = window.devicePixelRatio || 1;
    const style = getComputedStyle(stage);
    const width = stage.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight);
    const height = stage.clientHeight - parseFloat(style.paddingTop) - parseFloat(style.paddingBottom);
    if (width <= 0) return;
    let pixel = width / (COLUMNS * CELL_WIDTH);
    // Upright on a phone the stage grows with the screen: the width decides.
    if (style.getPropertyValue('--fit').trim() !== 'width' && height > 0) {
      pixel = Math.min(pixel, height / (ROWS * CELL_HEIGHT));
    }
    pixel = Math.min(pixel, LARGEST_PIXEL);
    const devicePixel = pixel * ratio;
    if (devicePixel >= 1 && Math.floor(devicePixel) >= 0.75 * devicePixel) pixel = Math.floor(devicePixel) / ratio;
    const fontSize = Math.max(1, Math.floor(CELL_HEIGHT * pixel * 32)) / 32;
    const wanted = fontSize + 'px';
    if (screen.style.fontSize !== wanted) screen.style.fontSize = wanted;
    snapToDevicePixels(ratio);
    placeKeysField();
  }

  // Centred, the screen may start between two device pixels, which would
  // blur every glyph; it is moved onto the nearest one.
  let shiftX = 0;
  let shiftY = 0;
  function snapToDevicePixels(ratio) {
    const box = screen.getBoundingClientRect();
    const left = box.left - shiftX;
    const top = box.top - shiftY;
    shiftX = (Math.round(left * ratio) - left * ratio) / ratio;
    shiftY = (Math.round(top * ratio) - top * ratio) / ratio;
    screen.style.transform = shiftX === 0 && shiftY === 0 ? '' : 'translate(' + shiftX + 'px, ' + shiftY + 'px)';
  }

  // The text field sits over the cursor, where an input method shows what is
  // being composed.
  function placeKeysField() {
    const size = parseFloat(screen.style.fontSize) || CELL_HEIGHT;
    const row = frame && frame.cursorRow >= 0 ? frame.cursorRow : 0;
    const column = frame && frame.cursorRow >= 0 ? frame.cursorColumn : 0;
    keysField.style.left = (screen.offsetLeft + column * size / 2) + 'px';
    keysField.style.top = (screen.offsetTop + row * size) + 'px';
    keysField.style.height = size + 'px';
  }

  // ---- Keys ---------------------------------------------------------------

  function deliver(key) {
    // Enter ends the line: the next wait's first drawing shows where the next
    // one begins.
    if (key === ENTER) lineStart = null;
    return key;
  }

  function pushKey(key) {
    if (!running) return;
    // Between key reads the program only has its turn while it writes a long
    // view; Ctrl-C then breaks in as the terminal's does, not after the view.
    if (key === CTRL_C && waiter === null) {
      Module._letter_break();
      return;
    }
    if (waiter !== null) {
      const wake = waiter;
      waiter = null;
      setState('running');
      wake(deliver(key));
    } else {
      queue.push(key);
    }
  }

  function wait(resolve) {
    if (queue.length > 0) {
      resolve(deliver(queue.shift()));
      return;
    }
    waiter = resolve;
    setState('waiting');
  }

  // A queued key, at once; the program waits only when there is none, or
  // when it has taken many in a row and the page is due a turn.
  Module.letterTakeKey = () => {
    if (queue.length === 0 || keysThisTurn >= KEYS_PER_TURN) return NO_KEY;
    ++keysThisTurn;
    return deliver(queue.shift());
  };

  Module.letterNextKey = () => new Promise((resolve) => {
    keysThisTurn = 0;
    showFrame();
    if (queue.length > 0) {
      setTimeout(() => wait(resolve), 0);
    } else {
      wait(resolve);
    }
  });

  // Text typed or pasted: line ends are Enter, each line is cut at what the
  // letter's line holds, and control characters, which would edit the line,
  // are left out.
  function typeText(text, cut) {
    const lines = text.split(/\r\n|\r|\n/);
    lines.forEach((line, index) => {
      if (index > 0) pushKey(ENTER);
      let count = 0;
      for (const character of line) {
        const code = character.codePointAt(0);
        if (code < 32 || code === 127) continue;
        if (cut && ++count > LINE_LIMIT) break;
        pushKey(code);
      }
    });
  }

  function selectionInScreen() {
    const selection = window.getSelection();
    return selection !== null && !selection.isCollapsed && selection.toString() !== '' &&
      (screen.contains(selection.anchorNode) || screen.contains(selection.focusNode));
  }

  // The key the program gets for a key press, or null when the press is left
  // to the browser: only what the line input uses is taken, so the browser's
  // own shortcuts keep working.
  function keyFor(event) {
    const key = event.key;
    if (event.isComposing || event.keyCode === 229 || key === 'Unidentified' || key === 'Dead') return null;
    if (event.metaKey) return null;
    const altGraph = event.getModifierState && event.getModifierState('AltGraph');
    if (event.ctrlKey && !altGraph) {
      if (key === 'Pause' || key === 'Cancel') return CTRL_C;
      if (event.altKey || event.shiftKey || key.length !== 1) return null;
      const letter = key.toLowerCase();
      // Ctrl-C copies what the reader has selected; otherwise it is Ctrl-Break.
      if (letter === 'c') return selectionInScreen() ? null : CTRL_C;
      if ('adfs'.includes(letter)) return letter.charCodeAt(0) - 96;
      return null;
    }
    if (event.altKey && !altGraph) return null;
    if (key === 'Enter') return ENTER;
    if (key === 'Backspace') return BACKSPACE;
    if (key === 'Escape') return ESCAPE;
    if ([...key].length === 1) return key.codePointAt(0);
    return null;
  }

  // Keys go to the letter while its field has the focus, or nothing else has.
  function keysForLetter() {
    const active = document.activeElement;
    return active === keysField || active === null || active === document.body || active === screen;
  }

  function focusLetter() {
    if (document.activeElement !== keysField) keysField.focus({ preventScroll: true });
  }

  document.addEventListener('keydown', (event) => {
    if (!running || !keysForLetter() || restartDialog.open) return;
    const key = keyFor(event);
    if (key === null) return;
    event.preventDefault();
    focusLetter();
    pushKey(key);
  });

  document.addEventListener('paste', (event) => {
    if (!running || !keysForLetter()) return;
    event.preventDefault();
    typeText(event.clipboardData.getData('text/plain'), true);
  });

  // A copy of the screen is its text, without the blanks that pad each row.
  document.addEventListener('copy', (event) => {
    if (!selectionInScreen()) return;
    const rows = window.getSelection().toString().split('\n').map((row) => row.replace(/[ \u00a0]+$/, ''));
    while (rows.length > 1 && rows[rows.length - 1] === '') rows.pop();
    event.clipboardData.setData('text/plain', rows.join('\n'));
    event.preventDefault();
  });

  // Touch keyboards and input methods change the field rather than send key
  // presses: what changed is typed, as Backspaces for what went and keys for
  // what came, so each character reaches the letter once.
  keysField.addEventListener('input', () => {
    const before = [...fieldLine];
    const after = [...keysField.value];
    let same = 0;
    while (same < before.length && same < after.length && before[same] === after[same]) ++same;
    for (let i = same; i < before.length; ++i) pushKey(BACKSPACE);
    typeText(after.slice(same).join(''), false);
    fieldLine = keysField.value;
  });
  keysField.addEventListener('compositionstart', () => {
    composing = true;
  });
  keysField.addEventListener('compositionend', () => {
    composing = false;
    // The field takes the letter's echo again once the input method is done.
    setTimeout(() => {
      if (composing || frame === null) return;
      frameShown = false;
      if (queue.length === 0) showFrame();
    }, 0);
  });

  function showTyping() {
    document.body.classList.toggle('typing', document.activeElement === keysField);
  }
  keysField.addEventListener('focus', showTyping);
  keysField.addEventListener('blur', showTyping);

  // A click on the screen gives the letter the keyboard, unless it ended a
  // selection; a touch opens the touch keyboard too, which a phone does only
  // within the gesture.
  screen.addEventListener('click', () => {
    if (!running || selectionInScreen()) return;
    keysField.blur();
    keysField.focus({ preventScroll: true });
  });

  // The keypad types through the same path as the keyboard. A press does not
  // take the focus, so an open touch keyboard stays open.
  keypad.addEventListener('pointerdown', (event) => {
    if (event.target.closest('button')) event.preventDefault();
  });
  keypad.addEventListener('click', (event) => {
    const button = event.target.closest('button');
    if (!button) return;
    if (button.id === 'system-keyboard') {
      keysField.blur();
      keysField.focus({ preventScroll: true });
      return;
    }
    pushKey(Number(button.dataset.key));
  });

  // ---- Runs ---------------------------------------------------------------

  function endingText(code) {
    if (code === 0) return 'The letter has ended: 99 was chosen at the main menu.';
    if (code === 255) return 'The letter has ended: Ctrl-Break.';
    // In the program's own words, as the terminal says it.
    const why = ccall('letter_ending', 'string', ['string'],
      [drive === OWN_DISK ? "the letter's own disk" : 'your files']);
    return 'The letter has ended with run-time error ' + String(code).padStart(3, '0') +
      (why ? ': ' + why : '') + '. Start the letter again below.';
  }

  function removeFolder(folder) {
    try {
      for (const name of FS.readdir(folder)) {
        if (name !== '.' && name !== '..') FS.unlink(folder + '/' + name);
      }
      FS.rmdir(folder);
    } catch (error) {
      // Already gone.
    }
    readerFolders.delete(folder);
  }

  // The reader's earlier files go once the run that read them has ended.
  // The last run's drive A is still the working folder, which cannot be
  // removed.
  function freeOtherFolders(keep) {
    FS.chdir('/');
    for (const folder of [...readerFolders]) {
      if (folder !== keep) removeFolder(folder);
    }
  }

  async function run(target) {
    drive = target;
    freeOtherFolders(target.folder);
    running = true;
    queue.length = 0;
    waiter = null;
    lineStart = null;
    announcePending = false;
    again.hidden = true;
    setState('running');
    setStatus('The letter is starting.');
    let code;
    try {
      code = await ccall('letter_run', 'number', ['string'], [target.path], { async: true });
    } catch (error) {
      fail('The letter stopped with an error of the page itself: ' + error + '. Load the page again to start it anew.');
      return;
    }
    running = false;
    waiter = null;
    if (nextDrive !== null) {
      const following = nextDrive;
      nextDrive = null;
      run(following);
      return;
    }
    showFrame();
    document.body.dataset.exit = String(code);
    setState('ended');
    setStatus(endingText(code));
    again.hidden = false;
  }

  function startOn(target) {
    driveLabel.textContent = target.label;
    ownDiskButton.hidden = target === OWN_DISK;
    if (running) {
      nextDrive = target;
      pushKey(CTRL_C);
    } else {
      run(target);
    }
    focusLetter();
  }

  again.addEventListener('click', () => startOn(drive));
  ownDiskButton.addEventListener('click', () => startOn(OWN_DISK));

  // ---- The reader's own files ----------------------------------------------

  // The letter's file names by the list each is chosen from (Wistlore, Love
  // Poems, Quotes and so on), from the program's own tables.
  function readCatalogue() {
    const names = new Map();
    const categories = [];
    for (const line of UTF8ToString(Module._letter_catalogue()).split('\n')) {
      if (line === '') continue;
      const parts = line.split('\t');
      let category = categories.find((c) => c.name === parts[0]);
      if (!category) {
        category = { name: parts[0], total: 0 };
        categories.push(category);
      }
      ++category.total;
      names.set(parts[1].toLowerCase(), category);
    }
    return { names: names, categories: categories };
  }

  // Every size of a standard diskette, 160 KB to 2.88 MB.
  const DISKETTE_KIB = [160, 180, 320, 360, 720, 1200, 1440, 1680, 2880];

  // A raw image of a diskette: by its name, its size or a FAT boot sector.
  async function looksLikeImage(file) {
    if (/\.(img|ima|vfd|dsk|flp)$/i.test(file.name)) return true;
    if (DISKETTE_KIB.includes(file.blob.size / 1024)) return true;
    if (file.blob.size < 512) return false;
    const boot = new Uint8Array(await file.blob.slice(0, 512).arrayBuffer());
    const bytesPerSector = boot[11] | (boot[12] << 8);
    return boot[510] === 0x55 && boot[511] === 0xaa && [512, 1024, 2048, 4096].includes(bytesPerSector) &&
      boot[13] !== 0 && (boot[13] & (boot[13] - 1)) === 0 && boot[21] >= 0xf0;
  }

  function sizeText(bytes) {
    if (bytes >= 1000 * 1024) return (bytes / (1000 * 1024)).toFixed(2).replace(/\.?0+$/, '') + ' MB';
    return Math.round(bytes / 1024) + ' KB';
  }

  function listText(items) {
    const shown = items.slice(0, 8);
    let text = shown.join(', ');
    if (items.length > shown.length) text += ' and ' + (items.length - shown.length) + ' more';
    return text;
  }

  // What the files make of drive A: which of the letter's names are there,
  // which are not, and what is left aside.
  async function planDisk(files) {
    if (files.length === 1 && !catalogue.names.has(files[0].name.toLowerCase()) && (await looksLikeImage(files[0]))) {
      const file = files[0];
      return {
        image: file,
        label: 'Drive A: the diskette image ' + file.name + ' (' + sizeText(file.blob.size) + ').',
        question: 'the diskette image ' + file.name,
      };
    }
    const found = new Map();
    const ignored = [];
    for (const file of files) {
      const name = file.name.toLowerCase();
      if (!catalogue.names.has(name)) {
        ignored.push(file.name);
      } else if (found.has(name)) {
        ignored.push(file.name + ' (a second ' + found.get(name).name + ')');
      } else {
        found.set(name, file);
      }
    }
    const ignoredText = ignored.length === 0 ? '' :
      ' Ignored, as the letter reads no such name: ' + listText(ignored) + '.';
    if (found.size === 0) {
      return {
        nothing: true,
        label: (files.length === 1 ? 'Your one file is not' : 'None of your ' + files.length + ' files is') +
          " one the letter reads, so drive A stays as it was." + ignoredText,
      };
    }
    const count = new Map();
    for (const name of found.keys()) {
      const category = catalogue.names.get(name);
      count.set(category, (count.get(category) || 0) + 1);
    }
    const complete = catalogue.categories.filter((c) => count.get(c) === c.total).map((c) => c.name);
    const partial = catalogue.categories.filter((c) => count.get(c) && count.get(c) < c.total)
      .map((c) => c.name + ' (' + count.get(c) + ' of ' + c.total + ')');
    const missing = catalogue.categories.filter((c) => !count.get(c)).map((c) => c.name);
    let label = 'Drive A: your files, ' + found.size + ' of the letter\'s ' + catalogue.names.size + '.';
    label += complete.length > 0 ? ' Complete: ' + complete.join(', ') + '.' : ' No category is complete.';
    if (partial.length > 0) label += ' In part: ' + partial.join(', ') + '.';
    if (missing.length > 0) label += ' Missing: ' + missing.join(', ') + '.';
    return {
      files: [...found.values()],
      label: label + ignoredText,
      question: found.size + ' of your files',
    };
  }

  // The files become a new folder of the module's file system, which is then
  // drive A; an image becomes a file there, which is drive A itself.
  async function commitDisk(plan) {
    const folder = '/reader' + ++readerDisks;
    FS.mkdir(folder);
    readerFolders.add(folder);
    const files = plan.image ? [plan.image] : plan.files;
    for (const file of files) {
      FS.writeFile(folder + '/' + file.name, new Uint8Array(await file.blob.arrayBuffer()));
    }
    startOn({
      folder: folder,
      path: plan.image ? folder + '/' + plan.image.name : folder,
      label: plan.label,
    });
  }

  function askToRestart(plan) {
    return new Promise((resolve) => {
      restartQuestion.textContent = 'Start the letter again, with ' + plan.question +
        ' as drive A? The letter now on the screen ends.';
      const answer = (yes) => {
        restartDialog.removeEventListener('close', onClose);
        restartDialog.close();
        resolve(yes);
      };
      // Esc closes the dialog: a no. The close event of an earlier question
      // may come after this one is shown, and is not an answer to it.
      const onClose = () => {
        if (!restartDialog.open) answer(false);
      };
      document.getElementById('restart-go').onclick = () => answer(true);
      document.getElementById('restart-keep').onclick = () => answer(false);
      restartDialog.addEventListener('close', onClose);
      restartDialog.showModal();
    }).then((yes) => {
      focusLetter();
      return yes;
    });
  }

  // Files picked with a button are the reader's plain wish; files dropped
  // while the letter runs may have been dropped by mistake, so the page asks.
  async function useDisk(files, dropped) {
    if (files.length === 0 || catalogue === null) return;
    const plan = await planDisk(files);
    if (plan.nothing) {
      driveLabel.textContent = plan.label;
      focusLetter();
      return;
    }
    if (dropped && running && !(await askToRestart(plan))) return;
    await commitDisk(plan);
  }

  function usableName(name) {
    return name !== '' && name !== '.' && name !== '..' && !name.includes('/');
  }

  pickFiles.addEventListener('change', () => {
    useDisk([...pickFiles.files].filter((f) => usableName(f.name)).map((f) => ({ name: f.name, blob: f })), false);
    pickFiles.value = '';
  });

  // Only the top level of a folder counts, as on a floppy's root.
  pickFolder.addEventListener('change', () => {
    const files = [...pickFolder.files].filter((f) => f.webkitRelativePath.split('/').length === 2 && usableName(f.name));
    useDisk(files.map((f) => ({ name: f.name, blob: f })), false);
    pickFolder.value = '';
  });

  function readFolder(entry) {
    return new Promise((resolve) => {
      const reader = entry.createReader();
      const entries = [];
      const more = () => reader.readEntries((batch) => {
        if (batch.length === 0) {
          resolve(entries);
        } else {
          entries.push(...batch);
          more();
        }
      }, () => resolve(entries));
      more();
    });
  }

  function entryFile(entry) {
    return new Promise((resolve) => entry.file(resolve, () => resolve(null)));
  }

  // One dropped folder is read as the disk; dropped files are the disk.
  async function droppedFiles(transfer) {
    const items = [...(transfer.items || [])];
    const entries = items.map((item) => (item.webkitGetAsEntry ? item.webkitGetAsEntry() : null));
    const plain = items.map((item) => (item.kind === 'file' ? item.getAsFile() : null));
    const files = [];
    for (let i = 0; i < items.length; ++i) {
      const entry = entries[i];
      if (entry && entry.isDirectory) {
        for (const child of await readFolder(entry)) {
          if (!child.isFile) continue;
          const file = await entryFile(child);
          if (file) files.push({ name: child.name, blob: file });
        }
      } else if (plain[i]) {
        files.push({ name: plain[i].name, blob: plain[i] });
      }
    }
    return files.filter((f) => usableName(f.name));
  }

  const carriesFiles = (event) => event.dataTransfer && [...event.dataTransfer.types].includes('Files');
  document.addEventListener('dragover', (event) => {
    if (!carriesFiles(event)) return;
    event.preventDefault();
    document.body.classList.add('dropping');
  });
  document.addEventListener('dragleave', (event) => {
    if (event.relatedTarget === null) document.body.classList.remove('dropping');
  });
  document.addEventListener('drop', (event) => {
    if (!carriesFiles(event)) return;
    event.preventDefault();
    document.body.classList.remove('dropping');
    droppedFiles(event.dataTransfer).then((files) => useDisk(files, true));
  });

  // ---- Start ----------------------------------------------------------------

  blankScreen();
  fit();
  // Anything that changes the room around the screen refits it: the window,
  // browser zoom, the bar wrapping to another line, the touch keyboard.
  if (typeof ResizeObserver === 'function') {
    const observer = new ResizeObserver(fit);
    observer.observe(layout);
    observer.observe(bar);
  }
  window.addEventListener('resize', fit);
  if (document.fonts && document.fonts.ready) document.fonts.ready.then(fit);

  if (typeof WebAssembly !== 'object' || typeof WebAssembly.instantiate !== 'function') {
    fail('This browser cannot run WebAssembly, the form the letter\'s program takes here, or it has ' +
         'WebAssembly switched off. Open the page in a browser that runs it, or switch it on.');
  }
  Module.onAbort = (what) => {
    fail('The letter could not start: ' + what + '. This browser may not run WebAssembly, ' +
         'or may not be allowed to here.');
  };

  Module.noInitialRun = true;
  Module.onRuntimeInitialized = () => {
    catalogue = readCatalogue();
    // A page built without the sample disk starts on an empty drive A.
    if (!FS.analyzePath(OWN_DISK.path).exists) FS.mkdir(OWN_DISK.path);
    startOn(OWN_DISK);
  };
})();
