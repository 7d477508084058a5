// What the page's address asks for, and the sound configuration kept in the browser's storage.
//   ?config=01c206072002  the six bytes of korvadin.cfg in hex: no menus
//   ?song=URL             that module as the show's song
//   ?test=1               the virtual clock, no sound, no click (with ?until= and ?keys=)
//   ?until=SECONDS, ?keys=SCRIPT as for korvadin; ?latency=MS the least sound latency aimed at
//   ?shots=15,45      with ?test=1: the show's pictures at those seconds, kept for the test
const STORAGE_KEY = 'korvadin.cfg';
const CONFIG_BYTES = 6;

// The one-tap choice on a touch screen, where the menus are a chore: a card every browser plays.
export const DEFAULT_CONFIG = {hex: '01c206072002', says: 'a Sound Blaster Pro mixing at 22 kHz'};

export function readSettings(search) {
  const query = new URLSearchParams(search);
  const settings = {
    config: null,
    song: query.get('song'),
    test: query.get('test') === '1',
    until: query.get('until'),
    keys: query.get('keys'),
    latencyMs: 80,
    shots: (query.get('shots') ?? '').split(',').filter(Boolean).map(Number),
    errors: [],
  };
  if (query.has('config')) {
    settings.config = configFromHex(query.get('config'));
    if (!settings.config)
      settings.errors.push(`?config= needs the ${CONFIG_BYTES} bytes of korvadin.cfg as ${CONFIG_BYTES * 2} hex digits, e.g. 01c206072002`);
  }
  if (query.has('until') && !(Number(settings.until) > 0))
    settings.errors.push('?until= needs the seconds of show after which the page stops it, e.g. ?until=60');
  if (settings.shots.some((seconds) => !(seconds > 0))) settings.errors.push('?shots= needs seconds of show, e.g. 15,45');
  if (query.has('latency')) {
    const ms = Number(query.get('latency'));
    if (Number.isFinite(ms) && ms >= 10 && ms <= 1000) settings.latencyMs = ms;
    else settings.errors.push('?latency= needs milliseconds between 10 and 1000');
  }
  return settings;
}

export function configFromHex(text) {
  if (!/^[0-9a-fA-F]{12}$/.test(text ?? '')) return null;
  return Uint8Array.from(text.match(/../g), (pair) => parseInt(pair, 16));
}

export function configToHex(bytes) {
  return Array.from(bytes, (byte) => byte.toString(16).padStart(2, '0')).join('');
}

export function storedConfig() {
  try {
    return configFromHex(localStorage.getItem(STORAGE_KEY));
  } catch {
    return null;  // storage switched off: the menus ask every time
  }
}

export function storeConfig(bytes) {
  try {
    if (bytes.length === CONFIG_BYTES) localStorage.setItem(STORAGE_KEY, configToHex(bytes));
  } catch {
    // Storage switched off or full: the menus will ask again next time.
  }
}
