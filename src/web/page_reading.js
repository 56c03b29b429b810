// The reading view: the screen the letter shows, as page text that reflows
// to the window in a size and colours the reader chooses. It is read off the
// same cells the screen is drawn from, and its buttons type through the same
// path as the keypad, so it can never show or do what the screen does not.
// What a screen reader hears is this text too.

// Glyphs that draw lines rather than say anything: box drawing, blocks and
// shades, and the ASCII a ruler is typed with.
const RULE_GLYPH = /[\u2500-\u259f\-=_~*]/;
const RULE_RUN = /[\u2500-\u259f\-=_~*]{3,}/g;
const FOOTER = /^-{2,} *Press Enter *-{2,}$/;
const MENU_ROW = /^(\d{1,5}) *[:)]/;
// A line this long was broken by its author because it was full, so in a
// story the next line goes on with the same paragraph.
const FULL_LINE = 56;
// Indents beyond this many columns are centring or alignment, not nesting.
const LARGEST_INDENT = 8;
const TEXT_SIZES = [16, 18, 20, 22, 24, 28, 32, 40];

const readingView = document.getElementById('reading');
const readingBefore = document.getElementById('reading-before');
const readingAfter = document.getElementById('reading-after');
const readingPrompt = document.getElementById('reading-prompt');
const readingPromptText = document.getElementById('reading-prompt-text');
const viewToggle = document.getElementById('view-toggle');
const schemeToggle = document.getElementById('scheme-toggle');
const textSmaller = document.getElementById('text-smaller');
const textLarger = document.getElementById('text-larger');
const readingOffer = document.getElementById('reading-offer');

let readingShown = false;
// The blocks last put on the page, as text: a drawing that changes only the
// echo of a key leaves the view, and the focus in it, alone.
let readingShownKey = '';

// ---- The screen as blocks ---------------------------------------------------

function screenRow(cells, row) {
  const glyphs = [];
  const colours = [];
  for (let column = 0; column < COLUMNS; ++column) {
    const cell = cells[row * COLUMNS + column];
    glyphs.push(String.fromCodePoint(cell >>> 8));
    colours.push(cell & 15);
  }
  let end = COLUMNS;
  while (end > 0 && /[ \u00a0]/.test(glyphs[end - 1])) --end;
  let indent = 0;
  while (indent < end && /[ \u00a0]/.test(glyphs[indent])) ++indent;
  return { glyphs: glyphs, colours: colours, indent: indent, end: end, text: glyphs.slice(indent, end).join('') };
}

// The cells from..to of a row as runs of one colour, blanks at either end
// left out. Blink is not carried over: the view is steady.
function runsOf(row, from, to) {
  while (from < to && /[ \u00a0]/.test(row.glyphs[from])) ++from;
  while (to > from && /[ \u00a0]/.test(row.glyphs[to - 1])) --to;
  const runs = [];
  for (let column = from; column < to; ++column) {
    const last = runs[runs.length - 1];
    if (last && (last.colour === row.colours[column] || /[ \u00a0]/.test(row.glyphs[column]))) {
      last.text += row.glyphs[column];
    } else {
      runs.push({ text: row.glyphs[column], colour: row.colours[column] });
    }
  }
  return runs;
}

function isRuleToken(token) {
  return [...token].every((c) => RULE_GLYPH.test(c)) && (token.length >= 3 || /[\u2500-\u259f]/.test(token));
}

// A row framed by rulers or box sides with words between, as a menu header
// or a boxed title is: the columns of the words, or null.
function framedWords(row) {
  const tokens = [];
  const pattern = /\S+/g;
  let match;
  while ((match = pattern.exec(row.glyphs.join(''))) !== null) {
    tokens.push({ text: match[0], from: match.index, to: match.index + match[0].length });
  }
  if (tokens.length < 3 || !isRuleToken(tokens[0].text) || !isRuleToken(tokens[tokens.length - 1].text)) return null;
  const inner = tokens.slice(1, -1);
  if (inner.every((t) => isRuleToken(t.text))) return null;
  return { from: inner[0].from, to: inner[inner.length - 1].to };
}

function isRuleRow(row) {
  const glyphs = row.text.replace(/[ \u00a0]/g, '');
  return glyphs.length >= 3 && [...glyphs].every((c) => RULE_GLYPH.test(c));
}

