// The page around the letter: it draws the screen the program hands over,
// queues the reader's keys for the program's blocking reads, starts each run
// on its drive A and says when the letter has ended.
//
// This runs before the module's own code, in the same scope, so `Module` is
// the module being set up and `FS` and `ccall` are there once it is ready.
// Emscripten's own minifier reads it, and it knows no destructuring.
'use strict';

(function () {
  const ROWS = 25;
  const COLUMNS = 80;
  // What the program reads as an arrow, a function key and the like: a key
  // that never goes into a line.
  const EXTENDED = -1;
  const CTRL_C = 3;
  const OWN_DISK = '/a';

  const screen = document.getElementById('screen');
  const keysField = document.getElementById('keys');
  const status = document.getElementById('status');
  const again = document.getElementById('again');
  const driveLabel = document.getElementById('drive');
  const ownDiskButton = document.getElementById('own-disk');
  const pickFiles = document.getElementById('pick-files');
  const pickFolder = document.getElementById('pick-folder');

  let drive = OWN_DISK;
  let running = false;
  // A drive chosen while a run is going: that run is broken off, and the next
  // one starts on it.
  let nextDrive = null;
  let readerDisks = 0;
  const queue = [];
  let waiter = null;

  function setState(state) {
    document.body.dataset.state = state;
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

  Module.letterDraw = (cells, cursorRow, cursorColumn, bells) => {
    // A run being broken off for another drive ends with "^C"; the reader
    // never asked for that, so it is not shown.
    if (nextDrive !== null) return;
    draw(cells, cursorRow, cursorColumn);
    if (bells > 0) bell();
  };

  // The largest size at which all 80 by 25 cells fit the window; the font's
  // own cell shape keeps the screen's proportions.
  function fit() {
    const area = screen.parentElement;
    const margin = 16;
    screen.style.fontSize = '16px';
    const natural = screen.getBoundingClientRect();
    if (natural.width === 0 || natural.height === 0) return;
    const scale = Math.min((area.clientWidth - margin) / natural.width, (area.clientHeight - margin) / natural.height);
    screen.style.fontSize = Math.max(4, Math.floor(16 * scale * 10) / 10) + 'px';
  }

  // ---- Keys ---------------------------------------------------------------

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
      wake(key);
    } else {
      queue.push(key);
    }
  }

  function typeText(text) {
    for (const character of text.replace(/\r\n?/g, '\n')) {
      pushKey(character === '\n' ? 13 : character.codePointAt(0));
    }
  }

  Module.letterNextKey = () => {
    if (queue.length > 0) return Promise.resolve(queue.shift());
    setState('waiting');
    return new Promise((resolve) => {
      waiter = resolve;
    });
  };

  function selectionInScreen() {
    const selection = window.getSelection();
    return selection !== null && !selection.isCollapsed && selection.toString() !== '' &&
      screen.contains(selection.anchorNode);
  }

  const extendedKeys = new Set(['ArrowUp', 'ArrowDown', 'ArrowLeft', 'ArrowRight', 'Home', 'End',
                                'PageUp', 'PageDown', 'Insert', 'Delete']);

  // The key the program gets for a key press, or null when the press is left
  // to the browser (or, on a touch keyboard, to the input event).
  function keyFor(event) {
    const key = event.key;
    if (event.isComposing || event.keyCode === 229 || key === 'Unidentified' || key === 'Dead') return null;
    if (event.metaKey) return null;
    const altGraph = event.getModifierState && event.getModifierState('AltGraph');
    const single = [...key].length === 1;
    if (event.ctrlKey && !altGraph) {
      if (key === 'Pause' || key === 'Cancel') return CTRL_C;
      if (event.altKey || !single || !/^[a-z]$/i.test(key)) return null;
      const code = key.toUpperCase().charCodeAt(0) - 64;
      // Ctrl-V pastes, and Ctrl-C copies what the reader has selected.
      if (key.toLowerCase() === 'v') return null;
      if (code === CTRL_C && selectionInScreen()) return null;
      return code;
    }
    if (event.altKey && !altGraph) return null;
    if (key === 'Enter') return 13;
    if (key === 'Backspace') return 8;
    if (key === 'Escape') return 27;
    if (extendedKeys.has(key)) return EXTENDED;
    if (single) return key.codePointAt(0);
    return null;
  }

  function letterHasFocus() {
    return document.activeElement === screen || document.activeElement === keysField;
  }

  document.addEventListener('keydown', (event) => {
    if (!letterHasFocus()) return;
    const key = keyFor(event);
    if (key === null) return;
    event.preventDefault();
    pushKey(key);
  });

  document.addEventListener('paste', (event) => {
    if (!letterHasFocus()) return;
    event.preventDefault();
    typeText(event.clipboardData.getData('text/plain'));
  });

  // Touch keyboards send most keys as input, not as key presses. The field
  // keeps one blank, since some of them send no Backspace in an empty field.
  const resetKeysField = () => {
    keysField.value = ' ';
    keysField.setSelectionRange(1, 1);
  };
  keysField.addEventListener('input', (event) => {
    if (event.inputType === 'deleteContentBackward') {
      pushKey(8);
    } else if (event.inputType === 'insertLineBreak' || event.inputType === 'insertParagraph') {
      pushKey(13);
    } else if (typeof event.data === 'string') {
      typeText(event.data);
    }
    resetKeysField();
  });
  keysField.addEventListener('focus', resetKeysField);

  // On the click, not the touch itself: the browser's own focus on the screen
  // comes in between, and a phone opens its keyboard only within the gesture.
  let touched = false;
  screen.addEventListener('pointerdown', (event) => {
    touched = event.pointerType === 'touch' || event.pointerType === 'pen';
  });
  screen.addEventListener('click', () => {
    if (touched && running) keysField.focus();
  });

  // ---- Runs ---------------------------------------------------------------

  function endingText(code) {
    if (code === 0) return 'The letter has ended: 99 was chosen at the main menu.';
    if (code === 255) return 'The letter has ended: Ctrl-Break.';
    return 'The letter has ended with run-time error ' + String(code).padStart(3, '0') + '.';
  }

  async function run(folder) {
    drive = folder;
    running = true;
    queue.length = 0;
    again.hidden = true;
    screen.classList.remove('ended');
    status.classList.remove('ended');
    status.textContent = 'The letter is running. Type on the screen; Enter ends a line.';
    setState('running');
    const code = await ccall('letter_run', 'number', ['string'], [folder], { async: true });
    running = false;
    waiter = null;
    if (nextDrive !== null) {
      const following = nextDrive;
      nextDrive = null;
      run(following);
      return;
    }
    document.body.dataset.exit = String(code);
    setState('ended');
    screen.classList.add('ended');
    status.classList.add('ended');
    status.textContent = endingText(code);
    again.hidden = false;
  }

  function startOn(folder) {
    if (running) {
      nextDrive = folder;
      pushKey(CTRL_C);
    } else {
      run(folder);
    }
    screen.focus();
  }

  again.addEventListener('click', () => startOn(drive));
  ownDiskButton.addEventListener('click', () => {
    driveLabel.textContent = "Drive A: the letter's own disk.";
    ownDiskButton.hidden = true;
    startOn(OWN_DISK);
  });

  // ---- The reader's own disk ---------------------------------------------

  // The files become a new folder of the module's file system, which is then
  // drive A: only the top level counts, as on a floppy's root.
  async function useDisk(files) {
    if (files.length === 0) return;
    const folder = '/reader' + ++readerDisks;
    FS.mkdir(folder);
    for (const file of files) {
      FS.writeFile(folder + '/' + file.name, new Uint8Array(await file.blob.arrayBuffer()));
    }
    driveLabel.textContent = 'Drive A: your ' + files.length + (files.length === 1 ? ' file.' : ' files.');
    ownDiskButton.hidden = false;
    startOn(folder);
  }

  function usableName(name) {
    return name !== '' && name !== '.' && name !== '..' && !name.includes('/');
  }

  pickFiles.addEventListener('change', () => {
    useDisk([...pickFiles.files].filter((f) => usableName(f.name)).map((f) => ({ name: f.name, blob: f })));
    pickFiles.value = '';
  });

  pickFolder.addEventListener('change', () => {
    const files = [...pickFolder.files].filter((f) => f.webkitRelativePath.split('/').length === 2 && usableName(f.name));
    useDisk(files.map((f) => ({ name: f.name, blob: f })));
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
    droppedFiles(event.dataTransfer).then(useDisk);
  });

  // ---- Start ----------------------------------------------------------------

  blankScreen();
  fit();
  window.addEventListener('resize', fit);
  if (document.fonts && document.fonts.ready) document.fonts.ready.then(fit);

  Module.noInitialRun = true;
  Module.onRuntimeInitialized = () => {
    // A page built without the sample disk starts on an empty drive A.
    if (!FS.analyzePath(OWN_DISK).exists) FS.mkdir(OWN_DISK);
    startOn(OWN_DISK);
  };
})();
