// Drive A of the reader's own files: what the files or an image make of it,
// copied into the module's file system, picked, chosen as a folder or dropped.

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
