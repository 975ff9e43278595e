// Chromium headless driven through its DevTools protocol, with node's own modules only: a
// WebSocket client small enough for the protocol's text messages, and the calls the page's
// checks need.
import { spawn } from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import http from 'node:http';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';

class Socket {
  constructor(url) {
    this.url = new URL(url);
    this.buffer = Buffer.alloc(0);
    this.parts = [];
    this.onmessage = () => {};
  }

  open() {
    return new Promise((resolve, reject) => {
      const s = net.connect(Number(this.url.port), this.url.hostname);
      this.s = s;
      const key = crypto.randomBytes(16).toString('base64');
      let upgraded = false;
      s.on('error', reject);
      s.on('connect', () => {
        s.write(`GET ${this.url.pathname} HTTP/1.1\r\nHost: ${this.url.host}\r\n` +
                'Upgrade: websocket\r\nConnection: Upgrade\r\n' +
                `Sec-WebSocket-Key: ${key}\r\nSec-WebSocket-Version: 13\r\n\r\n`);
      });
      s.on('data', (chunk) => {
        this.buffer = Buffer.concat([this.buffer, chunk]);
        if (!upgraded) {
          const end = this.buffer.indexOf('\r\n\r\n');
          if (end < 0) return;
          if (!/^HTTP\/1\.1 101/.test(this.buffer.subarray(0, end).toString())) {
            reject(new Error('no WebSocket upgrade'));
            return;
          }
          this.buffer = this.buffer.subarray(end + 4);
          upgraded = true;
          resolve();
        }
        this.frames();
      });
    });
  }

  // Frames from the server: not masked; a message may come in parts.
  frames() {
    for (;;) {
      const b = this.buffer;
      if (b.length < 2) return;
      let len = b[1] & 0x7f;
      let at = 2;
      if (len === 126) {
        if (b.length < 4) return;
        len = b.readUInt16BE(2);
        at = 4;
      } else if (len === 127) {
        if (b.length < 10) return;
        len = Number(b.readBigUInt64BE(2));
        at = 10;
      }
      if (b.length < at + len) return;
      const opcode = b[0] & 0x0f;
      const fin = (b[0] & 0x80) !== 0;
      this.parts.push(b.subarray(at, at + len));
      this.buffer = b.subarray(at + len);
      if (fin) {
        const data = Buffer.concat(this.parts).toString();
        this.parts = [];
        if (opcode === 1 || opcode === 0) this.onmessage(data);
      }
    }
  }

  send(text) {
    const payload = Buffer.from(text);
    const mask = crypto.randomBytes(4);
    let head;
    if (payload.length < 126) {
      head = Buffer.from([0x81, 0x80 | payload.length]);
    } else if (payload.length < 65536) {
      head = Buffer.alloc(4);
      head[0] = 0x81;
      head[1] = 0x80 | 126;
      head.writeUInt16BE(payload.length, 2);
    } else {
      head = Buffer.alloc(10);
      head[0] = 0x81;
      head[1] = 0x80 | 127;
      head.writeBigUInt64BE(BigInt(payload.length), 2);
    }
    for (let i = 0; i < payload.length; ++i) payload[i] ^= mask[i % 4];
    this.s.write(Buffer.concat([head, mask, payload]));
  }

  close() { this.s.destroy(); }
}

export class Browser {
  static async start() {
    const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'velmo-chromium-'));
    const binary = process.env.VELMO_CHROMIUM || 'chromium';
    const proc = spawn(binary, ['--headless', '--no-sandbox', '--disable-gpu', '--disable-dev-shm-usage',
      '--remote-debugging-port=0', `--user-data-dir=${profile}`, 'about:blank'],
    { stdio: ['ignore', 'ignore', 'pipe'] });
    const url = await new Promise((resolve, reject) => {
      let err = '';
      proc.stderr.on('data', (d) => {
        err += d;
        const m = /DevTools listening on (ws:\/\/\S+)/.exec(err);
        if (m) resolve(m[1]);
      });
      proc.on('exit', (code) => reject(new Error(`${binary} ended (${code}): ${err}`)));
    });
    const b = new Browser(proc, profile, new Socket(url));
    await b.socket.open();
    b.socket.onmessage = (text) => b.message(JSON.parse(text));
    return b;
  }

  constructor(proc, profile, socket) {
    this.proc = proc;
    this.profile = profile;
    this.socket = socket;
    this.next = 1;
    this.waiting = new Map();
    this.listeners = [];
  }

  message(m) {
    if (m.id && this.waiting.has(m.id)) {
      const { resolve, reject } = this.waiting.get(m.id);
      this.waiting.delete(m.id);
      if (m.error) reject(new Error(JSON.stringify(m.error))); else resolve(m.result);
    } else if (m.method) {
      for (const l of this.listeners) l(m);
    }
  }

  call(method, params = {}, sessionId = undefined) {
    const id = this.next++;
    this.socket.send(JSON.stringify({ id, method, params, sessionId }));
    return new Promise((resolve, reject) => this.waiting.set(id, { resolve, reject }));
  }

  // The first page, attached, with its console shown on ours.
  async page() {
    const { targetInfos } = await this.call('Target.getTargets');
    const target = targetInfos.find((t) => t.type === 'page');
    const { sessionId } = await this.call('Target.attachToTarget',
      { targetId: target.targetId, flatten: true });
    const page = new Page(this, sessionId);
    this.listeners.push((m) => {
      if (m.sessionId === sessionId && m.method === 'Runtime.consoleAPICalled') {
        console.log('  page:', m.params.args.map((a) => a.value ?? a.description).join(' '));
      }
    });
    await page.call('Runtime.enable');
    await page.call('Page.enable');
    await page.call('Performance.enable');
    return page;
  }

  async stop() {
    // Asked to close, the browser ends its helper processes and finishes its profile before it
    // exits; killed, a helper could still be writing there while the profile is removed.
    const exited = new Promise((resolve) => this.proc.on('exit', resolve));
    if (this.proc.exitCode === null && this.proc.signalCode === null) {
      this.call('Browser.close').catch(() => {});
      const closed = await Promise.race([exited.then(() => true),
        new Promise((resolve) => setTimeout(() => resolve(false), 10000))]);
      if (!closed) this.proc.kill();
      await exited;
    }
    this.socket.close();
    for (let tries = 1; ; tries++) {
      try {
        fs.rmSync(this.profile, { recursive: true, force: true });
        return;
      } catch (e) {
        if (tries === 50) throw e;
        await new Promise((resolve) => setTimeout(resolve, 100));
      }
    }
  }
}

