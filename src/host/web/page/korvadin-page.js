// The web page of korvadin: loads the show, starts it on the viewer's click and is its screen,
// loudspeaker and keyboard. The show's C++ calls the functions of `page` below (see
// src/host/web/browser/page.h); the page calls korvadin_key, korvadin_stop and
// korvadin_prepare_song in return.
import createKorvadin from './korvadin.js';
import {Screen} from './screen.js';
import {readSettings, storedConfig, storeConfig} from './settings.js';
import {Speaker} from './speaker.js';

const SHOW_DIR = '/show';
const DATA_FILES = ['korvadin.000', 'korvadin.001', 'korvadin.002'];
const CONFIG_PATH = `${SHOW_DIR}/korvadin.cfg`;

const $ = (id) => document.getElementById(id);
const settings = readSettings(location.search);
const screen = new Screen($('screen'), $('stage'));
const speaker = new Speaker(settings.latencyMs);

// What the page knows, for its own status line and for tests (window.korvadin).
const state = {
  phase: 'loading',  // loading, ready, starting, running, ended, failed
  runs: 0,
  lastStatus: null,
  lastError: '',
  showSeconds: 0,
  readyMs: null,  // since the page began to load
  screen,
  speaker,
};
window.korvadin = state;

let show = null;                // the Emscripten module
let songBytes = null;           // the show's song: the built-in one or the viewer's
let setupNext = false;          // the next run shows the setup menus
let startRun = null;            // resolves the show's wait for a run
let runAsked = null;            // a run's arguments that came before the show waited
let restartWhenEnded = false;   // a running show was stopped to start again

function say(text, isError = false) {
  const status = $('status');
  status.textContent = text;
  status.classList.toggle('error', isError);
}

function overlay(text, clickable) {
  const button = $('overlay');
  button.textContent = text;
  button.hidden = text === null;
  button.disabled = !clickable;
}

// Fetches a file of the page; files written .gz at build time are unpacked here.
async function fetchBytes(url) {
  const response = await fetch(url);
  if (!response.ok) throw new Error(`${url}: HTTP ${response.status}`);
  let bytes = new Uint8Array(await response.arrayBuffer());
  if (bytes[0] === 0x1f && bytes[1] === 0x8b) {
    const unpacked = new Blob([bytes]).stream().pipeThrough(new DecompressionStream('gzip'));
    bytes = new Uint8Array(await new Response(unpacked).arrayBuffer());
  }
  return bytes;
}

// The functions the show's C++ calls.
const page = {
  waitForRun() {
    const asked = runAsked;
    runAsked = null;
    return asked !== null ? Promise.resolve(asked) : new Promise((resolve) => (startRun = resolve));
  },
  runEnded(status, error) {
    speaker.endRun();
    screen.draw();
    state.lastStatus = status;
    state.lastError = error;
    state.phase = error ? 'failed' : 'ended';
    if (restartWhenEnded) {
      restartWhenEnded = false;
      begin();
      return;
    }
    if (error) say(error, true);
    overlay(error ? null : 'The show has ended. Click to watch it again.', !error);
  },
  showTime: (seconds) => (state.showSeconds = seconds),
  playSound: (samples) => speaker.play(samples),
  soundAhead: () => speaker.full(),
  soundRoom: () => speaker.room(),
  pictureWanted: () => screen.wanted(),
  showPicture: (rgba, width, height) =>
    screen.offer(() => new Uint8ClampedArray(show.HEAPU8.buffer, rgba, width * height * 4), width, height),
  fileWritten(path) {
    if (path === CONFIG_PATH && !settings.test) storeConfig(show.FS.readFile(path));
  },
};

// The arguments of the next run, after its files are in place.
function prepareRun() {
  const fs = show.FS;
  fs.writeFile(`${SHOW_DIR}/korvadin.000`, songBytes);
  const config = settings.config ?? (settings.test ? null : storedConfig());
  if (config) fs.writeFile(CONFIG_PATH, config);
  else if (fs.analyzePath(CONFIG_PATH).exists) fs.unlink(CONFIG_PATH);
  const args = ['--dir', SHOW_DIR];
  if (settings.test) args.push('--headless');
  if (settings.until !== null) args.push('--until', settings.until);
  if (settings.keys !== null) args.push('--keys', settings.keys);
  if (setupNext && config) args.push('--setup');
  setupNext = false;
  return args;
}

