// The show's loudspeaker: plays the interleaved stereo sound the page posts, from a queue, and
// tells the page how much it has played so that the show keeps a steady stretch ahead. A run's
// sound starts once the queue holds the page's aim, so that it starts with its cushion; what the
// queue cannot give after that is silence and, until the run ends, an underrun.
const CAPACITY_FRAMES = 2 * 44100;  // far more than the page ever keeps queued
const REPORT_EVERY_QUANTA = 2;      // about every 6 ms at 44.1 kHz

class KorvadinSound extends AudioWorkletProcessor {
  constructor() {
    super();
    this.ring = new Float32Array(CAPACITY_FRAMES * 2);
    this.read = 0;  // in frames
    this.queued = 0;
    this.consumed = 0;  // frames of sound played, silence not counted
    this.underruns = 0;
    this.primeFrames = 0;  // what a run's sound waits for before it starts
    this.priming = false;
    this.flowing = false;  // from the start of a run's sound to the end of the run
    this.peak = 0;         // the loudest sample since the last report
    this.quanta = 0;
    this.port.onmessage = (event) => this.receive(event.data);
  }

  receive(message) {
    if (message.start) {
      this.primeFrames = message.primeFrames;
      this.priming = true;
      return;
    }
    if (message.end) {
      this.priming = false;
      this.flowing = false;
      return;
    }
    const frames = message.length / 2;
    if (frames === 0) return;
    if (this.queued + frames > CAPACITY_FRAMES) {
      // The page paces itself by our reports, so this is a page gone wrong: keep the newest.
      const excess = this.queued + frames - CAPACITY_FRAMES;
      this.read = (this.read + excess) % CAPACITY_FRAMES;
      this.queued -= excess;
    }
    let write = (this.read + this.queued) % CAPACITY_FRAMES;
    for (let i = 0; i < frames; ++i) {
      this.ring[write * 2] = message[i * 2];
      this.ring[write * 2 + 1] = message[i * 2 + 1];
      write = (write + 1) % CAPACITY_FRAMES;
    }
    this.queued += frames;
    if (this.priming && this.queued >= this.primeFrames) {
      this.priming = false;
      this.flowing = true;
    }
  }

  process(inputs, outputs) {
    const [left, right] = outputs[0];
    const wanted = left.length;
    const given = this.priming ? 0 : Math.min(wanted, this.queued);
    for (let i = 0; i < given; ++i) {
      const l = this.ring[this.read * 2];
      const r = this.ring[this.read * 2 + 1];
      left[i] = l;
      right[i] = r;
      this.peak = Math.max(this.peak, Math.abs(l), Math.abs(r));
      this.read = (this.read + 1) % CAPACITY_FRAMES;
    }
    left.fill(0, given);
    right.fill(0, given);
    if (given < wanted && this.flowing) ++this.underruns;
    this.queued -= given;
    this.consumed += given;
    if (++this.quanta % REPORT_EVERY_QUANTA === 0) {
      this.port.postMessage({consumed: this.consumed, queued: this.queued, underruns: this.underruns, peak: this.peak});
      this.peak = 0;
    }
    return true;
  }
}

registerProcessor('korvadin-sound', KorvadinSound);