// Lines of a story run on to the width of the screen and start a paragraph
// with an indent; lines of a poem, a quote or a list stop short of it. A group
// of lines is a story's when every line that is not full is followed by a
// new paragraph or by nothing.
function paragraphsOf(group) {
  const base = Math.min(...group.map((row) => row.indent));
  const prose = group.length > 1 && group.every((row, i) =>
    i === group.length - 1 || group[i + 1].indent > base || row.end >= FULL_LINE);
  if (!prose) {
    return [{
      kind: 'lines',
      lines: group.map((row) => {
        // Titles stand in the middle of the text, signatures at its end.
        let align = 'start';
        if (row.indent >= COLUMNS / 2) align = 'end';
        else if (row.indent > LARGEST_INDENT) align = 'center';
        return { runs: runsOf(row, 0, COLUMNS), indent: Math.min(row.indent, LARGEST_INDENT), align: align };
      }),
    }];
  }
  const paragraphs = [];
  for (const row of group) {
    if (paragraphs.length === 0 || row.indent > base) {
      paragraphs.push({ kind: 'paragraph', indented: row.indent > base, runs: [] });
    } else {
      paragraphs[paragraphs.length - 1].runs.push({ text: ' ', colour: -1 });
    }
    paragraphs[paragraphs.length - 1].runs.push(...runsOf(row, 0, COLUMNS));
  }
  return paragraphs;
}

// The screen of a drawing as blocks in reading order: headings, rules, gaps,
// paragraphs, kept lines, the menu's choices, the prompt and the wait. The
// line being typed is the text field's and is left out.
function readScreen(shown) {
  const rows = [];
  for (let row = 0; row < ROWS; ++row) rows.push(screenRow(shown.cells, row));
  const promptRow = shown.moment === CHOICE && shown.typedFrom >= 0 ? Math.floor(shown.typedFrom / COLUMNS) : -1;
  let footerRow = -1;
  if (shown.moment === AWAIT_ENTER) {
    for (let row = 0; row <= Math.min(shown.cursorRow, ROWS - 1); ++row) {
      if (FOOTER.test(rows[row].text)) footerRow = row;
    }
  }

  const blocks = [];
  let group = [];
  let gap = 0;
  const endGroup = () => {
    if (group.length > 0) blocks.push(...paragraphsOf(group));
    group = [];
  };
  const add = (block) => {
    endGroup();
    if (gap > 0 && blocks.length > 0) blocks.push({ kind: 'gap', rows: gap });
    gap = 0;
    if (block.kind === 'choice' && blocks.length > 0 && blocks[blocks.length - 1].kind === 'choices') {
      blocks[blocks.length - 1].items.push(block);
    } else if (block.kind === 'choice') {
      blocks.push({ kind: 'choices', items: [block] });
    } else {
      blocks.push(block);
    }
  };

  for (let r = 0; r < ROWS; ++r) {
    const row = rows[r];
    if (r === promptRow) {
      add({ kind: 'prompt', runs: runsOf(row, 0, shown.typedFrom % COLUMNS) });
      continue;
    }
    // The rest of a typed line that wrapped.
    if (promptRow >= 0 && r > promptRow && r <= shown.cursorRow) continue;
    if (r === footerRow) {
      add({ kind: 'wait', words: 'Press Enter' });
      continue;
    }
    if (row.text === '') {
      endGroup();
      ++gap;
      continue;
    }
    const framed = framedWords(row);
    if (framed !== null && FOOTER.test(row.text)) {
      // A footer the letter no longer waits at says its words.
      add({ kind: 'lines', lines: [{ runs: runsOf(row, framed.from, framed.to), indent: 0, align: 'start' }] });
    } else if (framed !== null) {
      add({ kind: 'heading', runs: runsOf(row, framed.from, framed.to) });
    } else if (isRuleRow(row)) {
      add({ kind: 'rule' });
    } else if (shown.moment === CHOICE && (promptRow < 0 || r < promptRow) && MENU_ROW.test(row.text)) {
      add({ kind: 'choice', number: row.text.match(MENU_ROW)[1], runs: runsOf(row, 0, COLUMNS) });
    } else {
      if (gap > 0 && blocks.length > 0) blocks.push({ kind: 'gap', rows: gap });
      gap = 0;
      group.push(row);
    }
  }
  endGroup();
  // A wait without a footer still waits for Enter.
  if (shown.moment === AWAIT_ENTER && footerRow < 0) blocks.push({ kind: 'wait', words: '' });
  return blocks;
}