async function begin() {
  if (state.phase === 'running' || state.phase === 'starting') return;
  state.phase = 'starting';  // a second click while the audio opens starts nothing more
  overlay(null);
  if (!settings.test && !speaker.context) {
    if (!(await speaker.open())) say(`${speaker.problem}; the show runs on the wall clock`, true);
  }
  state.phase = 'running';
  ++state.runs;
  speaker.startRun();
  $('screen').focus();
  const args = prepareRun().join('\n');
  if (startRun) {
    const resolve = startRun;
    startRun = null;
    resolve(args);
  } else {
    runAsked = args;  // the show is still finishing the run before
  }
}

// Stops the running show and starts it again (a new song, the sound setup).
function restart() {
  if (state.phase === 'running') {
    restartWhenEnded = true;
    show._korvadin_stop();
  } else {
    begin();
  }
}

// Calls a function of the show with texts as C strings. (Emscripten's ccall cannot be used: while
// the show sleeps in the middle of its run, it takes every call for an asynchronous one.)
function callShow(exported, ...args) {
  const strings = [];
  const cArgs = args.map((arg) => {
    if (typeof arg !== 'string') return arg;
    const size = show.lengthBytesUTF8(arg) + 1;
    const pointer = show._malloc(size);
    show.stringToUTF8(arg, pointer, size);
    strings.push(pointer);
    return pointer;
  });
  try {
    return exported(...cArgs);
  } finally {
    strings.forEach((pointer) => show._free(pointer));
  }
}

async function takeSong(bytes, name) {
  show.FS.writeFile('/incoming.s3m', bytes);
  const answer = show.UTF8ToString(callShow(show._korvadin_prepare_song, '/incoming.s3m', '/song.s3m'));
  const [verdict, ...lines] = answer.split('\n');
  if (verdict !== 'ok') {
    say(`${name}: ${lines.join(' ')} (the show keeps its song)`, true);
    return false;
  }
  songBytes = show.FS.readFile('/song.s3m');
  say([`Playing ${name} as the show's song.`, ...lines].join(' '));
  return true;
}

function keyEvent(event, press) {
  if (state.phase !== 'running') return;
  if (press && event.key === 'Enter' && event.altKey) {  // the page's own key, as in the window
    screen.toggleFullScreen();
    event.preventDefault();
    return;
  }
  const known = callShow(show._korvadin_key, event.code, press ? 1 : 0);
  // The browser keeps its own shortcuts (with Ctrl, Alt or Meta); the show's keys are the show's.
  if (known && !(event.ctrlKey && event.key !== 'Control') && !event.altKey && !event.metaKey) event.preventDefault();
}

function wireThePage() {
  $('overlay').addEventListener('click', () => begin());
  $('fullscreen').addEventListener('click', () => screen.toggleFullScreen());
  $('setup').addEventListener('click', (event) => {
    event.preventDefault();
    setupNext = true;
    restart();
  });
  document.addEventListener('keydown', (event) => keyEvent(event, true));
  document.addEventListener('keyup', (event) => keyEvent(event, false));
  document.addEventListener('dragover', (event) => event.preventDefault());
  document.addEventListener('drop', async (event) => {
    event.preventDefault();
    const file = event.dataTransfer?.files?.[0];
    if (!file || !show) return;
    // A running show starts again with the new song; otherwise it waits for the click.
    if ((await takeSong(new Uint8Array(await file.arrayBuffer()), file.name)) && state.phase === 'running') restart();
  });
}

async function load() {
  wireThePage();
  if (settings.errors.length) {
    state.phase = 'failed';
    say(settings.errors.join('; '), true);
    overlay(null);
    return;
  }
  overlay('Loading…', false);
  try {
    const [wasmBinary, ...data] = await Promise.all(
      ['korvadin.wasm', ...DATA_FILES].map((name) => fetchBytes(`${name}.gz`)));
    show = await createKorvadin({wasmBinary, page, print: (line) => console.log(line), printErr: (line) => console.warn(line)});
    show.FS.mkdir(SHOW_DIR);
    DATA_FILES.forEach((name, i) => show.FS.writeFile(`${SHOW_DIR}/${name}`, data[i]));
    songBytes = data[0];
  } catch (error) {
    state.phase = 'failed';
    say(`The show could not be loaded: ${error.message || error}`, true);
    overlay(null);
    return;
  }
  if (settings.song) {
    try {
      await takeSong(await fetchBytes(settings.song), settings.song);
    } catch (error) {
      say(`${settings.song}: ${error.message || error} (the show keeps its song)`, true);
    }
  }
  state.readyMs = performance.now();
  state.phase = 'ready';
  if (settings.test) begin();
  else overlay('Click to start', true);
}

load();
