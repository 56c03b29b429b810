// The reader's keys: a queue the program's blocking reads take from, fed by
// the keyboard, the text field's input methods, pastes and the keypad.

function deliver(key) {
  if (key === CTRL_C) breakPending = false;
  // Enter ends the line: the next wait's first drawing shows where the next
  // one begins.
  if (key === ENTER) {
    placeLineEnded(typedLine());
    if (guide === null) statusNote = '';
    lineStart = null;
  }
  return key;
}

function pushKey(key) {
  if (!running) return;
  // Between key reads the program only has its turn while it writes a long
  // view; Ctrl-C then breaks in as the terminal's does, not after the view.
  if (key === CTRL_C && waiter === null && !reading) {
    Module._letter_break();
    return;
  }
  if (key === CTRL_C && waiter === null) breakPending = true;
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

// Keys go to the letter while its field has the focus, or nothing else has,
// or one of the reading view's buttons has, which keep Enter and the space
// bar to be pressed with.
function keysForLetter(event) {
  const active = document.activeElement;
  if (active !== null && active.tagName === 'BUTTON' && readingView.contains(active)) {
    return !event || (event.key !== 'Enter' && event.key !== ' ');
  }
  return active === keysField || active === null || active === document.body || active === screen;
}

function focusLetter() {
  if (readingShown) focusReading();
  else if (document.activeElement !== keysField) keysField.focus({ preventScroll: true });
}

// After a click on one of the page's own controls, keys go to the letter
// again. A touch leaves the focus alone, since a focused field would open
// the touch keyboard.
function backToLetter() {
  if (window.matchMedia && window.matchMedia('(pointer: fine)').matches) focusLetter();
}

document.addEventListener('keydown', (event) => {
  if (!running || !keysForLetter(event) || restartDialog.open) return;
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
