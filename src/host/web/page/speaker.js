// The page's side of the show's sound: a Web Audio graph (the worklet in sound-worklet.js, then
// an analyser that lets a test listen, then the loudspeakers) and the pacing that keeps the
// show a steady stretch ahead of what has been played. A browser's main thread stalls now and
// then (garbage collection, layout, a busy machine, code not yet compiled at full speed in a
// fresh page), so the aim adapts: it starts generous, each underrun raises it, and calm lowers
// it slowly to the least the page asks for. Moving it is never heard: the show only runs a
// little longer or sleeps a little longer. Without audio the wall clock paces.
export const RATE_HZ = 44100;  // the host mixer's rate; the browser converts to the device's
const AIM_START_MS = 200;
const AIM_MOST_MS = 300;
const AIM_RISE_MS = 20;             // per underrun
const CALM_MS = 3000;               // without an underrun, before the aim comes down
const AIM_FALL_MS_PER_SECOND = 5;
const msToFrames = (ms) => (RATE_HZ * ms) / 1000;

// A run's sound in one number, so that a test can tell two runs' sound apart (a rolling FNV-1a
// over the samples).
function fingerprint(hash, samples) {
  for (let i = 0; i < samples.length; ++i) hash = Math.imul(hash ^ (samples[i] & 0xffff), 16777619) >>> 0;
  return hash;
}

export class Speaker {
  constructor(leastAimMs) {
    this.leastAimFrames = msToFrames(leastAimMs);
    this.aimFrames = Math.max(this.leastAimFrames, msToFrames(AIM_START_MS));
    this.lastUnderrunMs = performance.now();
    this.lastReportMs = performance.now();
    this.context = null;
    this.node = null;
    this.analyser = null;
    this.posted = 0;         // frames handed to the worklet, in all
    this.report = {consumed: 0, queued: 0, underruns: 0, peak: 0};
    this.loudest = 0;        // the worklet's loudest sample of the run
    this.wakeUp = null;      // the show, asleep until the queue falls below its aim
    this.wallStart = null;   // without audio: when the first sound was due
    this.problem = '';
  }

  // Opens the audio graph; must be called from the viewer's click. Returns false, with a
  // reason in `problem`, when the browser gives no audio.
  async open() {
    try {
      this.context = new AudioContext({sampleRate: RATE_HZ, latencyHint: 'interactive'});
      const resumed = this.context.resume();
      await this.context.audioWorklet.addModule('sound-worklet.js');
      this.node = new AudioWorkletNode(this.context, 'korvadin-sound', {numberOfInputs: 0, outputChannelCount: [2]});
      this.analyser = this.context.createAnalyser();
      this.node.connect(this.analyser).connect(this.context.destination);
      this.node.port.onmessage = (event) => this.heard(event.data);
      await resumed;
      if (this.context.state !== 'running') throw new Error(`the audio context is ${this.context.state}`);
      return true;
    } catch (error) {
      this.problem = `${error.message || error}`;
      this.context = null;
      this.node = null;
      this.analyser = null;
      return false;
    }
  }

  // A run begins: its sound starts from nothing.
  startRun() {
    if (this.node) this.node.port.postMessage({start: true, primeFrames: this.aimFrames});
    this.startedAt = {posted: this.posted, consumed: this.report.consumed, underruns: this.report.underruns};
    this.loudest = 0;
    this.wallStart = null;
    this.fingerprint = 0;
  }

  // The run is over: what is still queued plays out, and a silence after it is no underrun.
  endRun() {
    if (this.node) this.node.port.postMessage({end: true});
    this.wake();
  }

  play(samples) {
    const frames = samples.length / 2;
    this.posted += frames;
    this.fingerprint = fingerprint(this.fingerprint, samples);
    if (!this.node) return;
    const floats = new Float32Array(samples.length);
    for (let i = 0; i < samples.length; ++i) floats[i] = samples[i] / 32768;
    this.node.port.postMessage(floats, [floats.buffer]);
  }

  // Frames handed over and not yet played.
  ahead() {
    if (this.node) return this.posted - this.report.consumed;
    this.wallStart ??= performance.now();
    const played = ((performance.now() - this.wallStart) * RATE_HZ) / 1000;
    return this.posted - this.startedAt.posted - played;
  }

  full() {
    return this.ahead() >= this.aimFrames;
  }

  // Resolves when the queue has fallen below its aim: at a report of the worklet, which comes
  // even while the page is in a background tab, or on the wall clock without audio.
  room() {
    return new Promise((resolve) => {
      this.wakeUp = resolve;
      if (!this.node) setTimeout(() => this.wake(), ((this.ahead() - this.aimFrames) * 1000) / RATE_HZ + 1);
    });
  }

  heard(report) {
    this.adaptAim(report.underruns - this.report.underruns);
    this.report = report;
    this.loudest = Math.max(this.loudest, report.peak);
    if (!this.full()) this.wake();
  }

  adaptAim(underruns) {
    const now = performance.now();
    if (underruns > 0) {
      const most = Math.max(msToFrames(AIM_MOST_MS), this.leastAimFrames);
      this.aimFrames = Math.min(this.aimFrames + underruns * msToFrames(AIM_RISE_MS), most);
      this.lastUnderrunMs = now;
    } else if (now - this.lastUnderrunMs > CALM_MS) {
      const fall = msToFrames((AIM_FALL_MS_PER_SECOND * (now - this.lastReportMs)) / 1000);
      this.aimFrames = Math.max(this.aimFrames - fall, this.leastAimFrames);
    }
    this.lastReportMs = now;
  }

  wake() {
    const wakeUp = this.wakeUp;
    this.wakeUp = null;
    if (wakeUp) wakeUp();
  }

  // Figures for the page's status and its tests.
  stats() {
    const context = this.context;
    return {
      running: context?.state === 'running',
      sampleRate: context?.sampleRate ?? 0,
      outputLatencyMs: context ? ((context.outputLatency || context.baseLatency || 0) * 1000) : 0,
      aimMs: (this.aimFrames * 1000) / RATE_HZ,
      played: this.report.consumed - (this.startedAt?.consumed ?? 0),
      underruns: this.report.underruns - (this.startedAt?.underruns ?? 0),
      loudest: this.loudest,
      posted: this.posted - (this.startedAt?.posted ?? 0),
      fingerprint: this.fingerprint,
    };
  }

  // The loudest sample the analyser sees now (a test's ear on the graph's output).
  analyserPeak() {
    if (!this.analyser) return 0;
    const samples = new Float32Array(this.analyser.fftSize);
    this.analyser.getFloatTimeDomainData(samples);
    return samples.reduce((peak, x) => Math.max(peak, Math.abs(x)), 0);
  }
}
