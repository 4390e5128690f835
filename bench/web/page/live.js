// The page's line to the bench: the live socket at /api/live, whose messages the bench's
// server declares (bench/web/server.h). It hands on what the bench pushes (the hello,
// each change of state with the gauges' new element states, each module's bitmaps) and
// sends the page's requests, each answered by a promise. It reconnects by itself when the
// bench goes away and comes back.

const LIVE_RETRY_MS = 1000;

export class LiveSocket {
  // handlers: hello(message), state(message), bitmap(ArrayBuffer), status(text: null once
  // connected), error(text) for a refusal no request waits for.
  constructor(handlers) {
    this.handlers = handlers;
    this.nextId = 1;
    this.pending = new Map();  // request id: {resolve, reject}
    this.socket = null;
    this.connect();
  }

  connect() {
    const scheme = location.protocol === 'https:' ? 'wss' : 'ws';
    const socket = new WebSocket(`${scheme}://${location.host}/api/live`);
    socket.binaryType = 'arraybuffer';
    this.socket = socket;
    socket.addEventListener('open', () => this.handlers.status(null));
    socket.addEventListener('message', (e) => { if (this.socket === socket) this.receive(e.data); });
    socket.addEventListener('close', () => {
      if (this.socket !== socket) return;
      this.socket = null;
      for (const { reject } of this.pending.values()) reject(new Error('the bench closed the connection'));
      this.pending.clear();
      this.handlers.status('disconnected, retrying');
      setTimeout(() => this.connect(), LIVE_RETRY_MS);
    });
  }

  // Closes the socket and opens it afresh: the hello and every gauge's look come again.
  reopen() {
    const old = this.socket;
    this.socket = null;
    for (const { reject } of this.pending.values()) reject(new Error('the connection was opened afresh'));
    this.pending.clear();
    if (old) old.close();
    this.connect();
  }

  // Sends {type, ...fields}; resolves with the state message that answers it.
  request(body) {
    if (!this.socket || this.socket.readyState !== WebSocket.OPEN) {
      return Promise.reject(new Error('the bench is not connected'));
    }
    const id = this.nextId++;
    this.socket.send(JSON.stringify({ ...body, id }));
    return new Promise((resolve, reject) => this.pending.set(id, { resolve, reject }));
  }

  receive(data) {
    if (typeof data !== 'string') {
      this.handlers.bitmap(data);
      return;
    }
    const message = JSON.parse(data);
    if (message.type === 'hello') this.handlers.hello(message);
    else if (message.type === 'state') this.handlers.state(message);
    const answered = message.type === 'error' ? message.id : message.answer && message.answer.id;
    const waiting = answered === undefined ? null : this.pending.get(answered);
    if (waiting) {
      this.pending.delete(answered);
      if (message.type === 'error') waiting.reject(new Error(message.error));
      else waiting.resolve(message);
    } else if (message.type === 'error') {
      this.handlers.error(message.error);
    }
  }
}
