// The PC's speaker through Web Audio.
'use strict';

(function (parts) {
  // Square-wave tones on the audio clock. Sound starts with the first key
  // (browsers allow it only after a user gesture); before that, tones are
  // recorded in the schedule but not played.
  class Speaker {
    constructor() {
      this.context = null;
      this.schedule = [];     // {kind, frequency, start, end} in audio-clock seconds
      this.direct = null;     // {oscillator, entry} while the speaker is driven directly
      this.cursor = 0;        // where the directly driven speaker's next change goes
      this.queueEnds = [];    // end times of the queued tones still pending
      this.voices = new Set();
    }

    start() {
      if (!this.context) {
        const AudioContextType = window.AudioContext || window.webkitAudioContext;
        if (!AudioContextType) return;
        this.context = new AudioContextType();
      }
      if (this.context.state === 'suspended') this.context.resume();
    }

    running() {
      return this.context !== null && this.context.state === 'running';
    }

    now() {
      return this.context ? this.context.currentTime : 0;
    }

    // Sound this soon after the call, so a tone is never scheduled in the past.
    static get lead() { return 0.03; }

    record(entry) {
      this.schedule.push(entry);
      if (this.schedule.length > 500) this.schedule.splice(0, this.schedule.length - 500);
      return entry;
    }

    voice(frequency, start) {
      if (!this.running()) return null;
      const oscillator = this.context.createOscillator();
      const gain = this.context.createGain();
      oscillator.type = 'square';
      oscillator.frequency.setValueAtTime(frequency, start);
      gain.gain.setValueAtTime(0.08, start);
      oscillator.connect(gain).connect(this.context.destination);
      oscillator.start(start);
      this.voices.add(oscillator);
      oscillator.onended = () => this.voices.delete(oscillator);
      return oscillator;
    }

    // Where the next change of the directly driven speaker goes: straight
    // after the last, unless the program fell behind the audio clock.
    directTime() {
      if (this.cursor < this.now()) this.cursor = this.now() + Speaker.lead;
      return this.cursor;
    }

    on(frequency) {
      this.endDirect();
      const at = this.directTime();
      const entry = this.record({ kind: 'speaker', frequency, start: at, end: null });
      this.direct = { oscillator: this.voice(frequency, at), entry };
    }

    off() {
      this.endDirect();
    }

    // A run ends when the program's waits since it began have passed.
    endDirect() {
      if (!this.direct) return;
      if (this.direct.oscillator) this.direct.oscillator.stop(this.cursor);
      this.direct.entry.end = this.cursor;
      this.direct = null;
    }

    advance(milliseconds) {
      this.cursor = this.directTime() + milliseconds / 1000;
    }

    // Resolves once the tone is queued: at once while fewer than two are
    // pending, else when the older of the two has ended.
    async queueTone(frequency, milliseconds) {
      if (this.running()) {
        this.queueEnds = this.queueEnds.filter((end) => end > this.now());
        while (this.queueEnds.length >= 2) {
          const wait = this.queueEnds[this.queueEnds.length - 2] - this.now();
          await new Promise((resolve) => setTimeout(resolve, Math.max(1, wait * 1000)));
          this.queueEnds = this.queueEnds.filter((end) => end > this.now());
        }
      }
      // A tone follows the one still sounding directly; after silence it
      // starts as soon as it can.
      const last = this.queueEnds.length ? this.queueEnds[this.queueEnds.length - 1] : 0;
      const start = last > this.now() ? last : this.now() + Speaker.lead;
      const end = start + milliseconds / 1000;
      this.record({ kind: 'tone', frequency, start, end });
      if (milliseconds > 0) {
        const oscillator = this.voice(frequency, start);
        if (oscillator) oscillator.stop(end);
        if (this.running()) this.queueEnds.push(end);
      }
    }

    silence() {
      for (const oscillator of this.voices) oscillator.stop();
      this.voices.clear();
      this.queueEnds = [];
      if (this.direct) {
        this.direct.entry.end = this.now();
        this.direct = null;
      }
    }
  }


  parts.Speaker = Speaker;
})(window.hofeditParts = window.hofeditParts || {});
