// The screen: the program's drawings on the page, as cells, as text for a
// screen reader and as the line being typed.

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
  const announcing = (announcePending && frame.moment !== PROGRESS) || frame.moment === FINISHED;
  const blocks = readingShown || announcing ? readScreen(shownScreen()) : null;
  if (readingShown) showReading(blocks);
  placeKeysField();
  if (bells > 0) bell();
  bells = 0;
  if (frame.moment !== FINISHED) setStatus((statusNote === '' ? '' : statusNote + ' ') + waitText(frame.moment));
  if (!composing) {
    fieldLine = typedLine();
    if (keysField.value !== fieldLine) keysField.value = fieldLine;
  }
  // A screen reader hears each new screen once, as the reading view's text,
  // when the letter begins to wait on it or ends on it; never the echo of a
  // key.
  if (announcing) {
    announcePending = false;
    const text = spokenText(blocks);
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
    placeWaitBegan(cells, moment);
    // A link that led nowhere breaks this run off.
    if (nextDrive !== null) return;
  }
  if (moment === PROGRESS && breakPending) {
    breakPending = false;
    Module._letter_break();
  }
  frame = { cells: cells.slice(), cursorRow: cursorRow, cursorColumn: cursorColumn, moment: moment, scrolls: scrolls };
  frameShown = false;
  bells += newBells;
  if (queue.length === 0 || moment === FINISHED) showFrame();
};
