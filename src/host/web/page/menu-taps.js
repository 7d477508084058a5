// Taps on the setup menus. The menus answer keys only, so a tap on a line becomes the keys that
// move the highlight there and choose it. The menus are on the text screen (80x25 cells of 9x16
// pixels); every box is drawn on blue and its current line in other colours, so in the tapped
// column the current line is the one cell that is not blue between blue cells.
export const TEXT_SCREEN = {width: 720, height: 400, cellWidth: 9, cellHeight: 16};
const ROWS = TEXT_SCREEN.height / TEXT_SCREEN.cellHeight;

// The colour most of a cell's pixels have: its background, whatever its character.
function cellBackground(rgba, column, row) {
  const counts = new Map();
  const {width, cellWidth, cellHeight} = TEXT_SCREEN;
  for (let y = row * cellHeight; y < (row + 1) * cellHeight; ++y) {
    for (let x = column * cellWidth; x < (column + 1) * cellWidth; ++x) {
      const i = (y * width + x) * 4;
      const colour = (rgba[i] << 16) | (rgba[i + 1] << 8) | rgba[i + 2];
      counts.set(colour, (counts.get(colour) ?? 0) + 1);
    }
  }
  return [...counts].reduce((best, entry) => (entry[1] > best[1] ? entry : best))[0];
}

const isBlue = (colour) => (colour & 0xff) >= 0x80 && colour >> 16 < 0x40 && ((colour >> 8) & 0xff) < 0x40;

// The keys (key event codes) that choose the line at canvas pixel (x, y) of a text screen's RGBA
// pixels, or null when the tap is on no menu.
export function menuKeysForTap(rgba, x, y) {
  const column = Math.floor(x / TEXT_SCREEN.cellWidth);
  const row = Math.floor(y / TEXT_SCREEN.cellHeight);
  if (column < 0 || column >= TEXT_SCREEN.width / TEXT_SCREEN.cellWidth || row < 0 || row >= ROWS) return null;
  const colours = Array.from({length: ROWS}, (_, r) => cellBackground(rgba, column, r));
  const isCurrent = (r) => r > 0 && r < ROWS - 1 && !isBlue(colours[r]) && isBlue(colours[r - 1]) && isBlue(colours[r + 1]);
  if (isCurrent(row)) return ['Enter'];
  if (!isBlue(colours[row])) return null;
  // The current line of this box: the nearest one reached over blue cells only.
  for (let distance = 1; distance < ROWS; ++distance) {
    for (const step of [-1, 1]) {
      const r = row + step * distance;
      if (r < 0 || r >= ROWS) continue;
      let between = true;
      for (let s = row + step; s !== r; s += step) between &&= isBlue(colours[s]);
      if (!between) continue;
      if (isCurrent(r)) return [...Array(distance).fill(step < 0 ? 'ArrowDown' : 'ArrowUp'), 'Enter'];
    }
  }
  return null;
}