function runsText(runs) {
  return runs.map((run) => run.text).join('');
}

// What a screen reader hears of the blocks: the words, a heading as its
// words, no rulers or runs of box drawing, an empty line between blocks
// that the screen set apart.
function spokenText(blocks) {
  const lines = [];
  const say = (text) => {
    const words = text.replace(RULE_RUN, ' ').replace(/[ \u00a0]+/g, ' ').trim();
    if (words !== '') lines.push(words);
  };
  for (const block of blocks) {
    if (block.kind === 'gap' && lines.length > 0 && lines[lines.length - 1] !== '') lines.push('');
    if (block.kind === 'heading' || block.kind === 'paragraph' || block.kind === 'prompt') say(runsText(block.runs));
    if (block.kind === 'lines') block.lines.forEach((line) => say(runsText(line.runs)));
    if (block.kind === 'choices') block.items.forEach((item) => say(runsText(item.runs)));
    if (block.kind === 'wait') say(block.words);
  }
  while (lines.length > 0 && lines[lines.length - 1] === '') lines.pop();
  return lines.join('\n');
}

// The drawing being shown, as the reading view reads it.
function shownScreen() {
  let typedFrom = -1;
  if (frame.moment === CHOICE && lineStart !== null && frame.cursorRow >= 0) {
    typedFrom = Math.max(0, lineStart.cell - (frame.scrolls - lineStart.scrolls) * COLUMNS);
  }
  return { cells: frame.cells, cursorRow: frame.cursorRow, moment: frame.moment, typedFrom: typedFrom };
}

// ---- The blocks on the page -------------------------------------------------

function runsElement(tag, runs) {
  const element = document.createElement(tag);
  for (const run of runs) {
    if (run.colour < 0) {
      element.appendChild(document.createTextNode(run.text));
      continue;
    }
    const span = document.createElement('span');
    span.className = 'f' + run.colour;
    span.textContent = run.text;
    element.appendChild(span);
  }
  return element;
}

function blockElement(block) {
  if (block.kind === 'heading') return runsElement('h2', block.runs);
  if (block.kind === 'rule') return document.createElement('hr');
  if (block.kind === 'gap') {
    const gapElement = document.createElement('div');
    gapElement.className = block.rows > 1 ? 'gap wide' : 'gap';
    return gapElement;
  }
  if (block.kind === 'paragraph') {
    const paragraph = runsElement('p', block.runs);
    paragraph.className = block.indented ? 'flow indented' : 'flow';
    return paragraph;
  }
  if (block.kind === 'lines') {
    const lines = document.createElement('div');
    lines.className = 'lines';
    for (const line of block.lines) {
      const element = runsElement('p', line.runs);
      element.className = 'line ' + line.align;
      element.style.setProperty('--indent', String(line.indent / 2));
      lines.appendChild(element);
    }
    return lines;
  }
  if (block.kind === 'choices') {
    const list = document.createElement('ul');
    list.className = 'choices';
    for (const item of block.items) {
      const entry = document.createElement('li');
      const button = runsElement('button', item.runs);
      button.type = 'button';
      button.dataset.choice = item.number;
      entry.appendChild(button);
      list.appendChild(entry);
    }
    return list;
  }
  if (block.kind === 'wait') {
    const button = document.createElement('button');
    button.type = 'button';
    button.className = 'go-on';
    button.dataset.enter = '';
    button.textContent = 'Go on';
    return button;
  }
  return document.createElement('div');
}

function showReading(blocks) {
  const key = JSON.stringify(blocks);
  if (key === readingShownKey) return;
  readingShownKey = key;
  // A reader on the keyboard whose button or field goes with this screen
  // goes on from the next screen's field, its wait or its first choice.
  const active = document.activeElement;
  const hadFocus = readingBefore.contains(active) || readingAfter.contains(active) ||
    (active === keysField && !blocks.some((block) => block.kind === 'prompt'));
  const prompt = blocks.findIndex((block) => block.kind === 'prompt');
  readingBefore.replaceChildren(...blocks.slice(0, prompt < 0 ? blocks.length : prompt).map(blockElement));
  readingAfter.replaceChildren(...(prompt < 0 ? [] : blocks.slice(prompt + 1).map(blockElement)));
  readingPrompt.hidden = prompt < 0;
  readingPromptText.replaceChildren(...(prompt < 0 ? [] : [runsElement('span', blocks[prompt].runs)]));
  // A line read on a row of its own, as under the poetry menu's note, has
  // no words before its field.
  readingPromptText.hidden = readingPromptText.textContent === '';
  stage.scrollTop = 0;
  if (hadFocus) focusReading();
}

