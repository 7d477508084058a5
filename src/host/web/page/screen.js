// The show's screen: a canvas as large as the display's scan lines (320x400 in the graphics
// modes, 720x400 in text mode), shown at 4:3 with sharp pixels; full screen on request.
export class Screen {
  constructor(canvas, stage) {
    this.canvas = canvas;
    this.stage = stage;
    this.context = canvas.getContext('2d', {alpha: false});
    this.pending = null;
    this.image = null;
    this.firstPictureMs = null;  // the run's, since the page began to load
    this.pictures = 0;
  }

  wanted() { return this.pending === null; }

  startRun() { this.firstPictureMs = null; }

  // A picture from the show: `pixels()` gives its RGBA bytes, read when the next animation frame
  // draws it; a newer picture replaces one not yet drawn.
  offer(pixels, width, height) {
    const drawNow = this.pending === null;
    this.pending = {pixels, width, height};
    if (drawNow) requestAnimationFrame(() => this.draw());
  }

  // Draws what is pending at once (the end of a run, before anyone looks).
  draw() {
    const picture = this.pending;
    if (!picture) return;
    this.pending = null;
    if (this.image?.width !== picture.width || this.image?.height !== picture.height) {
      this.image = new ImageData(picture.width, picture.height);
      this.canvas.width = picture.width;
      this.canvas.height = picture.height;
    }
    this.image.data.set(picture.pixels());
    this.context.putImageData(this.image, 0, 0);
    this.firstPictureMs ??= performance.now();
    ++this.pictures;
  }

  toggleFullScreen() {
    if (document.fullscreenElement) document.exitFullscreen();
    else this.stage.requestFullscreen().catch(() => {});
  }
}
