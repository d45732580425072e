// The page's side of web/PageImports.h. Each call goes to Module.page, the
// object the page passes when it creates the module; the ones that suspend
// the program resume it through Asyncify when the page calls wakeUp.
mergeInto(LibraryManager.library, {
  hofedit_present: function (page, runs, count, row, column, shape, visible) {
    Module['page'].present(HEAPU8.subarray(page, page + 4000), HEAPU8.subarray(runs, runs + 3 * count),
      row, column, shape, visible !== 0);
  },
  hofedit_editor_state: function (screen, pilot, formChanged, editing, number, label, row, column,
    width, text, overwriteCursor, insertCursor) {
    Module['page'].editorState({
      screen: ['other', 'browse', 'form'][screen] || 'other',
      pilot,
      formChanged: formChanged !== 0,
      field: editing === 0 ? null : {
        number, label: UTF8ToString(label), row, column, width,
        text: HEAPU8.slice(text, text + width), overwriteCursor, insertCursor,
      },
    });
  },
  hofedit_saved: function (pilot, name) {
    Module['page'].saved(pilot, UTF8ToString(name));
  },
  hofedit_wait_for_key: function () {
    return Asyncify.handleSleep(function (wakeUp) {
      Module['page'].waitForKey(wakeUp);
    });
  },
  hofedit_sleep: function (milliseconds) {
    return Asyncify.handleSleep(function (wakeUp) {
      setTimeout(wakeUp, milliseconds);
    });
  },
  hofedit_speaker_on: function (frequency) {
    Module['page'].speaker.on(frequency);
  },
  hofedit_speaker_off: function () {
    Module['page'].speaker.off();
  },
  hofedit_busy_wait: function (milliseconds) {
    return Asyncify.handleSleep(function (wakeUp) {
      Module['page'].speaker.advance(milliseconds);
      setTimeout(wakeUp, milliseconds);
    });
  },
  hofedit_queue_tone: function (frequency, milliseconds) {
    return Asyncify.handleSleep(function (wakeUp) {
      Module['page'].speaker.queueTone(frequency, milliseconds).then(function () { wakeUp(); });
    });
  },
  hofedit_silence_tones: function () {
    Module['page'].speaker.silence();
  },
  hofedit_file_flushed: function (path) {
    var name = UTF8ToString(path);
    return Asyncify.handleSleep(function (wakeUp) {
      Module['page'].fileFlushed(name).then(function (ok) { wakeUp(ok ? 0 : 1); });
    });
  },
  hofedit_ended: function (report) {
    Module['page'].ended(UTF8ToString(report));
  },
});
