// Drive A: the page's own disk, and the reader's files or image, picked,
// chosen as a folder or dropped, which the module reads where the browser
// keeps them; what letter-check finds on them, and "Save as a letter…".

// The page's own drive A is the disk block it carries, one line per file,
// "name base64"; it becomes a folder of the module's file system. A page
// with an empty block starts on an empty drive A.
function mountOwnDisk() {
  FS.mkdir(OWN_DISK.path);
  const block = document.getElementById('letter-disk');
  for (const line of (block ? block.textContent : '').split('\n')) {
    const space = line.indexOf(' ');
    if (space <= 0 || !usableName(line.slice(0, space))) continue;
    FS.writeFile(OWN_DISK.path + '/' + line.slice(0, space), decodeBase64(line.slice(space + 1)));
  }
}

function decodeBase64(text) {
  const binary = atob(text);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; ++i) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

// ---- The reader's files, read by the module ------------------------------

// The reader's disk of the run that reads it: their files by the name in
// lower case, or the one image.
let readerDisk = null;
const openFiles = new Map();
let nextHandle = 1;
// The last file the browser could not read during a run, and why.
let unreadable = null;

function readerFile(name) {
  return readerDisk === null ? undefined : readerDisk.files.get(name.toLowerCase());
}

Module.letterFindFile = (name) => {
  const file = readerFile(name);
  return file === undefined ? -1 : readerDisk.list.indexOf(file);
};

Module.letterFileName = (name) => {
  const file = readerFile(name);
  return file === undefined ? name : file.name;
};

Module.letterOpenFile = (index) => {
  const handle = nextHandle++;
  openFiles.set(handle, {
    file: readerDisk.list[index], reader: null, pending: [], chunks: [], at: 0, queued: 0, ended: false,
  });
  return handle;
};

Module.letterCloseFile = (handle) => {
  const open = openFiles.get(handle);
  openFiles.delete(handle);
  if (open && open.reader) open.reader.cancel().catch(() => {});
};

// The file's stream is read ahead, READ_AHEAD bytes at a time, so that the
// module waits for the browser once for many of its reads: each wait
// unwinds and rewinds its stack. What is read ahead is handed over as the
// module asks, with no copy but the one into its buffer. While the module
// works, READS_AHEAD more reads are asked of the stream, so that the browser
// reads the file as the letter shows it, not in turns with it.
const READ_AHEAD = 4 << 20;
const READS_AHEAD = 64;

function takeQueued(open, buffer, size) {
  let filled = 0;
  while (filled < size && open.chunks.length > 0) {
    const chunk = open.chunks[0];
    const count = Math.min(size - filled, chunk.length - open.at);
    HEAPU8.set(chunk.subarray(open.at, open.at + count), buffer + filled);
    open.at += count;
    open.queued -= count;
    filled += count;
    if (open.at === chunk.length) {
      open.chunks.shift();
      open.at = 0;
    }
  }
  return filled;
}

// Reads asked of the stream before they are waited for; one that fails is
// seen when it is waited for, or not at all once the file is closed.
function askAhead(open, reads) {
  while (open.pending.length < reads) {
    const read = open.reader.read();
    read.catch(() => {});
    open.pending.push(read);
  }
}

// The next bytes without waiting, or -2 when none are read ahead yet.
Module.letterTakeFile = (handle, buffer, size) => {
  const open = openFiles.get(handle);
  if (open.queued === 0 && !open.ended) return -2;
  return takeQueued(open, buffer, size);
};

// The next bytes of the file's stream, as many as asked for until it ends,
// after reading ahead: the browser's own sequential read.
Module.letterReadFile = async (handle, buffer, size) => {
  const open = openFiles.get(handle);
  try {
    if (open.reader === null) open.reader = open.file.blob.stream().getReader();
    while (open.queued < Math.max(size, READ_AHEAD) && !open.ended) {
      if (open.pending.length === 0) askAhead(open, 1);
      reading = true;
      const next = await open.pending.shift().finally(() => {
        reading = false;
      });
      if (next.done) {
        open.ended = true;
        open.pending = [];
      } else if (next.value.length > 0) {
        open.chunks.push(next.value);
        open.queued += next.value.length;
      }
    }
    if (!open.ended) askAhead(open, READS_AHEAD);
    return takeQueued(open, buffer, size);
  } catch (error) {
    unreadable = { name: open.file.name, why: readError(error) };
    return -1;
  }
};

Module.letterImageSize = () => readerDisk.image.blob.size;

// An image is read where the FAT reader asks, a large slice at a time.
const IMAGE_SLICE = 1 << 22;
let imageSlice = { blob: null, start: -1, bytes: null };
Module.letterReadImage = async (offset, buffer, size) => {
  const blob = readerDisk.image.blob;
  try {
    let filled = 0;
    while (filled < size) {
      const at = offset + filled;
      const start = at - (at % IMAGE_SLICE);
      if (imageSlice.blob !== blob || imageSlice.start !== start) {
        reading = true;
        const bytes = await blob.slice(start, start + IMAGE_SLICE).arrayBuffer().finally(() => {
          reading = false;
        });
        imageSlice = { blob: blob, start: start, bytes: new Uint8Array(bytes) };
      }
      const from = at - start;
      if (from >= imageSlice.bytes.length) break;
      const count = Math.min(size - filled, imageSlice.bytes.length - from);
      HEAPU8.set(imageSlice.bytes.subarray(from, from + count), buffer + filled);
      filled += count;
    }
    return filled;
  } catch (error) {
    unreadable = { name: readerDisk.image.name, why: readError(error) };
    return -1;
  }
};

