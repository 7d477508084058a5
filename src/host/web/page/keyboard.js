// The show's keyboard in the page. While the canvas has focus, the keys the virtual PC has go to
// the show and the browser does not act on them as well; the browser keeps its own keys (Tab to
// move on, F5, F11, F12, and anything with Ctrl, Alt or Meta held, such as Ctrl+L). A key that
// went to the show also comes up in the show, wherever the focus has moved meanwhile.
const BROWSER_KEYS = new Set(['Tab', 'F5', 'F6', 'F11', 'F12']);
const MODIFIERS = new Set(['ShiftLeft', 'ShiftRight', 'ControlLeft', 'ControlRight', 'AltLeft', 'AltRight', 'MetaLeft', 'MetaRight']);

export class Keyboard {
  // `send(code, press)` hands a key to the show and says whether the virtual PC has it.
  constructor(canvas, send) {
    this.canvas = canvas;
    this.send = send;
    this.held = new Set();
  }

  down(event) {
    if (document.activeElement !== this.canvas || BROWSER_KEYS.has(event.code)) return false;
    const shortcut = (event.ctrlKey || event.altKey || event.metaKey) && !MODIFIERS.has(event.code);
    if (shortcut || !this.send(event.code, true)) return false;
    this.held.add(event.code);
    event.preventDefault();
    return true;
  }

  up(event) {
    if (!this.held.delete(event.code)) return;
    this.send(event.code, false);
    event.preventDefault();
  }

  // The keys still down come up (the canvas lost focus, the page was left, the run ended).
  releaseAll() {
    for (const code of this.held) this.send(code, false);
    this.held.clear();
  }
}

// Presses and releases keys one at a time, a little apart, as a hand would: the menus read only
// the newest key byte, so keys that arrive together would be lost.
export class KeyPacer {
  constructor(send, gapMs = 60) {
    this.send = send;
    this.gapMs = gapMs;
    this.queue = [];
    this.timer = null;
  }

  type(codes) {
    for (const code of codes) this.queue.push([code, true], [code, false]);
    if (this.timer === null) this.next();
  }

  next() {
    const step = this.queue.shift();
    if (!step) {
      this.timer = null;
      return;
    }
    this.send(...step);
    this.timer = setTimeout(() => this.next(), this.gapMs);
  }

  clear() {
    this.queue = [];
    clearTimeout(this.timer);
    this.timer = null;
  }
}
