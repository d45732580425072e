// The user's files: the one being edited, written back in place where the
// browser lets the page, and the downloads.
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

  parts.UserFile = UserFile;
  parts.writableHandle = writableHandle;
  parts.offerDownload = offerDownload;
})(window.hofeditParts = window.hofeditParts || {});