// Why the browser could not read a file, in its own words.
function readError(error) {
  return (error && error.message) || String(error);
}

// The letter's file names by the list each is chosen from (Wistlore, Love
// Poems, Quotes and so on), from the program's own tables.
function readCatalogue() {
  const names = new Map();
  const categories = [];
  // Each data file once, in menu order, as the letter names it.
  const fileNames = [];
  for (const line of UTF8ToString(Module._letter_catalogue()).split('\n')) {
    if (line === '') continue;
    const parts = line.split('\t');
    let category = categories.find((c) => c.name === parts[0]);
    if (!category) {
      category = { name: parts[0], total: 0 };
      categories.push(category);
    }
    ++category.total;
    if (!names.has(parts[1].toLowerCase())) fileNames.push(parts[1]);
    names.set(parts[1].toLowerCase(), category);
  }
  return { names: names, categories: categories, fileNames: fileNames };
}

// All that an open reads of a diskette lies in its first bytes: its boot
// sector, its tables and its root folder.
const IMAGE_START = 1 << 20;

// A diskette image, as the letter's own FAT reader takes it: the page says
// so only of a file that reader can open.
async function isImage(file) {
  const start = new Uint8Array(await file.blob.slice(0, IMAGE_START).arrayBuffer());
  const buffer = Module._malloc(Math.max(1, start.length));
  try {
    HEAPU8.set(start, buffer);
    return Module._letter_probe_image(buffer, start.length, file.blob.size) === 0;
  } finally {
    Module._free(buffer);
  }
}

