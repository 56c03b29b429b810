// Links to a place in the letter. The letter shows the same screens for the
// same keys, so a place is the lines typed to reach it: "#3.1.4" is 3 at the
// main menu, 1 at the poetry menu, 4 at the love poems, after the Enters of
// the introduction; an empty part is an Enter at a wait. A page opened with
// such a fragment types those keys at start, as the reader would.

// More than a reader would ever type to reach any screen of the letter.
const LARGEST_PLACE = 64;
const PLACE = /^\d{1,5}(\.\d{0,5})*$/;

const linkButton = document.getElementById('link-place');

// Each wait of this run up to the one on the screen: what the screen showed
// when it began, whether it took a choice, and the line that ended it. A
// screen seen before is the same place, and the way round is dropped.
let steps = [];
// The lines a link asks for that are still to be typed, while it is followed.
let guide = null;

// The lines a fragment names, or null when it names no place.
function placeOf(fragment) {
  const text = fragment.replace(/^#/, '');
  if (!PLACE.test(text)) return null;
  const lines = text.split('.');
  return lines.length <= LARGEST_PLACE ? lines : null;
}

function startPlaces() {
  steps = [];
}

// A wait begins on the screen its first drawing shows.
function placeWaitBegan(cells, moment) {
  let text = '';
  for (let i = 0; i < cells.length; ++i) text += String.fromCodePoint(cells[i] >>> 8);
  const seen = steps.findIndex((step) => step.screen === text);
  if (guide !== null && seen >= 0 && seen === steps.length - 1 && steps[seen].line !== '') {
    // A line of the link led back to the screen it was typed at: the link
    // names a choice this letter does not have.
    loseGuide();
    return;
  }
  if (seen >= 0) steps.length = seen;
  steps.push({ screen: text, choice: moment === CHOICE, line: null });
  if (guide !== null) followGuide(moment);
}

function placeLineEnded(line) {
  if (steps.length > 0 && steps[steps.length - 1].line === null) steps[steps.length - 1].line = line;
}

// The lines from the main menu to the screen shown: the introduction's waits
// are typed by whoever follows the link.
function placeLines() {
  const first = steps.findIndex((step) => step.choice);
  if (first < 0) return [];
  return steps.slice(first, -1).map((step) => step.line.trim());
}

// ---- Following a link ----------------------------------------------------------

let guideFragment = '';

// The guide's next keys for the wait that began. Once all its lines are
// typed it stays for one more wait, to see that the last one led somewhere.
function followGuide(moment) {
  if (guide.length === 0) {
    guide = null;
    return;
  }
  if (!steps.some((step) => step.choice) && moment === AWAIT_ENTER) {
    pushKey(ENTER);
    return;
  }
  typeText(guide.shift() + '\n', true);
}

// A link that leads nowhere: the run is broken off unseen, as for another
// drive, and the letter starts at its beginning with a word in the status.
function loseGuide() {
  guide = null;
  statusNote = 'The link names no place in this letter (#' + guideFragment + '), so it starts at the beginning.';
  nextDrive = drive;
  // Within the drawing before a key read: the break is that key.
  queue.length = 0;
  if (running) queue.push(CTRL_C);
}

function followLink(fragment) {
  if (fragment === '' || fragment === '#') return;
  const lines = placeOf(fragment);
  if (lines === null) {
    statusNote = 'The link names no place in this letter (' + fragment.slice(0, 40) + '), so it starts at the beginning.';
    return;
  }
  guideFragment = lines.join('.');
  guide = lines;
}

// A link opened in the tab that shows the letter changes only the fragment,
// and the browser does not load the page again: the letter starts again
// and follows it, as a page opened with it does.
window.addEventListener('hashchange', () => {
  if (catalogue === null) return;
  followLink(location.hash);
  if (guide !== null) startOn(OWN_DISK);
  else if (statusNote !== '') setStatus(statusNote);
});

// ---- Making a link ---------------------------------------------------------------

function placeAddress() {
  const lines = placeLines();
  const plain = lines.findIndex((line) => !/^\d{0,5}$/.test(line));
  const kept = plain < 0 ? lines : lines.slice(0, plain);
  const address = location.href.replace(/#.*$/, '');
  return { address: kept.length === 0 ? address : address + '#' + kept.join('.'), whole: plain < 0 };
}

async function copyText(text) {
  try {
    await navigator.clipboard.writeText(text);
    return true;
  } catch (error) {
    // Pages from file:// or without the permission may not write the
    // clipboard this way; the older way still works in most.
  }
  const field = document.createElement('textarea');
  field.value = text;
  field.setAttribute('readonly', '');
  field.className = 'unseen';
  document.body.appendChild(field);
  field.select();
  let copied = false;
  try {
    copied = document.execCommand('copy');
  } catch (error) {
    copied = false;
  }
  field.remove();
  return copied;
}

linkButton.addEventListener('click', async () => {
  const place = placeAddress();
  const copied = await copyText(place.address);
  let said = copied ? 'The link to this page is copied: ' : 'Copy this link to this page: ';
  if (!place.whole) said = 'The way here holds a line that is not a number, so the link leads to the page before it: ';
  setStatus(said + place.address);
  backToLetter();
});
