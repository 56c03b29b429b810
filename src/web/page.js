// The page around the letter: it draws the screen the program hands over,
// queues the reader's keys for the program's blocking reads, starts each run
// on its drive A, fits the screen to the window and tells a screen reader
// what the letter shows and waits for.
//
// The build joins this file and the others of the page's script, in the
// order its CMakeLists.txt gives, into one function's body, so that they
// share these constants and this state and nothing reaches the page's global
// scope: page_screen.js draws, page_keys.js queues keys, page_drive.js makes
// drive A of the reader's files, page_reading.js shows the screen as text
// that reflows, page_places.js makes and follows links to a place, and
// page_furniture.js fits the screen into the page, keeps its status line and
// starts the first run.
//
// The joined script runs before the module's own code, in the same scope, so
// `Module` is the module being set up and `FS`, `ccall` and `UTF8ToString` are
// there once it is ready. Emscripten's own minifier reads it, and it knows no
// destructuring, optional chaining or `??`.

// The script runs: the notice for a page whose script is blocked, which
// comes after this script in the page, is not to show, and neither is the
// early word on how much of the page has come.
document.documentElement.classList.add('scripted');

// The screen's size, the keys, the line limit, the kinds of drawing and the
// exit code of Ctrl-Break come first, from the program (page_constants.cpp).
// The font's cell in its own pixels.
const CELL_WIDTH = 8;
const CELL_HEIGHT = 16;
// Keys taken from the queue one after another without giving the page a
// turn: a long paste still lets the page paint now and then.
const KEYS_PER_TURN = 500;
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
const saveButton = document.getElementById('save');
const findingsBox = document.getElementById('findings');
// What "Save as a letter…" builds a page from: this page's own script and
// title as they came, never the running document.
const pageScript = document.currentScript;
const pageTitle = document.title;

let drive = OWN_DISK;
let running = false;
// A drive chosen while a run is going: that run is broken off, and the next
// one starts on it.
let nextDrive = null;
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
// A word for the status line that stays until the reader's next Enter.
let statusNote = '';

// The reader's choices, kept by the browser where it lets the page keep
// them: a page opened from a file, or with storage switched off, may find
// the storage missing or throwing, and then they last as long as the page.
const unkept = new Map();
function remembered(name) {
  try {
    return window.localStorage.getItem('letter.' + name);
  } catch (error) {
    return unkept.has(name) ? unkept.get(name) : null;
  }
}
function remember(name, value) {
  unkept.set(name, value);
  try {
    window.localStorage.setItem('letter.' + name, value);
  } catch (error) {
    // Kept in the page alone.
  }
}
// The program waits for the browser to read one of the reader's files. A
// Ctrl-C then is a key typed ahead, as it is while a host's read blocks; it
// breaks in at the program's next breath if the view goes on.
let reading = false;
let breakPending = false;

// ---- Runs ---------------------------------------------------------------

function endingText(code) {
  if (code === 0) return 'The letter has ended: 99 was chosen at the main menu.';
  if (code === BREAK_EXIT_CODE) return 'The letter has ended: Ctrl-Break.';
  // In the program's own words, as the terminal says it.
  const why = ccall('letter_ending', 'string', ['string'],
    [drive === OWN_DISK ? "the letter's own disk" : 'your files']);
  return 'The letter has ended with run-time error ' + String(code).padStart(3, '0') +
    (why ? ': ' + why : '') + '. Start the letter again below.';
}

async function run(target) {
  drive = target;
  readerDisk = target.disk || null;
  unreadable = null;
  breakPending = false;
  running = true;
  queue.length = 0;
  waiter = null;
  lineStart = null;
  announcePending = false;
  startPlaces();
  again.hidden = true;
  setState('running');
  setStatus('The letter is starting.');
  let code;
  try {
    // The checks read the files as a run does, so they run before it: the
    // module waits for one read of the browser's at a time.
    if (target.disk && target.findings === null) {
      setStatus('Checking your files as letter-check does…');
      target.findings = await checkDisk(target);
      if (drive === target) showFindings(target.findings);
    }
    if (nextDrive === null) {
      code = target.disk
        ? await ccall('letter_run_reader', 'number', ['string'], [target.image], { async: true })
        : await ccall('letter_run', 'number', ['string'], [target.path], { async: true });
    }
  } catch (error) {
    fail('The letter stopped with an error of the page itself: ' + error + '. Load the page again to start it anew.');
    return;
  }
  running = false;
  waiter = null;
  // A link followed to the letter's end has reached no place; one that is to
  // be followed in the next run has not begun.
  if (guide !== null && nextDrive === null) loseGuide();
  if (nextDrive !== null) {
    const following = nextDrive;
    nextDrive = null;
    run(following);
    return;
  }
  showFrame();
  document.body.dataset.exit = String(code);
  setState('ended');
  setStatus(endingText(code) + (unreadable === null ? '' : ' ' + unreadable.name + ' could not be read: ' + unreadable.why));
  again.hidden = false;
}

function startOn(target) {
  driveLabel.textContent = target.label;
  ownDiskButton.hidden = target === OWN_DISK;
  saveButton.hidden = !target.disk;
  showFindings(target.findings || null);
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
