'use strict';
// The socket.io side of the local test service: the namespace "/sync".
//
// Connecting
//   The websocket URL's query carries "userId" and "token" (socket.handshake.query).
//   The namespace refuses the connection (the client gets a connect error) when the token
//   is not a known access token (state.tokens) or belongs to another user than "userId".
//   Engine.IO 3 and 4 clients are both accepted (server.js: allowEIO3).
//
// Events from the client (one JSON object each, no acknowledgement)
//   "pull" { userId, lastPulledAt, schemaVersion }
//        -> "pulled" { timestamp, schemaVersion, changes }
//           changes: { notebooks, stories, pages }, each { created: [], updated: [],
//           deleted: [ids] }: what changed after lastPulledAt (everything live, as
//           "created", when lastPulledAt is 0).
//   "push" { userId, lastPulledAt, changes: JSON text of { notebooks, stories, pages } }
//        -> "pushed" { changesApplied, timestamp, schemaVersion, changes, deltaChanges }
//           The items are stored (created and updated by "_id", deleted ids removed);
//           changes: the acknowledged created, updated and deleted lists as received;
//           deltaChanges: what changed after lastPulledAt through anything but this push.
//   A message of another user than the socket's, or of the wrong shape, is answered
//   with "error" { message } and changes nothing.
//   Server times are milliseconds, strictly increasing. Items seeded or changed through
//   the REST side count as changed when this side first sees them so.
//
// Control API (JSON bodies; under /__test/sync, never logged)
//   POST   /__test/sync/tokens   { userId, token? } -> { token }: a valid access token
//   POST   /__test/sync/emit     { event, data?, userId?, socketId? }: send an event to the
//                                matching connected sockets (all when neither is given)
//                                -> { sent: n }
//   POST   /__test/sync/drop     { userId?, socketId?, mode?: "transport" | "server" }
//                                "transport" (default) closes the connection underneath
//                                (the client sees "transport close"); "server" disconnects
//                                the socket ("io server disconnect") -> { dropped: n }
//   POST   /__test/sync/answers  one rule or an array, queued in order:
//                                { event: "pull" | "push", times?: n (default 1),
//                                  delay?: ms, withhold?: true, changesApplied?: false,
//                                  repeat?: n (the same answer sent n times),
//                                  drop?: true (close the connection underneath instead
//                                  of answering), apply?: true (with drop: the message
//                                  takes effect first, only its answer is lost) }
//                                withhold and drop without apply change nothing here.
//   DELETE /__test/sync/answers  drop every queued rule
//   POST   /__test/sync/config   { schemaVersion? } (the answers' schema version, "1.0.0")
//   GET    /__test/sync/connections -> [{ id, userId, protocol, query, keys, connected,
//                                connectedAt, disconnectedAt, reason }] (query: the
//                                handshake query; keys: its key order)
//   GET    /__test/sync/events?event= -> [{ event, socketId, userId, protocol, data, keys, at }]
//                                (keys: the data's key order as received)
//   DELETE /__test/sync/events
//   GET    /__test/sync/deleted/:userId -> { notebooks: [ids], stories: [ids], pages: [ids] }
//   GET    /__test/sync/info     -> { pid }
//   POST   /__test/reset (rest.js) also forgets everything here.

const express = require('express');

const KINDS = ['notebooks', 'stories', 'pages'];

