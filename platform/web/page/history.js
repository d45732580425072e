// Earlier versions of the files opened in the page, kept in the browser's
// own storage (IndexedDB): the file as opened, before the editor's backup
// replaces the copy, and after every save. Identical contents are kept once,
// under the latest time they were seen; at least the last KEEP versions of a
// file stay. Storage that cannot be used never stops the editor.
'use strict';

(function (parts) {
  const DATABASE = 'hofedit-history';
  const STORE = 'versions';
  const KEEP = 100;

  const request = (r) => new Promise((resolve, reject) => {
    r.onsuccess = () => resolve(r.result);
    r.onerror = () => reject(r.error);
  });

  function sameBytes(a, b) {
    if (a.length !== b.length) return false;
    for (let i = 0; i < a.length; ++i) if (a[i] !== b[i]) return false;
    return true;
  }

  class History {
    constructor() {
      this.opened = null;
      this.failure = null;
    }

    database() {
      if (!this.opened) {
        this.opened = new Promise((resolve, reject) => {
          if (!window.indexedDB) throw new Error('this browser has no IndexedDB');
          const open = indexedDB.open(DATABASE, 1);
          open.onupgradeneeded = () => {
            const store = open.result.createObjectStore(STORE, { keyPath: 'id', autoIncrement: true });
            store.createIndex('file', 'file');
          };
          open.onsuccess = () => resolve(open.result);
          open.onerror = () => reject(open.error);
          open.onblocked = () => reject(new Error('the history is open in an older page'));
        });
      }
      return this.opened;
    }

    // The versions of a file, newest first: {id, file, at, why, bytes}.
    async list(file) {
      try {
        const db = await this.database();
        const store = db.transaction(STORE).objectStore(STORE);
        const all = await request(store.index('file').getAll(file));
        return all.sort((a, b) => b.at - a.at || b.id - a.id).map((v) => ({ ...v, bytes: Array.from(v.bytes) }));
      } catch (error) {
        this.failure = error;
        return [];
      }
    }

    // Keeps these bytes as a version of the file; false when the browser's
    // storage refused (the reason is in failure).
    async keep(file, bytes, why) {
      try {
        const db = await this.database();
        const transaction = db.transaction(STORE, 'readwrite');
        const store = transaction.objectStore(STORE);
        const versions = await request(store.index('file').getAll(file));
        const copy = new Uint8Array(bytes);
        const same = versions.find((v) => sameBytes(new Uint8Array(v.bytes), copy));
        const at = Date.now();
        if (same) {
          store.put({ ...same, at, why });
        } else {
          store.add({ file, at, why, bytes: copy });
          // The oldest go once more than KEEP are kept; the new one is never among them.
          versions.sort((a, b) => a.at - b.at || a.id - b.id);
          for (const old of versions.slice(0, Math.max(0, versions.length + 1 - KEEP))) store.delete(old.id);
        }
        await new Promise((resolve, reject) => {
          transaction.oncomplete = resolve;
          transaction.onerror = () => reject(transaction.error);
          transaction.onabort = () => reject(transaction.error || new Error('the browser refused to store it'));
        });
        return true;
      } catch (error) {
        this.failure = error;
        console.warn(`hofedit: no version of ${file} was kept: ${error.message || error}`);
        return false;
      }
    }
  }

  parts.History = History;
  parts.HISTORY_KEEP = KEEP;
})(window.hofeditParts = window.hofeditParts || {});
