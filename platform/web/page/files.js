// The user's files: how they are picked and dropped, the one being edited
// (written back in place where the browser lets the page), the question
// before opening one that may not be a hall of fame, and the downloads.
'use strict';

(function (parts) {
  // The user's file: its bytes as last known on disk and, where the browser
  // lets the page write it, its handle.
  class UserFile {
    constructor(bytes, handle, label) {
      this.bytes = bytes;
      this.handle = handle;
      this.label = label;
    }

    // Writes the bytes that differ from the copy on disk, in place, so the
    // rest of the file is left as it is.
    async writeBack(bytes) {
      if (!this.handle) {
        this.bytes = bytes;
        return true;
      }
      let first = 0;
      while (first < bytes.length && first < this.bytes.length && bytes[first] === this.bytes[first]) ++first;
      let end = bytes.length;
      if (bytes.length === this.bytes.length) {
        while (end > first && bytes[end - 1] === this.bytes[end - 1]) --end;
      }
      if (first >= end && bytes.length === this.bytes.length) return true;
      const writable = await this.handle.createWritable({ keepExistingData: true });
      try {
        await writable.write({ type: 'write', position: first, data: bytes.slice(first, end) });
        if (bytes.length < this.bytes.length) await writable.truncate(bytes.length);
        await writable.close();
      } catch (error) {
        await writable.abort().catch(() => {});
        throw error;
      }
      this.bytes = bytes;
      return true;
    }
  }


  // A handle that the page may write, or null when the user says no.
  async function writableHandle(handle) {
    if (!handle || !handle.requestPermission) return null;
    try {
      return (await handle.requestPermission({ mode: 'readwrite' })) === 'granted' ? handle : null;
    } catch (error) {
      return null;
    }
  }

  // Offers the bytes as a file saved under this name.
  function offerDownload(bytes, name) {
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
    link.download = name;
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 10000);
  }

  // A hall of fame: a 2-byte head, then pilots 1-8 of 32 bytes each.
  const HALL_OF_FAME_BYTES = 258;
  const HALL_OF_FAME_SHAPE = `${HALL_OF_FAME_BYTES} (pilots 1–8 from offset 2)`;
  const bytes = (count) => `${count} byte${count === 1 ? '' : 's'}`;

  // Why a file may not be a hall of fame (its name, its size), as the
  // question before opening it; null when it looks like one.
  function openingDoubt(label, size) {
    const named = /^hallfame$/i.test(label);
    const sized = size === HALL_OF_FAME_BYTES;
    if (named && sized) return null;
    const doubts = [];
    if (!named) doubts.push('is not named HALLFAME');
    if (!sized) doubts.push(`is ${bytes(size)}, where a hall of fame is ${HALL_OF_FAME_BYTES}`);
    return `${label} ${doubts.join(' and ')}. Open it as a hall of fame?`;
  }

  // What the editor makes of a file of another size, said once it is open;
  // empty for a full hall of fame.
  function sizeNote(label, size) {
    if (size < HALL_OF_FAME_BYTES) {
      return `${label} is ${bytes(size)}; a full hall of fame is ${HALL_OF_FAME_SHAPE}; what is missing reads as zeros.`;
    }
    if (size > HALL_OF_FAME_BYTES) {
      return `${label} is ${bytes(size)}; a hall of fame is ${HALL_OF_FAME_SHAPE}; the bytes past it are left as they are.`;
    }
    return '';
  }

  // Shows the question in its box and answers whether the user chose to
  // open the file; the box's buttons are #open-anyway and #open-not.
  function askToOpen(box, question) {
    box.querySelector('.question').textContent = question;
    box.hidden = false;
    box.querySelector('#open-not').focus();
    return new Promise((resolve) => {
      const answer = (open) => () => {
        box.hidden = true;
        box.querySelector('#open-anyway').onclick = null;
        box.querySelector('#open-not').onclick = null;
        resolve(open);
      };
      box.querySelector('#open-anyway').onclick = answer(true);
      box.querySelector('#open-not').onclick = answer(false);
    });
  }

  // Where the browser has a file picker that gives handles, the button
  // opens a file through one (F1 then writes into it).
  function listenToPicker(button, open) {
    if (!('showOpenFilePicker' in window)) return;
    button.hidden = false;
    button.addEventListener('click', async () => {
      let handle;
      try {
        [handle] = await window.showOpenFilePicker({ multiple: false });
      } catch (error) {
        return;  // the user closed the picker
      }
      const writable = await writableHandle(handle);
      await open(await handle.getFile(), writable, handle.name);
    });
  }

  // A file dropped on the page is opened, through a handle where the
  // browser gives one; while the editor runs, refuse() says why it is not.
  function listenForDrops(open, { running, refuse }) {
    document.addEventListener('dragover', (event) => {
      event.preventDefault();
      document.body.classList.add('dragging');
    });
    document.addEventListener('dragleave', () => document.body.classList.remove('dragging'));
    document.addEventListener('drop', async (event) => {
      event.preventDefault();
      document.body.classList.remove('dragging');
      if (running()) {
        refuse();
        return;
      }
      // The dropped item is readable only while the event is handled: take
      // both forms of it before waiting for either.
      const item = event.dataTransfer.items && event.dataTransfer.items[0];
      const dropped = event.dataTransfer.files[0];
      let handle = null;
      try {
        handle = item && item.getAsFileSystemHandle ? await item.getAsFileSystemHandle() : null;
      } catch (error) {
        handle = null;
      }
      if (handle && handle.kind === 'file') {
        await open(await handle.getFile(), await writableHandle(handle), handle.name);
      } else if (dropped) {
        await open(dropped, null, dropped.name);
      }
    });
  }

  parts.listenToPicker = listenToPicker;
  parts.listenForDrops = listenForDrops;
  parts.openingDoubt = openingDoubt;
  parts.sizeNote = sizeNote;
  parts.askToOpen = askToOpen;
  parts.UserFile = UserFile;
  parts.writableHandle = writableHandle;
  parts.offerDownload = offerDownload;
})(window.hofeditParts = window.hofeditParts || {});
