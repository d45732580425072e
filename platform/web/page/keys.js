// Keyboard events, composed text (dead keys, compose keys, input methods),
// pasted text, the key bar's buttons and what is typed on a device's
// on-screen keyboard, turned into PC keys through the module.
'use strict';

(function (parts) {
  // Each modifier's bit in a key's flags, as the module defines them.
  const bitsOf = new WeakMap();
  function modifierBits(module) {
    if (!bitsOf.has(module)) {
      const bits = {};
      for (const name of ['Shift', 'Control', 'Alt', 'AltGraph', 'NumLock']) {
        const stack = module.stackSave();
        bits[name] = module._hofedit_key_flag(module.allocateUTF8OnStack(name));
        module.stackRestore(stack);
      }
      bitsOf.set(module, bits);
    }
    return bitsOf.get(module);
  }

  function keyFlags(module, event) {
    const bit = modifierBits(module);
    return (event.shiftKey ? bit.Shift : 0) | (event.ctrlKey ? bit.Control : 0) | (event.altKey ? bit.Alt : 0) |
      (event.getModifierState('AltGraph') ? bit.AltGraph : 0) | (event.getModifierState('NumLock') ? bit.NumLock : 0);
  }

  // Hands a key to the program; true when the PC took it.
  function deliverKey(module, code, key, flags) {
    const stack = module.stackSave();
    const took = module._hofedit_key_event(
      module.allocateUTF8OnStack(code), module.allocateUTF8OnStack(key), flags);
    module.stackRestore(stack);
    return took !== 0;
  }

  // Pasted text is typed: characters the PC has, one line's worth at most, as
  // every one a field refuses beeps.
  const LONGEST_PASTE = 80;

  // Text composed by an input method, a dead key or a compose key arrives
  // whole: each of its characters is typed as its PC key, and each the PC
  // cannot type is refused with the field's beep. True when keys went in.
  function typeComposed(module, text) {
    const characters = Array.from(text.normalize('NFC')).slice(0, LONGEST_PASTE).join('');
    if (!characters) return false;
    const stack = module.stackSave();
    const keys = module._hofedit_text_typed(module.allocateUTF8OnStack(characters));
    module.stackRestore(stack);
    return keys > 0;
  }

  // The input events that belong to a composition still under way, or to its
  // end, whose text compositionend hands over.
  const COMPOSING = new Set(['insertCompositionText', 'deleteCompositionText', 'insertFromComposition']);

  // Keys typed in the element go to the program while the session runs.
  // session: module() (null while no program runs), wake(), firstKey().
  function listen(element, session) {
    element.addEventListener('keydown', (event) => {
      session.firstKey();
      const module = session.module();
      if (!module) return;
      // Meta combinations and keys still being composed belong to the system;
      // Ctrl-Shift-V pastes, as in a terminal.
      if (event.metaKey || event.isComposing || event.keyCode === 229) return;
      if (event.ctrlKey && event.shiftKey && !event.altKey && event.code === 'KeyV') return;
      if (!deliverKey(module, event.code, event.key, keyFlags(module, event))) return;
      event.preventDefault();
      session.wake();
    });

    element.addEventListener('compositionend', (event) => {
      const module = session.module();
      if (!module || !event.data) return;
      session.firstKey();
      if (typeComposed(module, event.data)) session.wake();
    });

    document.addEventListener('paste', (event) => {
      const module = session.module();
      if (!module || document.activeElement !== element) return;
      event.preventDefault();
      const text = event.clipboardData ? event.clipboardData.getData('text/plain') : '';
      const line = Array.from(text.split(/\r?\n/)[0]).slice(0, LONGEST_PASTE);
      for (const character of line) deliverKey(module, '', character, 0);
      session.wake();
    });
  }

  // Each button of the bar is a key (data-code and data-key as a keydown
  // gives them; data-ctrl holds Ctrl). The button keeps no focus, so a
  // hardware keyboard still types on the screen.
  function listenToKeyBar(bar, session) {
    bar.addEventListener('mousedown', (event) => event.preventDefault());
    bar.addEventListener('click', (event) => {
      const button = event.target.closest('button[data-code]');
      if (!button) return;
      session.firstKey();
      const module = session.module();
      if (!module) return;
      const flags = button.hasAttribute('data-ctrl') ? modifierBits(module).Control : 0;
      if (deliverKey(module, button.dataset.code, button.dataset.key, flags)) session.wake();
    });
  }

  // The text field that takes the keys: key presses, what an on-screen
  // keyboard inserts and what is composed in it. It always holds one space,
  // so that an on-screen keyboard's Backspace has something to delete and
  // says so.
  const KEEP = ' ';
  function listenToTypedText(input, session) {
    listen(input, session);
    const reset = () => {
      input.value = KEEP;
      input.setSelectionRange(KEEP.length, KEEP.length);
    };
    input.addEventListener('focus', reset);
    // The composed text went in with compositionend; the field is then ready
    // for the next.
    input.addEventListener('compositionend', () => setTimeout(reset, 0));
    input.addEventListener('input', (event) => {
      // Left alone while composing: the input method works on the field's text.
      if (event.isComposing || COMPOSING.has(event.inputType)) return;
      const module = session.module();
      const typed = event.data !== null && event.data !== undefined
        ? event.data : input.value.slice(KEEP.length);
      const deleted = event.inputType && event.inputType.startsWith('delete');
      reset();
      if (!module) return;
      session.firstKey();
      let took = false;
      if (deleted) took = deliverKey(module, 'Backspace', 'Backspace', 0);
      else if (event.inputType === 'insertLineBreak') took = deliverKey(module, 'Enter', 'Enter', 0);
      else took = typeComposed(module, typed);
      if (took) session.wake();
    });
  }

  // Where the keys go: a click or a touch on the screen gives them to the
  // typing field, held from the canvas (preventDefault) so that nothing takes
  // the focus back, and focused again at a touch's end, where some browsers
  // (iOS) alone let a page raise the keyboard. A touch screen shows the key
  // bar. Where the keys are not going to the editor, the hint says how to
  // send them, in the words of the device in use.
  class KeyTarget {
    constructor({ screen, typing, hint, running }) {
      this.typing = typing;
      this.hint = hint;
      this.running = running;
      if (window.matchMedia) {
        const coarse = window.matchMedia('(any-pointer: coarse)');
        if (coarse.matches) this.showTouchKeys();
        coarse.addEventListener('change', () => { if (coarse.matches) this.showTouchKeys(); });
      }
      screen.addEventListener('pointerdown', (event) => {
        if (event.pointerType === 'touch') this.showTouchKeys();
        event.preventDefault();
        this.focus();
      });
      screen.addEventListener('mousedown', (event) => {
        event.preventDefault();
        this.focus();
      });
      screen.addEventListener('touchend', () => this.focus());
      typing.addEventListener('blur', () => this.showHint());
      typing.addEventListener('focus', () => this.showHint());
    }

    touch() {
      return document.body.classList.contains('touch');
    }

    showTouchKeys() {
      document.body.classList.add('touch');
      this.showHint();
    }

    focus() {
      this.typing.focus({ preventScroll: true });
    }

    showHint() {
      const away = this.running() && document.activeElement !== this.typing;
      this.hint.textContent = away ? `${this.touch() ? 'Tap' : 'Click'} the screen to type.` : '';
    }
  }

  parts.KeyTarget = KeyTarget;
  parts.listenToKeyBar = listenToKeyBar;
  parts.listenToTypedText = listenToTypedText;
})(window.hofeditParts = window.hofeditParts || {});
