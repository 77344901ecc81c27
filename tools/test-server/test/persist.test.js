'use strict';
// The local service's state file: what one run stores is there in the next.
//   node --test tools/test-server/test
const test = require('node:test');
const assert = require('node:assert');
const { spawn } = require('node:child_process');
const crypto = require('node:crypto');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

const KEY = 'persist-test-key';
const server = path.join(__dirname, '..', 'server.js');

function start(args) {
  return new Promise((resolve, reject) => {
    const child = spawn(process.execPath, [server, '--port', '0', '--signing-key', KEY, ...args], {
      stdio: ['pipe', 'pipe', 'pipe'],
    });
    let out = '';
    let err = '';
    child.stdout.on('data', (d) => {
      out += d;
      const m = /listening (\d+)\n/.exec(out);
      if (m) resolve({ child, base: 'http://127.0.0.1:' + m[1] });
    });
    child.stderr.on('data', (d) => (err += d));
    child.on('exit', (code) => reject(Object.assign(new Error('exited ' + code + ': ' + err), { code, err })));
  });
}

function stop({ child }, how) {
  return new Promise((resolve) => {
    child.on('exit', resolve);
    if (how === 'stdin') child.stdin.end();
    else child.kill('SIGTERM');
  });
}

// Folders for the state files, taken away when the tests end.
const scratch = [];
function scratchDir() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'velumark-state-'));
  scratch.push(dir);
  return dir;
}
process.on('exit', () => {
  for (const dir of scratch) fs.rmSync(dir, { recursive: true, force: true });
});

const digest = (pw) => crypto.createHmac('sha1', KEY).update(pw.trim(), 'utf8').digest('base64');

async function login(base, username, password) {
  // The control API turns signatures off so the plain bodies below are accepted.
  await fetch(base + '/__test/config', { method: 'POST', body: JSON.stringify({ checkSignature: false }) });
  const res = await fetch(base + '/users/login', {
    method: 'POST',
    headers: { 'content-type': 'application/json' },
    body: JSON.stringify({ username, password: digest(password) }),
  });
  return (await res.json());
}

test('pages stored in one run are there in the next, and the demo password is the one given', async () => {
  const dir = scratchDir();
  const file = path.join(dir, 'nested', 'service-state.json');

  const first = await start(['--state-file', file, '--demo-user', 'demo', '--demo-password', 'pw-one']);
  const signedIn = await login(first.base, 'demo', 'pw-one');
  assert.strictEqual(signedIn.success, true);
  const userId = signedIn.data._id;
  const page = { _id: 'a'.repeat(24), title: '第一页', content: 'a line', author: userId };
  await fetch(first.base + '/__test/data/' + userId, { method: 'POST', body: JSON.stringify({ pages: [page] }) });
  await stop(first, 'stdin');
  assert.deepStrictEqual(fs.readdirSync(path.dirname(file)), ['service-state.json']); // no temporary left

  const second = await start(['--state-file', file, '--demo-user', 'demo', '--demo-password', 'pw-two']);
  assert.strictEqual((await login(second.base, 'demo', 'pw-one')).success, false);
  const again = await login(second.base, 'demo', 'pw-two');
  assert.strictEqual(again.success, true);
  assert.strictEqual(again.data._id, userId); // the same account, not a new one
  const data = await (await fetch(second.base + '/__test/data/' + userId)).json();
  assert.deepStrictEqual(data.pages, [page]);
  // Written on the debounce too, not only at exit.
  await fetch(second.base + '/__test/data/' + userId, {
    method: 'POST',
    body: JSON.stringify({ pages: [{ ...page, content: 'two lines' }] }),
  });
  await new Promise((r) => setTimeout(r, 600));
  const onDisk = JSON.parse(fs.readFileSync(file, 'utf8'));
  assert.strictEqual(onDisk.data[userId].pages[0][1].content, 'two lines');
  await stop(second, 'signal');
});

test('an unreadable state file stops the start and is left as it was', async () => {
  const dir = scratchDir();
  const file = path.join(dir, 'service-state.json');
  for (const text of ['{"users": [', '{"format": 99}']) {
    fs.writeFileSync(file, text);
    await assert.rejects(start(['--state-file', file, '--demo-user', 'demo', '--demo-password', 'pw']), (e) => {
      assert.strictEqual(e.code, 1);
      assert.match(e.err, /service-state\.json|format/);
      return true;
    });
    assert.strictEqual(fs.readFileSync(file, 'utf8'), text);
  }
});

test('the demo account has the e-mail address given, also one made before addresses were given', async () => {
  const dir = scratchDir();
  const file = path.join(dir, 'service-state.json');
  const first = await start(['--state-file', file, '--demo-user', 'demo', '--demo-password', 'pw']);
  assert.strictEqual((await login(first.base, 'demo', 'pw')).data.email, '');
  await stop(first, 'stdin');

  const second = await start(['--state-file', file, '--demo-user', 'demo', '--demo-password', 'pw',
    '--demo-email', 'demo@example.com']);
  const signedIn = await login(second.base, 'demo', 'pw');
  assert.strictEqual(signedIn.success, true);
  assert.strictEqual(signedIn.data.email, 'demo@example.com');
  // Signing in by the address works too.
  assert.strictEqual((await login(second.base, 'demo@example.com', 'pw')).data._id, signedIn.data._id);
  await stop(second, 'stdin');
});
