// The browser's terminal for Starlane: an 80 x 25 screen in the colours of a
// PC's text mode, joined to the front door by a WebSocket at the page's own
// address (SLFRONT's listening server, binary messages). The game sends UTF-8 (SLFRONT
// /U), so its CP437 boxes and shades arrive as their Unicode characters.
(function () {
  'use strict';

  const pcColours = {
    background: '#000000', foreground: '#aaaaaa', cursor: '#aaaaaa',
    black: '#000000', red: '#aa0000', green: '#00aa00', yellow: '#aa5500',
    blue: '#0000aa', magenta: '#aa00aa', cyan: '#00aaaa', white: '#aaaaaa',
    brightBlack: '#555555', brightRed: '#ff5555', brightGreen: '#55ff55', brightYellow: '#ffff55',
    brightBlue: '#5555ff', brightMagenta: '#ff55ff', brightCyan: '#55ffff', brightWhite: '#ffffff',
  };

  const terminal = new Terminal({
    cols: 80,
    rows: 25,
    theme: pcColours,
    fontFamily: '"DejaVu Sans Mono", "Liberation Mono", "Courier New", monospace',
    fontSize: 16,
    cursorBlink: true,
    scrollback: 1000,
    allowProposedApi: false,
  });
  const box = document.getElementById('terminal');
  terminal.open(box);

  // The whole 80 x 25 screen in the window: the font size is the largest
  // whose screen fits the room the page leaves it, across and down, so that
  // no column is cut in a narrow window and no row needs scrolling.
  const kSmallest = 4;
  const fitted = () => {
    const main = box.parentElement;
    const mainStyle = getComputedStyle(main);
    const across = document.documentElement.clientWidth - parseFloat(mainStyle.paddingLeft) -
                   parseFloat(mainStyle.paddingRight) - (box.offsetWidth - terminal.element.offsetWidth);
    const down = window.innerHeight - parseFloat(mainStyle.paddingTop) - parseFloat(mainStyle.paddingBottom) -
                 (box.offsetHeight - terminal.element.offsetHeight) - status.offsetHeight -
                 parseFloat(getComputedStyle(status).marginTop);
    const fits = () => terminal.element.offsetWidth <= across && terminal.element.offsetHeight <= down;
    // A first guess from the size now, then a step at a time: the cells are
    // whole pixels, so the screen does not grow in proportion to the font.
    let size = terminal.options.fontSize;
    const scale = Math.min(across / terminal.element.offsetWidth, down / terminal.element.offsetHeight);
    size = Math.max(kSmallest, Math.floor(size * scale));
    terminal.options.fontSize = size;
    while (!fits() && size > kSmallest) terminal.options.fontSize = --size;
    while (size < 64) {
      terminal.options.fontSize = size + 1;
      if (!fits()) {
        terminal.options.fontSize = size;
        break;
      }
      ++size;
    }
  };
  window.addEventListener('resize', fitted);
  if (window.ResizeObserver) new ResizeObserver(fitted).observe(document.documentElement);

  const status = document.getElementById('status');
  const say = (text) => { status.textContent = text; };
  fitted();
  if (document.fonts) document.fonts.ready.then(fitted);

  // The socket is at the page's own address, with the WebSocket scheme.
  const address = new URL('.', window.location.href);
  address.protocol = address.protocol === 'https:' ? 'wss:' : 'ws:';
  const socket = new WebSocket(address.href);
  socket.binaryType = 'arraybuffer';

  const encoder = new TextEncoder();
  const send = (bytes) => { if (socket.readyState === WebSocket.OPEN) socket.send(bytes); };

  socket.onopen = () => { say('Connected.'); terminal.focus(); };
  socket.onmessage = (event) => {
    terminal.write(typeof event.data === 'string' ? event.data : new Uint8Array(event.data));
  };
  socket.onclose = () => {
    terminal.write('\r\n\x1b[0m[Connection closed]\r\n');
    say('Disconnected. Reload the page to call again.');
  };
  socket.onerror = () => say('The game cannot be reached.');

  // Keys go to the game as they are typed.
  terminal.onData((text) => send(encoder.encode(text)));
  terminal.onBinary((text) => send(Uint8Array.from(text, (c) => c.charCodeAt(0) & 0xff)));

  // For the page's own tests and for a look from the browser's console.
  window.starlane = {
    terminal,
    screenText() {
      const buffer = terminal.buffer.active;
      const lines = [];
      for (let i = 0; i < buffer.length; i++) lines.push(buffer.getLine(i).translateToString(true));
      return lines.join('\n');
    },
  };
})();