// A file the browser cannot read is named with why, and left out: one bad
// file must not take the others with it.
async function readable(file) {
  try {
    await file.blob.slice(0, 1).arrayBuffer();
    return null;
  } catch (error) {
    return file.name + ' (' + readError(error) + ')';
  }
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
  const failed = [];
  const usable = [];
  for (const file of files) {
    const problem = await readable(file);
    if (problem === null) {
      usable.push(file);
    } else {
      failed.push(problem);
    }
  }
  const failedText = failed.length === 0 ? '' : ' Could not be read: ' + listText(failed) + '.';
  if (usable.length === 1 && !catalogue.names.has(usable[0].name.toLowerCase()) && (await isImage(usable[0]))) {
    const file = usable[0];
    return {
      image: file,
      files: [],
      label: 'Drive A: the diskette image ' + file.name + ' (' + sizeText(file.blob.size) + ').' + failedText,
      question: 'the diskette image ' + file.name,
    };
  }
  const found = new Map();
  const ignored = [];
  for (const file of usable) {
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
    const what = failed.length === files.length
      ? (files.length === 1 ? 'Your one file could not be read' : 'None of your ' + files.length + ' files could be read')
      : (files.length === 1 ? 'Your one file is not' : 'None of your ' + files.length + ' files is') + ' one the letter reads';
    return {
      nothing: true,
      label: what + ', so drive A stays as it was.' + ignoredText + failedText,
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
    image: null,
    files: [...found.values()],
    label: label + ignoredText + failedText,
    question: found.size + ' of your files',
  };
}

// The module reads the files where they are; nothing is copied.
function commitDisk(plan) {
  const files = new Map();
  for (const file of plan.files) files.set(file.name.toLowerCase(), file);
  startOn({
    disk: { files: files, list: plan.files, image: plan.image },
    image: plan.image ? plan.image.name : '',
    label: plan.label,
    findings: null,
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
  commitDisk(plan);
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

// ---- What letter-check finds -------------------------------------------------

// The checks read every byte, and the letter waits for them to start: a disk
// larger than this is left to letter-check on the author's own computer.
const CHECK_LIMIT = 64 << 20;

// The checker's own findings for the reader's disk, in its own words.
async function checkDisk(target) {
  const size = target.disk.image ? target.disk.image.blob.size
    : target.disk.list.reduce((sum, file) => sum + file.blob.size, 0);
  if (size > CHECK_LIMIT) return { tooLarge: size, lines: [] };
  const report = await ccall('letter_check_reader', 'number', ['string'], [target.image], { async: true });
  const lines = UTF8ToString(report).split('\n').filter((line) => line !== '');
  const missing = Number(lines.shift());
  if (missing > 0) {
    lines.push(missing + (missing === 1 ? ' of the letter\'s files is' : ' of the letter\'s files are') +
      ' not there (the lists are named above): the letter stops with run-time error 002 where one is chosen.');
  }
  return { tooLarge: 0, lines: lines };
}

// A few findings are shown as they are; many are folded into one line the
// reader can open.
const FINDINGS_SHOWN_OPEN = 6;

function showFindings(findings) {
  if (findings === null) {
    findingsBox.hidden = true;
    return;
  }
  const summary = findingsBox.querySelector('summary');
  const list = findingsBox.querySelector('ul');
  if (findings.tooLarge > 0) {
    summary.textContent = 'Not checked here: your files come to ' + sizeText(findings.tooLarge) +
      '; letter-check checks them on your own computer.';
    list.replaceChildren();
    findingsBox.open = false;
    findingsBox.hidden = false;
    return;
  }
  findings = findings.lines;
  // On a phone the keypad needs the room: there they wait for a touch.
  const open = findings.length > 0 && findings.length <= FINDINGS_SHOWN_OPEN &&
    !window.matchMedia('(pointer: coarse)').matches;
  summary.textContent = findings.length === 0
    ? 'letter-check finds nothing: every item is there and shows whole.'
    : 'letter-check finds ' + findings.length + (findings.length === 1 ? ' thing' : ' things') +
      ' an author would mend' + (open ? ':' : ' (open to read them).');
  list.replaceChildren(...findings.map((finding) => {
    const item = document.createElement('li');
    item.textContent = finding;
    return item;
  }));
  findingsBox.open = open;
  findingsBox.hidden = false;
}

// ---- Save as a letter ----------------------------------------------------------

// The page's frame: the page itself with its title, disk, frame and script
// left as markers, kept with "</" written "<\/".
const FRAME_MARK = /(\{\{\{ LETTER_(?:TITLE|HEADING|DISK|FRAME|SCRIPT) \}\}\})/;
// Read and encoded a slice at a time, a whole number of base64's threes, so
// that a large disk neither freezes the page nor sits in memory twice.
const SAVE_SLICE = 3 << 20;

function escapeTitle(text) {
  return text.replace(/[&<>"]/g, (c) => ({ '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;' })[c]);
}

function base64(bytes) {
  let binary = '';
  for (let i = 0; i < bytes.length; i += 0x8000) binary += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
  return btoa(binary);
}

// The disk block of the reader's files, as letter-page writes it: the
// letter's files in menu order under the names the letter opens them by.
async function diskBlock(disk, progress) {
  const parts = ['\n'];
  if (disk.image) {
    const bytes = new Uint8Array(await disk.image.blob.arrayBuffer());
    const buffer = Module._malloc(Math.max(1, bytes.length));
    try {
      HEAPU8.set(bytes, buffer);
      parts[0] = UTF8ToString(Module._letter_pack_image(buffer, bytes.length));
    } finally {
      Module._free(buffer);
    }
    return { parts: parts, failed: [] };
  }
  const failed = [];
  const total = disk.list.reduce((sum, file) => sum + file.blob.size, 0);
  let done = 0;
  for (const name of catalogue.fileNames) {
    const file = disk.files.get(name.toLowerCase());
    if (file === undefined) continue;
    const mine = [name + ' '];
    try {
      for (let at = 0; at < file.blob.size; at += SAVE_SLICE) {
        const bytes = new Uint8Array(await file.blob.slice(at, at + SAVE_SLICE).arrayBuffer());
        mine.push(new Blob([base64(bytes)]));
        done += bytes.length;
        progress(total === 0 ? 1 : done / total);
      }
    } catch (error) {
      failed.push(file.name + ' (' + readError(error) + ')');
      continue;
    }
    mine.push('\n');
    parts.push(...mine);
  }
  return { parts: parts, failed: failed };
}

async function savePage(disk) {
  const frame = document.getElementById('letter-frame').textContent;
  saveButton.disabled = true;
  try {
    const block = await diskBlock(disk, (share) => {
      setStatus('Saving your letter: ' + Math.floor(share * 100) + '%.');
    });
    const parts = [];
    for (const piece of frame.replace(/<\\\//g, '</').split(FRAME_MARK)) {
      if (piece === '{{{ LETTER_TITLE }}}' || piece === '{{{ LETTER_HEADING }}}') {
        parts.push(escapeTitle(pageTitle));
      } else if (piece === '{{{ LETTER_DISK }}}') {
        parts.push(...block.parts);
      } else if (piece === '{{{ LETTER_FRAME }}}') {
        parts.push(frame);
      } else if (piece === '{{{ LETTER_SCRIPT }}}') {
        parts.push(pageScript.textContent);
      } else {
        parts.push(piece);
      }
    }
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob(parts, { type: 'text/html' }));
    link.download = 'letter.html';
    link.click();
    setTimeout(() => URL.revokeObjectURL(link.href), 60000);
    setStatus('Your letter is saved as letter.html, one page to send: its drive A is your files.' +
      (block.failed.length === 0 ? '' : ' Left out, as they could not be read: ' + listText(block.failed) + '.'));
  } catch (error) {
    setStatus('Your letter could not be saved: ' + readError(error) + '.');
  } finally {
    saveButton.disabled = false;
  }
}

saveButton.addEventListener('click', () => {
  if (drive && drive.disk) savePage(drive.disk);
});
