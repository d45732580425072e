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
      this.programTime = 0;   // the program's clock for its queue, in audio-clock seconds
      this.lastEnd = 0;       // where the last queued tone ends
      this.onQueued = null;   // called after each queued tone (the tests' busy page)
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

    // Sources may be started while the context is suspended: some browsers
    // (Firefox) start its clock only once a source is there to play.
    playable() {
      return this.context !== null && this.context.state !== 'closed';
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

    // A square wave at the frequency, connected and ready; start(at) plays
    // it. Building one can take a while (the first one starts the audio
    // device), so times are taken after it is built.
    voice(frequency) {
      if (!this.playable()) return null;
      const oscillator = this.context.createOscillator();
      const gain = this.context.createGain();
      oscillator.type = 'square';
      oscillator.frequency.value = frequency;
      gain.gain.value = 0.08;
      oscillator.connect(gain).connect(this.context.destination);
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
      const oscillator = this.voice(frequency);
      const at = this.directTime();
      if (oscillator) oscillator.start(at);
      const entry = this.record({ kind: 'speaker', frequency, start: at, end: null });
      this.direct = { oscillator, entry };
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

    // While the speaker sounds, its run goes on from where it began however
    // late the program gets here: a busy page lengthens no beep.
    advance(milliseconds) {
      this.cursor = (this.direct ? this.cursor : this.directTime()) + milliseconds / 1000;
    }

    // A queued tone goes to the audio clock at once, straight after the one
    // before (or as soon as it can after silence), so a busy page never cuts
    // a run of them. The program's side of the queue runs on its own clock,
    // which moves on to the end of the older tone while two are pending; it
    // really waits only when that clock runs too far ahead of the sound.
    async queueTone(frequency, milliseconds) {
      const oscillator = milliseconds > 0 ? this.voice(frequency) : null;
      const now = this.now();
      if (this.programTime < now) this.programTime = now;
      const pending = this.queueEnds.filter((end) => end > this.programTime);
      if (pending.length >= 2) this.programTime = pending[pending.length - 2];
      this.queueEnds = this.queueEnds.filter((end) => end > this.programTime);
      // One speaker: after the last tone, and after the directly driven run.
      const follow = Math.max(this.lastEnd, this.cursor);
      const start = follow > now ? follow : now + Speaker.lead;
      const end = start + milliseconds / 1000;
      this.record({ kind: 'tone', frequency, start, end });
      if (milliseconds > 0) {
        if (oscillator) {
          oscillator.start(start);
          oscillator.stop(end);
        }
        this.queueEnds.push(end);
        this.lastEnd = end;
      }
      if (this.onQueued) this.onQueued();
      const ahead = this.programTime - now - Speaker.furthestAhead;
      if (ahead > 0 && this.running()) await new Promise((resolve) => setTimeout(resolve, ahead * 1000));
    }

    // How far the program's clock may run ahead of the sound.
    static get furthestAhead() { return 0.25; }

    silence() {
      for (const oscillator of this.voices) oscillator.stop();
      this.voices.clear();
      this.queueEnds = [];
      this.programTime = this.now();
      this.lastEnd = 0;
      if (this.direct) {
        this.direct.entry.end = this.now();
        this.direct = null;
      }
    }
  }


  parts.Speaker = Speaker;
})(window.hofeditParts = window.hofeditParts || {});
