// The screen as the window shows it. The PC's 720 x 400 pixels are drawn
// as large as the window's room and the picture's shape allow: the largest
// whole number of device pixels per pixel, then (unless whole steps alone
// are asked for) the rest of the room by drawing the screen at the next
// whole step and scaling that down smoothly, so every pixel edge stays
// within one device pixel of sharp. As on a 4:3 monitor, the columns keep a
// whole step and the height alone is stretched to 3/4 of the width (but on
// a dense screen, see pictureSize).
'use strict';

(function (parts) {
  const WIDTH = 720;
  const HEIGHT = 400;

  // The picture's size in device pixels for a room of CSS pixels, and the
  // whole step the screen is drawn at before any smooth scaling.
  function pictureSize({ roomWidth, roomHeight, ratio, fourThree, wholeSteps }) {
    const aspect = fourThree ? 3 / 4 : HEIGHT / WIDTH;
    const fits = Math.max(1, Math.floor(Math.min(roomWidth, roomHeight / aspect) * ratio));
    const steps = Math.floor(fits / WIDTH);
    // A dense screen (a phone's) whose whole steps would leave much of the
    // room unused is filled all the same: its device pixels are too small to
    // see the uneven columns.
    const dense = ratio >= 2 && steps * WIDTH < fits * 0.75;
    const width = steps >= 1 && !dense && (wholeSteps || fourThree) ? steps * WIDTH : fits;
    return { width, height: Math.round(width * aspect), step: Math.max(1, Math.ceil(width / WIDTH)) };
  }

  class Picture {
    constructor(screen, canvas) {
      this.screen = screen;
      this.canvas = canvas;
      this.context = canvas.getContext('2d', { alpha: false });
      this.stepped = document.createElement('canvas');
      this.fourThree = false;
      this.wholeSteps = false;
      this.smooth = false;  // drawn through this.canvas rather than shown as the screen's own
    }

    set({ fourThree = this.fourThree, wholeSteps = this.wholeSteps }) {
      this.fourThree = fourThree;
      this.wholeSteps = wholeSteps;
      document.body.classList.toggle('four-three', fourThree);
      this.fit();
    }

    // The room: the width of the page's main part, and the window's height
    // less the status line's (two lines of text and the hint's), so that the
    // whole screen and what the page says of it can be seen at once.
    room() {
      const main = this.screen.canvas.parentElement.parentElement;
      const line = parseFloat(getComputedStyle(document.body).fontSize) * 1.2;
      return { width: main.clientWidth, height: Math.max(HEIGHT / 4, window.innerHeight - 3 * line) };
    }

    fit() {
      const ratio = window.devicePixelRatio || 1;
      const room = this.room();
      const size = pictureSize({ roomWidth: room.width, roomHeight: room.height, ratio,
        fourThree: this.fourThree, wholeSteps: this.wholeSteps });
      this.size = size;
      this.smooth = size.width !== size.step * WIDTH || size.height !== size.step * HEIGHT;
      document.body.classList.toggle('smooth-picture', this.smooth);
      this.canvas.hidden = !this.smooth;
      // Narrower than 8 CSS pixels a column, the screen's text is too small
      // to read: the field being edited is shown large as well.
      document.body.classList.toggle('narrow', size.width / ratio < 8 * 80);
      const cssWidth = `${size.width / ratio}px`;
      this.screen.canvas.style.width = cssWidth;
      this.screen.canvas.style.height = `${size.height / ratio}px`;
      if (!this.smooth) return;
      this.canvas.width = size.width;
      this.canvas.height = size.height;
      this.canvas.style.width = cssWidth;
      this.canvas.style.height = `${size.height / ratio}px`;
      this.stepped.width = WIDTH * size.step;
      this.stepped.height = HEIGHT * size.step;
      this.screen.changed = true;
      this.loop();
    }

    paint() {
      const step = this.stepped.getContext('2d', { alpha: false });
      step.imageSmoothingEnabled = false;
      step.drawImage(this.screen.canvas, 0, 0, this.stepped.width, this.stepped.height);
      this.context.imageSmoothingEnabled = true;
      this.context.imageSmoothingQuality = 'high';
      this.context.drawImage(this.stepped, 0, 0, this.canvas.width, this.canvas.height);
    }

    loop() {
      if (this.looping) return;
      this.looping = true;
      const frame = () => {
        if (!this.smooth) { this.looping = false; return; }
        if (this.screen.changed) {
          this.screen.changed = false;
          this.paint();
        }
        requestAnimationFrame(frame);
      };
      requestAnimationFrame(frame);
    }
  }

  parts.Picture = Picture;
  parts.pictureSize = pictureSize;
})(window.hofeditParts = window.hofeditParts || {});