// Where keys go in the view: the field while the letter asks for a line, the
// button of a wait, or the first choice.
function focusReading() {
  const next = readingPrompt.hidden ? readingView.querySelector('#reading-before .go-on, #reading-after .go-on, .choices button') : keysField;
  if (next && document.activeElement !== next) next.focus({ preventScroll: true });
}

// The view's buttons type what a reader would: a choice clears the line, then
// its number and Enter; "Go on" is Enter. A press does not take the focus,
// so an open touch keyboard stays as it is.
readingView.addEventListener('pointerdown', (event) => {
  if (event.target.closest('button')) event.preventDefault();
});
readingView.addEventListener('click', (event) => {
  const button = event.target.closest('button');
  if (!button || !running) return;
  if (button.dataset.choice !== undefined) {
    pushKey(ESCAPE);
    typeText(button.dataset.choice + '\n', false);
  } else if (button.dataset.enter !== undefined) {
    pushKey(ENTER);
  }
});

// ---- The reader's choice of view ---------------------------------------------

let textSize = 0;

function setTextSize(size) {
  textSize = size;
  readingView.style.setProperty('--reading-size', size + 'px');
  textSmaller.disabled = size <= TEXT_SIZES[0];
  textLarger.disabled = size >= TEXT_SIZES[TEXT_SIZES.length - 1];
}

function stepTextSize(step) {
  const at = TEXT_SIZES.indexOf(textSize);
  const next = TEXT_SIZES[Math.max(0, Math.min(TEXT_SIZES.length - 1, at + step))];
  setTextSize(next);
  remember('text-size', String(next));
}

function setScheme(contrast) {
  readingView.classList.toggle('contrast', contrast);
  schemeToggle.textContent = contrast ? 'PC colours' : 'High contrast';
}

// The line input's field moves into the view beside its prompt, and back
// over the screen's cursor, keeping the focus it had.
function showView(large) {
  readingShown = large;
  document.body.classList.toggle('reading', large);
  readingView.hidden = !large;
  screen.hidden = large;
  viewToggle.textContent = large ? 'Screen' : 'Large text';
  const focused = document.activeElement === keysField;
  if (large) readingPrompt.appendChild(keysField);
  else stage.insertBefore(keysField, screen.nextSibling);
  if (focused) keysField.focus({ preventScroll: true });
  readingShownKey = '';
  if (large && frame !== null) showReading(readScreen(shownScreen()));
  if (!large) fit();
  readingOffer.hidden = true;
}

viewToggle.addEventListener('click', () => {
  showView(!readingShown);
  remember('view', readingShown ? 'reading' : 'screen');
  backToLetter();
});
schemeToggle.addEventListener('click', () => {
  const contrast = !readingView.classList.contains('contrast');
  setScheme(contrast);
  remember('scheme', contrast ? 'contrast' : 'pc');
});
textSmaller.addEventListener('click', () => stepTextSize(-1));
textLarger.addEventListener('click', () => stepTextSize(1));

// Upright on a phone the screen's text is small: the page says once that the
// view is there, and leaves the choice to the reader.
function offerReading() {
  if (readingShown || remembered('offered') !== null) return;
  if (!window.matchMedia || !window.matchMedia('(pointer: coarse) and (orientation: portrait)').matches) return;
  remember('offered', 'yes');
  readingOffer.hidden = false;
}
document.getElementById('offer-take').addEventListener('click', () => {
  showView(true);
  remember('view', 'reading');
});
document.getElementById('offer-leave').addEventListener('click', () => {
  readingOffer.hidden = true;
});

function startReadingView() {
  const size = Number(remembered('text-size'));
  setTextSize(TEXT_SIZES.includes(size) ? size : window.innerWidth < 600 ? 18 : 22);
  setScheme(remembered('scheme') === 'contrast');
  if (remembered('view') === 'reading') showView(true);
  else offerReading();
}