const keys = {
  ArrowDown: 40, ArrowUp: 38, ArrowLeft: 37, ArrowRight: 39, Enter: 13, Escape: 27, Space: 32,
  KeyL: 76, KeyS: 83, KeyA: 65, F1: 112, PageUp: 33, PageDown: 34,
};

export class Page {
  constructor(browser, sessionId) {
    this.browser = browser;
    this.sessionId = sessionId;
  }

  call(method, params = {}) { return this.browser.call(method, params, this.sessionId); }

  async eval(expression) {
    const r = await this.call('Runtime.evaluate',
      { expression, awaitPromise: true, returnByValue: true });
    if (r.exceptionDetails) throw new Error(`${expression}: ${JSON.stringify(r.exceptionDetails)}`);
    return r.result.value;
  }

  async until(expression, timeoutMs) {
    const end = Date.now() + timeoutMs;
    while (Date.now() < end) {
      if (await this.eval(expression)) return;
      await sleep(100);
    }
    throw new Error(`not so after ${timeoutMs} ms: ${expression}`);
  }

  // Until the page plays: its module has drawn and the status line says so (the blank document
  // before the page's own has no status line).
  untilPlaying(timeoutMs) {
    return this.until("typeof Module !== 'undefined' && Module.velmoContext !== undefined && " +
                      "document.getElementById('status')?.textContent.startsWith('Playing')",
                      timeoutMs);
  }

  async key(code) {
    const base = { code, key: code, windowsVirtualKeyCode: keys[code] ?? 0 };
    await this.call('Input.dispatchKeyEvent', { type: 'rawKeyDown', ...base });
    await sleep(60);
    await this.call('Input.dispatchKeyEvent', { type: 'keyUp', ...base });
  }

  async metric(name) {
    const { metrics } = await this.call('Performance.getMetrics');
    return metrics.find((m) => m.name === name).value;
  }
}

// The ink in the strip right of the title's first item, which the title leaves blank and the
// opening's text runs through: a count of the pixels unlike the strip's first.
export const titleStripInk = `(() => {
  const d = Module.velmoContext.getImageData(160, 345, 480, 18).data;
  let ink = 0;
  for (let i = 4; i < d.length; i += 4) ink += d[i] !== d[0] || d[i + 1] !== d[1] ? 1 : 0;
  return ink;
})()`;

export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// The checks of a browser test: each said as it is made; `finish` ends the process with status
// 1 when any failed, saying how many.
export function checks() {
  const failures = [];
  const check = (ok, what) => {
    console.log(`${ok ? 'ok' : 'FAILED'}: ${what}`);
    if (!ok) failures.push(what);
  };
  const finish = () => {
    if (failures.length === 0) return;
    console.error(`${failures.length} failed`);
    process.exit(1);
  };
  return { check, finish };
}

// Serves the page's folder from 127.0.0.1 on a free port, and `extra` (URL path to a file)
// beside it; resolves to the server, whose address gives the port.
export async function serve(pageDir, extra = {}) {
  const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm' };
  const server = http.createServer((req, res) => {
    const name = new URL(req.url, 'http://x').pathname;
    const file = extra[name] ?? path.join(pageDir, name === '/' ? 'index.html' : path.normalize(name));
    fs.readFile(file, (err, data) => {
      if (err) { res.writeHead(404); res.end(); return; }
      res.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream' });
      res.end(data);
    });
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return server;
}
