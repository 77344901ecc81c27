'use strict';
// Keeps the service's data in a file across runs, for the local service beside the app
// (scripts/local-service), never for the tests' per-test service.
//
//   node server.js --state-file PATH [--demo-user NAME --demo-password PW --demo-email ADDRESS]
//
// At start the file (when present) is loaded: users, tokens, writing data, cards,
// marathons, files and the sync side's change records, so pages synced in one run are
// there in the next. A file that cannot be read or parsed stops the start with its reason
// and is left untouched. The demo account is created when absent; its password and e-mail
// address are set to the given ones at every start, so the printed credentials always work
// (the account's deletion asks for its name, e-mail address and password).
// After each request or socket event (debounced) and at exit the state is written back
// atomically (a temporary file beside it, then a rename), and only when it changed.

const fs = require('fs');
const path = require('path');
const { newId } = require('./state');

const FORMAT = 1;
const KINDS = ['notebooks', 'stories', 'pages'];
const DEBOUNCE_MS = 200;

function snapshot(state) {
  const data = {};
  for (const [userId, d] of state.data) {
    data[userId] = {};
    for (const kind of KINDS) data[userId][kind] = [...d[kind]];
  }
  const files = [];
  for (const [p, f] of state.files) {
    files.push([p, { base64: Buffer.from(f.body).toString('base64'), contentType: f.contentType }]);
  }
  const sync = state.syncSide || { meta: new Map(), lastTime: 0 };
  return {
    format: FORMAT,
    users: [...state.users],
    tokens: [...state.tokens],
    data,
    cards: [...state.cards],
    marathons: [...state.marathons],
    files,
    sync: { meta: [...sync.meta], lastTime: sync.lastTime },
  };
}

function restore(state, saved) {
  if (!saved || typeof saved !== 'object' || saved.format !== FORMAT) {
    throw new Error('not a state file of this service (format ' + (saved && saved.format) + ')');
  }
  // Filled in place: the other sides hold these maps.
  const fill = (map, entries) => {
    map.clear();
    for (const [k, v] of entries || []) map.set(k, v);
  };
  fill(state.users, saved.users);
  fill(state.tokens, saved.tokens);
  state.data.clear();
  for (const [userId, d] of Object.entries(saved.data || {})) {
    const entry = {};
    for (const kind of KINDS) entry[kind] = new Map(d[kind] || []);
    state.data.set(userId, entry);
  }
  fill(state.cards, saved.cards);
  fill(state.marathons, saved.marathons);
  fill(
    state.files,
    (saved.files || []).map(([p, f]) => [p, { body: Buffer.from(f.base64 || '', 'base64'), contentType: f.contentType }]),
  );
  if (state.syncSide && saved.sync) {
    state.syncSide.meta.clear();
    for (const [k, v] of saved.sync.meta || []) state.syncSide.meta.set(k, v);
    state.syncSide.lastTime = Number(saved.sync.lastTime) || 0;
  }
}

function ensureDemoUser(state, username, password, email) {
  let user = [...state.users.values()].find((u) => u.username === username);
  if (!user) {
    const now = new Date().toISOString();
    user = {
      _id: newId(),
      username,
      email: '',
      inviteCode: '',
      created: now,
      updated: now,
      regisetrPlatform: 'desktop',
      passwordDigest: '',
      token: '',
      desktopSetting: null,
      quota: { quotaUsed: 0, quotaTotal: 100 * 1024 * 1024 },
    };
    state.users.set(user._id, user);
    state.userData(user._id);
  }
  user.passwordDigest = state.passwordDigest(password);
  if (email) user.email = email;
  return user;
}

function writeAtomically(file, text) {
  const temp = path.join(path.dirname(file), '.' + path.basename(file) + '.' + process.pid + '.tmp');
  const fd = fs.openSync(temp, 'w', 0o600);
  try {
    fs.writeSync(fd, text);
    fs.fsyncSync(fd);
  } finally {
    fs.closeSync(fd);
  }
  fs.renameSync(temp, file);
}

// Loads the file into `state` and keeps it written back. Throws when the file exists
// but cannot be used.
function attach({ server, io, state, file, demoUser, demoPassword, demoEmail }) {
  file = path.resolve(file);
  fs.mkdirSync(path.dirname(file), { recursive: true });
  if (fs.existsSync(file)) {
    const text = fs.readFileSync(file, 'utf8');
    let saved;
    try {
      saved = JSON.parse(text);
    } catch (e) {
      throw new Error('cannot read ' + file + ': ' + e.message);
    }
    try {
      restore(state, saved);
    } catch (e) {
      throw new Error('cannot read ' + file + ': ' + e.message);
    }
  }
  if (demoUser) ensureDemoUser(state, demoUser, demoPassword || '', demoEmail || '');

  let written = fs.existsSync(file) ? fs.readFileSync(file, 'utf8') : null;
  let timer = null;
  const flush = () => {
    timer = null;
    const text = JSON.stringify(snapshot(state));
    if (text === written) return;
    try {
      writeAtomically(file, text);
      written = text;
    } catch (e) {
      process.stderr.write('cannot write ' + file + ': ' + e.message + '\n');
    }
  };
  const schedule = () => {
    if (!timer) timer = setTimeout(flush, DEBOUNCE_MS);
  };
  server.on('request', (req, res) => res.on('finish', schedule));
  io.of('/sync').on('connection', (socket) => {
    socket.onAny(schedule);
    socket.on('disconnect', schedule);
  });
  flush(); // the demo account is on disk before anyone signs in

  process.on('exit', () => {
    if (timer) clearTimeout(timer);
    flush();
  });
  for (const signal of ['SIGINT', 'SIGTERM', 'SIGHUP']) process.on(signal, () => process.exit(0));
  return { flush };
}

module.exports = { attach, snapshot, restore };