function attach({ controls, io, state }) {
  const sync = {
    schemaVersion: '1.0.0',
    rules: [],
    events: [],
    connections: [],
    // `${userId}\n${kind}\n${id}` -> { createdAt, changedAt, by, snapshot, deleted }
    meta: new Map(),
    lastTime: 0,
  };
  // What persist.js keeps across runs: the change records behind the delta pulls.
  state.syncSide = sync;
  const clear = () => {
    sync.schemaVersion = '1.0.0';
    sync.rules.length = 0;
    sync.events.length = 0;
    sync.meta.clear();
  };
  const originalReset = state.reset;
  if (typeof originalReset === 'function') {
    state.reset = function reset(...args) {
      const result = originalReset.apply(this, args);
      clear();
      return result;
    };
  }

  const now = () => {
    sync.lastTime = Math.max(Date.now(), sync.lastTime + 1);
    return sync.lastTime;
  };
  const metaKey = (userId, kind, id) => userId + '\n' + kind + '\n' + id;

  // Stamps items that appeared or changed without this side knowing (seeded or changed
  // through REST), so that the next pull reports them.
  function refresh(userId, at) {
    const data = state.userData(userId);
    for (const kind of KINDS) {
      for (const [id, item] of data[kind]) {
        const key = metaKey(userId, kind, id);
        const snapshot = JSON.stringify(item);
        const m = sync.meta.get(key);
        if (!m || m.deleted) {
          sync.meta.set(key, { createdAt: at, changedAt: at, by: 'elsewhere', snapshot, deleted: false });
        } else if (m.snapshot !== snapshot) {
          Object.assign(m, { changedAt: at, by: 'elsewhere', snapshot });
        }
      }
    }
  }

  function emptyChanges() {
    const changes = {};
    for (const kind of KINDS) changes[kind] = { created: [], updated: [], deleted: [] };
    return changes;
  }

  // What changed after `since`, leaving out what `exceptBy` changed.
  function changesSince(userId, since, exceptBy) {
    const data = state.userData(userId);
    const changes = emptyChanges();
    const prefix = userId + '\n';
    for (const [key, m] of sync.meta) {
      if (!key.startsWith(prefix) || m.changedAt <= since || (exceptBy && m.by === exceptBy)) continue;
      const [, kind, id] = key.split('\n');
      if (m.deleted) {
        if (since > 0) changes[kind].deleted.push(id);
        continue;
      }
      const item = data[kind].get(id);
      if (!item) continue;
      if (since === 0 || m.createdAt > since) changes[kind].created.push(item);
      else changes[kind].updated.push(item);
    }
    return changes;
  }

  function store(userId, kind, item, at, by) {
    const data = state.userData(userId);
    const key = metaKey(userId, kind, item._id);
    const m = sync.meta.get(key);
    // An item stored again after its deletion (restored from the recycle bin) is an
    // update for the clients that knew it, not a new item.
    const createdAt = m ? m.createdAt : at;
    data[kind].set(item._id, item);
    sync.meta.set(key, { createdAt, changedAt: at, by, snapshot: JSON.stringify(item), deleted: false });
  }

  function remove(userId, kind, id, at, by) {
    const data = state.userData(userId);
    const key = metaKey(userId, kind, id);
    const m = sync.meta.get(key);
    data[kind].delete(id);
    // Deleting again (clients repeat acknowledged deletions) announces nothing new.
    if (m && m.deleted) return;
    sync.meta.set(key, { createdAt: m ? m.createdAt : at, changedAt: at, by, snapshot: null, deleted: true });
  }

  function takeRule(event) {
    const i = sync.rules.findIndex((r) => r.event === event);
    if (i < 0) return null;
    const rule = sync.rules[i];
    rule.times -= 1;
    if (rule.times <= 0) sync.rules.splice(i, 1);
    return rule;
  }

  function answer(socket, event, rule, build) {
    if (rule && rule.withhold) return;
    const send = () => {
      if (rule && rule.drop) {
        // The connection goes down where the answer would have gone out; with "apply"
        // the message took effect first, so only its answer is lost.
        if (rule.apply) build();
        socket.conn.close();
        return;
      }
      if (!socket.connected) return;
      const message = build();
      const times = rule && Number.isInteger(rule.repeat) && rule.repeat > 1 ? rule.repeat : 1;
      for (let i = 0; i < times; i += 1) socket.emit(event, message);
    };
    if (rule && rule.delay) setTimeout(send, rule.delay);
    else send();
  }

  function problemOf(socket, message, fields) {
    if (!message || typeof message !== 'object' || Array.isArray(message)) return 'the message is not an object';
    if (message.userId !== socket.data.userId) return 'the message is not for the connected user';
    for (const [name, type] of fields) {
      if (type === 'integer' ? !Number.isInteger(message[name]) : typeof message[name] !== type) {
        return '"' + name + '" must be ' + (type === 'integer' ? 'an integer' : 'a ' + type);
      }
    }
    return null;
  }

  function parseChanges(text) {
    let changes;
    try {
      changes = JSON.parse(text);
    } catch (e) {
      return { problem: '"changes" is not JSON text' };
    }
    if (!changes || typeof changes !== 'object' || Array.isArray(changes)) return { problem: '"changes" is not an object' };
    for (const kind of KINDS) {
      const change = changes[kind];
      if (!change || typeof change !== 'object') return { problem: '"' + kind + '" is missing' };
      for (const list of ['created', 'updated', 'deleted']) {
        if (!Array.isArray(change[list])) return { problem: '"' + kind + '.' + list + '" is not a list' };
      }
      for (const item of [...change.created, ...change.updated]) {
        if (!item || typeof item !== 'object' || typeof item._id !== 'string' || item._id === '') {
          return { problem: 'an item of "' + kind + '" has no "_id"' };
        }
      }
      if (!change.deleted.every((id) => typeof id === 'string')) return { problem: '"' + kind + '.deleted" holds a non-text id' };
    }
    return { changes };
  }

  const nsp = io.of('/sync');
  nsp.use((socket, next) => {
    const query = socket.handshake.query || {};
    const token = typeof query.token === 'string' ? query.token : '';
    const owner = token ? state.tokens.get(token) : undefined;
    if (!owner) return next(new Error('unauthorized'));
    if (query.userId !== owner) return next(new Error('the token belongs to another user'));
    socket.data.userId = owner;
    next();
  });

  nsp.on('connection', (socket) => {
    const userId = socket.data.userId;
    const record = {
      id: socket.id,
      userId,
      protocol: socket.conn.protocol,
      query: Object.assign({}, socket.handshake.query),
      keys: Object.keys(socket.handshake.query),
      connected: true,
      connectedAt: Date.now(),
      disconnectedAt: null,
      reason: null,
    };
    sync.connections.push(record);
    socket.on('disconnect', (reason) => {
      record.connected = false;
      record.disconnectedAt = Date.now();
      record.reason = reason;
    });

    const log = (event, data) => {
      sync.events.push({
        event,
        socketId: socket.id,
        userId,
        protocol: socket.conn.protocol,
        data: data === undefined ? null : data,
        keys: data && typeof data === 'object' && !Array.isArray(data) ? Object.keys(data) : [],
        at: Date.now(),
      });
    };

    socket.onAny((event, data) => {
      if (event !== 'pull' && event !== 'push') log(event, data);
    });

    socket.on('pull', (message) => {
      log('pull', message);
      const problem = problemOf(socket, message, [['lastPulledAt', 'integer'], ['schemaVersion', 'string']]);
      if (problem) return socket.emit('error', { message: 'pull refused: ' + problem });
      const rule = takeRule('pull');
      answer(socket, 'pulled', rule, () => {
        const at = now();
        refresh(userId, at);
        return { timestamp: at, schemaVersion: sync.schemaVersion, changes: changesSince(userId, message.lastPulledAt) };
      });
    });

    socket.on('push', (message) => {
      log('push', message);
      const problem = problemOf(socket, message, [['lastPulledAt', 'integer'], ['changes', 'string']]);
      if (problem) return socket.emit('error', { message: 'push refused: ' + problem });
      const parsed = parseChanges(message.changes);
      if (parsed.problem) return socket.emit('error', { message: 'push refused: ' + parsed.problem });
      const rule = takeRule('push');
      answer(socket, 'pushed', rule, () => {
        const at = now();
        refresh(userId, at);
        if (rule && rule.changesApplied === false) {
          return { changesApplied: false, timestamp: at, schemaVersion: sync.schemaVersion };
        }
        const by = 'push ' + at;
        const acknowledged = emptyChanges();
        for (const kind of KINDS) {
          const change = parsed.changes[kind];
          for (const list of ['created', 'updated']) {
            for (const item of change[list]) {
              store(userId, kind, item, at, by);
              acknowledged[kind][list].push(item);
            }
          }
          for (const id of change.deleted) {
            remove(userId, kind, id, at, by);
            acknowledged[kind].deleted.push(id);
          }
        }
        return {
          changesApplied: true,
          timestamp: at,
          schemaVersion: sync.schemaVersion,
          changes: acknowledged,
          deltaChanges: changesSince(userId, message.lastPulledAt, by),
        };
      });
    });
  });

  // ---- control API ----------------------------------------------------------------------
  const control = express.Router();
  control.use(express.json({ limit: '10mb', type: () => true, strict: false }));
  const matching = (body) =>
    [...nsp.sockets.values()].filter(
      (s) => (!body.userId || s.data.userId === body.userId) && (!body.socketId || s.id === body.socketId),
    );

  control.post('/tokens', (req, res) => {
    const body = req.body || {};
    if (typeof body.userId !== 'string' || body.userId === '') return res.status(400).json({ error: 'userId required' });
    const token = typeof body.token === 'string' && body.token !== '' ? body.token : require('crypto').randomBytes(24).toString('hex');
    state.tokens.set(token, body.userId);
    res.json({ token });
  });
  control.post('/emit', (req, res) => {
    const body = req.body || {};
    if (typeof body.event !== 'string' || body.event === '') return res.status(400).json({ error: 'event required' });
    const sockets = matching(body);
    for (const s of sockets) {
      if (body.data === undefined) s.emit(body.event);
      else s.emit(body.event, body.data);
    }
    res.json({ sent: sockets.length });
  });
  control.post('/drop', (req, res) => {
    const body = req.body || {};
    const sockets = matching(body);
    for (const s of sockets) {
      if (body.mode === 'server') s.disconnect(true);
      else s.conn.close();
    }
    res.json({ dropped: sockets.length });
  });
  control.post('/answers', (req, res) => {
    const items = Array.isArray(req.body) ? req.body : [req.body || {}];
    for (const item of items) {
      if (item.event !== 'pull' && item.event !== 'push') return res.status(400).json({ error: 'event must be pull or push' });
    }
    for (const item of items) sync.rules.push(Object.assign({ times: 1 }, item));
    res.json({ queued: sync.rules.length });
  });
  control.delete('/answers', (req, res) => {
    sync.rules.length = 0;
    res.json({ ok: true });
  });
  control.post('/config', (req, res) => {
    const body = req.body || {};
    if (typeof body.schemaVersion === 'string') sync.schemaVersion = body.schemaVersion;
    res.json({ schemaVersion: sync.schemaVersion });
  });
  control.get('/connections', (req, res) => res.json(sync.connections));
  control.get('/events', (req, res) => {
    res.json(sync.events.filter((e) => !req.query.event || e.event === req.query.event));
  });
  control.delete('/events', (req, res) => {
    sync.events.length = 0;
    res.json({ ok: true });
  });
  control.get('/deleted/:userId', (req, res) => {
    const out = { notebooks: [], stories: [], pages: [] };
    const prefix = req.params.userId + '\n';
    for (const [key, m] of sync.meta) {
      if (!key.startsWith(prefix) || !m.deleted) continue;
      const [, kind, id] = key.split('\n');
      out[kind].push(id);
    }
    res.json(out);
  });
  control.get('/info', (req, res) => res.json({ pid: process.pid }));

  controls.use('/__test/sync', control);
}

module.exports = { attach };
