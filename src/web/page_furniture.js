// The page around the screen: its state, its status line and failure
// notice, the screen fitted to the window, and the start of the first run.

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

// ---- Fitting the screen -------------------------------------------------

// The largest size at which all 80 by 25 cells fit the stage, no larger
// than LARGEST_PIXEL. A font pixel is a whole number of device pixels when
// that keeps at least three quarters of the size; smaller screens are
// scaled freely. The font size is always a whole number of 1/32 px, so
// that a cell, half of it, is a whole number of layout units and every cell
// of a row is exactly as wide as the next.
function fit() {
  // The reading view flows by itself; the screen is fitted once it is back.
  if (readingShown) return;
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
  // An offset of the layout, not a transform: text in a transformed box is
  // still drawn on the pixels of where the box was laid out.
  screen.style.left = shiftX === 0 ? '' : shiftX + 'px';
  screen.style.top = shiftY === 0 ? '' : shiftY + 'px';
}

// The text field sits over the cursor, where an input method shows what is
// being composed.
function placeKeysField() {
  if (readingShown) return;
  const size = parseFloat(screen.style.fontSize) || CELL_HEIGHT;
  const row = frame && frame.cursorRow >= 0 ? frame.cursorRow : 0;
  const column = frame && frame.cursorRow >= 0 ? frame.cursorColumn : 0;
  keysField.style.left = (screen.offsetLeft + column * size / 2) + 'px';
  keysField.style.top = (screen.offsetTop + row * size) + 'px';
  keysField.style.height = size + 'px';
}

// ---- Blink --------------------------------------------------------------

// The reader may stop the screen's blinking, the cursor's too, whatever the
// system's motion setting says.
const blinkToggle = document.getElementById('blink-toggle');
function setBlinking(blinking) {
  document.body.classList.toggle('still', !blinking);
  blinkToggle.textContent = blinking ? 'Stop blinking' : 'Blink again';
}
blinkToggle.addEventListener('click', () => {
  const blinking = document.body.classList.contains('still');
  setBlinking(blinking);
  remember('blink', blinking ? 'on' : 'off');
  backToLetter();
});

// ---- Start ----------------------------------------------------------------

setStatus('Starting the letter…');
setBlinking(remembered('blink') !== 'off');
startReadingView();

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

// A browser that runs WebAssembly's SIMD is given the module built with it;
// the probe is the smallest module with one SIMD instruction.
const SIMD_PROBE = 'AGFzbQEAAAABBQFgAAF7AwIBAAoKAQgAQQD9D/1iCw==';
try {
  if (typeof WebAssembly === 'object' && WebAssembly.validate(decodeBase64(SIMD_PROBE))) {
    Module.wasmBinary = decodeBase64(SIMD_MODULE);
  }
} catch (error) {
  // The page's own module it is.
}

Module.noInitialRun = true;
Module.onRuntimeInitialized = () => {
  catalogue = readCatalogue();
  document.body.dataset.kernels = UTF8ToString(Module._letter_kernels());
  mountOwnDisk();
  followLink(location.hash);
  startOn(OWN_DISK);
};
