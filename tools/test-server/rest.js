'use strict';
// The REST side of the local test service, with the object-storage upload host and the
// download host on the same port.
//
// Service answers
//   Every answer but the page upload is the envelope
//     { "success": bool, "action": text, "message": text, "errorCode": int, "data"?: any }
//   (status 200 also for refusals such as a wrong password or a bad signature).
//   Missing or unknown bearer token ("authorization: Bearer <token>") on a protected
//   endpoint: status 401 with a failure envelope. A path id of another user: status 403.
//   Every non-GET body of the service (not the upload host) must carry "sign" and
//   "timestamp" computed as the client signs; a bad or missing signature is answered
//   with { success: false, errorCode: 40003, message: "invalid signature" }.
//   Bodies are read as JSON ("application/json", or no content type and a body starting
//   with "{"), else form-encoded (the automatic login sends sign=..&timestamp=.. with no
//   content type).
//   Login answers the user with its token and sets the cookie "accessToken" (Path=/).
//
// Hosts on this port
//   POST /upload                 object-storage form upload: multipart with "token", "file"
//                                and custom variables "x:<name>"; "x:user" must equal the
//                                token's hashId. Answers { success, data: { url, key } }, or a
//                                storage error status with { "error": ... } (614 and the key
//                                when the same content was stored before).
//   GET /images/<key>            an uploaded image
//   GET /fonts/<Key>-Regular.ttf, GET /sound/<name>.mp3   files seeded with /__test/files
//
// Control API (JSON bodies, never logged, never scripted, never signed)
//   POST   /__test/reset                     forget everything
//   POST   /__test/config   { checkSignature?, maxTimestampSkewMs?, imageHost? }
//   POST   /__test/users    { username, email?, password?, _id?, inviteCode?, regisetrPlatform?,
//                             created?, updated?, desktopSetting?, quota?: {quotaUsed, quotaTotal},
//                             token? }
//          -> { user (public JSON), token }: the user is stored with the digest of its
//             trimmed password and a valid access token
//   GET    /__test/users/:id                 -> the stored user (digest, settings, quota too)
//   POST   /__test/tokens   { userId, token? } -> { token }: another valid token for the user
//   POST   /__test/data/:userId { notebooks?: [], stories?: [], pages?: [] }  put items by "_id"
//   GET    /__test/data/:userId              -> { notebooks: [], stories: [], pages: [] }
//   POST   /__test/cards    [card JSON...] or one card; "_id" made when missing
//   GET    /__test/cards                     -> [cards]
//   POST   /__test/marathons [marathon JSON...] or one; GET /__test/marathons -> [marathons]
//   POST   /__test/files    { path, text? | base64?, contentType? }   a download-host file
//   GET    /__test/uploads                   -> [{ key, size, contentType, hashId, variables }]
//   POST   /__test/update   { version, updateContentCN, updateContentEN, windowsDownloadUrl }
//                           or null: the update check answers success false
//   POST   /__test/ocr      { text }         what the OCR endpoint recognises
//   POST   /__test/script   one answer or an array of answers, queued in order:
//            { match?: { method?, path?, pathPrefix? },   which request takes it (default any)
//              times?: n (default 1),
//              delay?: ms,                   wait before answering (alone: then answer normally)
//              drop?: true,                  close the connection without any answer
//              status?, headers?: {name: text | [texts]},
//              body?: text (sent as is) | any other JSON value (sent as JSON),
//              bodyBase64?: text,
//              dropAfterBytes?: n,           announce the whole body, send n bytes, then close
//              chunked?: true }              send the body in chunks without a Content-Length
//          A scripted answer replaces the real handler; the request is still logged.
//   DELETE /__test/script                    drop every queued answer
//   GET    /__test/requests?method=&path=    -> the request log, oldest first:
//            [{ method, path, query, headers, rawHeaders, body, rawBody, parts, at }]
//            body: the parsed JSON value, form object or multipart text fields (else null);
//            rawBody: the body as UTF-8 text; parts: multipart parts with name, filename,
//            contentType, size and base64 data; at: arrival time in ms since 1970
//          Qt may send a request again once when its connection closes without an
//          answer: script a dropped connection with times > 1 to make it stick.
//   DELETE /__test/requests                  empty the log

const crypto = require('crypto');
const express = require('express');
const { newId } = require('./state');

function attach({ app, state }) {
  const rawParser = express.raw({ type: () => true, limit: '100mb' });

  // ---- control API -------------------------------------------------------------------
  const control = express.Router();
  control.use(rawParser, (req, res, next) => {
    req.json = undefined;
    if (Buffer.isBuffer(req.body) && req.body.length > 0) {
      try {
        req.json = JSON.parse(req.body.toString('utf8'));
      } catch (e) {
        res.status(400).json({ error: 'control bodies are JSON: ' + e.message });
        return;
      }
    }
    next();
  });
  control.post('/reset', (req, res) => {
    state.reset();
    res.json({ ok: true });
  });
  control.post('/config', (req, res) => {
    Object.assign(state.config, req.json || {});
    res.json(state.config);
  });
  control.post('/users', (req, res) => {
    const body = req.json || {};
    if (!body.username) return res.status(400).json({ error: 'username required' });
    const now = new Date().toISOString();
    const id = body._id || newId();
    const user = {
      _id: id,
      username: body.username,
      email: body.email || '',
      inviteCode: body.inviteCode || '',
      created: body.created === undefined ? now : body.created,
      updated: body.updated === undefined ? now : body.updated,
      regisetrPlatform: body.regisetrPlatform || 'desktop',
      passwordDigest: state.passwordDigest(body.password || ''),
      token: '',
      desktopSetting: body.desktopSetting || null,
      quota: body.quota || { quotaUsed: 0, quotaTotal: 100 * 1024 * 1024 },
    };
    state.users.set(id, user);
    state.userData(id);
    let token = body.token;
    if (token) {
      state.tokens.set(token, id);
      user.token = token;
    } else {
      token = state.issueToken(id);
    }
    res.json({ user: state.publicUser(user, true), token });
  });
  control.get('/users/:id', (req, res) => {
    const user = state.users.get(req.params.id);
    if (!user) return res.status(404).json(null);
    res.json(user);
  });
  control.post('/tokens', (req, res) => {
    const body = req.json || {};
    if (!state.users.has(body.userId)) return res.status(404).json({ error: 'no such user' });
    let token = body.token;
    if (token) state.tokens.set(token, body.userId);
    else token = state.issueToken(body.userId);
    res.json({ token });
  });
  control.post('/data/:userId', (req, res) => {
    const body = req.json || {};
    const data = state.userData(req.params.userId);
    for (const kind of ['notebooks', 'stories', 'pages']) {
      for (const item of body[kind] || []) {
        if (!item._id) item._id = newId();
        data[kind].set(item._id, item);
      }
    }
    res.json({ ok: true });
  });
  control.get('/data/:userId', (req, res) => {
    const data = state.userData(req.params.userId);
    res.json({
      notebooks: [...data.notebooks.values()],
      stories: [...data.stories.values()],
      pages: [...data.pages.values()],
    });
  });
  for (const [route, map] of [['/cards', 'cards'], ['/marathons', 'marathons']]) {
    control.post(route, (req, res) => {
      const items = Array.isArray(req.json) ? req.json : [req.json || {}];
      for (const item of items) {
        if (!item._id) item._id = newId();
        state[map].set(item._id, item);
      }
      res.json(items);
    });
    control.get(route, (req, res) => res.json([...state[map].values()]));
  }
  control.post('/files', (req, res) => {
    const body = req.json || {};
    if (!body.path || !body.path.startsWith('/')) return res.status(400).json({ error: 'path required' });
    const content = body.base64 !== undefined ? Buffer.from(body.base64, 'base64') : Buffer.from(body.text || '', 'utf8');
    state.files.set(body.path, { body: content, contentType: body.contentType || 'application/octet-stream' });
    res.json({ ok: true, size: content.length });
  });
  control.get('/uploads', (req, res) => {
    const list = [];
    for (const [filePath, file] of state.files) {
      if (!filePath.startsWith('/images/')) continue;
      list.push({
        key: filePath.slice('/images/'.length),
        size: file.body.length,
        contentType: file.contentType,
        hashId: file.hashId,
        variables: file.variables,
      });
    }
    res.json(list);
  });
  control.post('/update', (req, res) => {
    state.desktopUpdate = req.json === undefined ? null : req.json;
    res.json({ ok: true });
  });
  control.post('/ocr', (req, res) => {
    state.ocrText = (req.json && req.json.text) || '';
    res.json({ ok: true });
  });
  control.post('/script', (req, res) => {
    const items = Array.isArray(req.json) ? req.json : [req.json || {}];
    for (const item of items) {
      state.scripted.push(Object.assign({ times: 1 }, item));
    }
    res.json({ queued: state.scripted.length });
  });
  control.delete('/script', (req, res) => {
    state.scripted.length = 0;
    res.json({ ok: true });
  });
  control.get('/requests', (req, res) => {
    let log = state.requestLog;
    if (req.query.method) log = log.filter((r) => r.method === String(req.query.method).toUpperCase());
    if (req.query.path) log = log.filter((r) => r.path === req.query.path);
    res.json(log);
  });
  control.delete('/requests', (req, res) => {
    state.requestLog.length = 0;
    res.json({ ok: true });
  });
  app.use('/__test', control);

  // ---- every other request: read, log, maybe script -----------------------------------
  app.use(rawParser, (req, res, next) => {
    const raw = Buffer.isBuffer(req.body) ? req.body : Buffer.alloc(0);
    req.rawBody = raw;
    req.parsed = parseBody(req, raw);
    state.requestLog.push({
      method: req.method,
      path: req.path,
      query: Object.assign({}, req.query),
      headers: Object.assign({}, req.headers),
      rawHeaders: req.rawHeaders.slice(),
      body: req.parsed.value,
      rawBody: raw.toString('utf8'),
      parts: (req.parsed.parts || []).map((p) => ({
        name: p.name,
        filename: p.filename,
        contentType: p.contentType,
        size: p.data.length,
        base64: p.data.toString('base64'),
      })),
      at: Date.now(),
    });
    const scripted = takeScripted(state, req);
    if (!scripted) return next();
    const run = () => {
      if (scripted.drop) {
        req.socket.destroy();
        return;
      }
      if (scripted.status === undefined && scripted.body === undefined && scripted.bodyBase64 === undefined &&
          scripted.headers === undefined && scripted.dropAfterBytes === undefined) {
        return next();
      }
      sendScripted(req, res, scripted);
    };
    if (scripted.delay) setTimeout(run, scripted.delay);
    else run();
  });

  // ---- signature of every non-GET service body -----------------------------------------
  app.use((req, res, next) => {
    if (req.method === 'GET' || req.method === 'HEAD' || isUploadPath(req.path)) return next();
    if (!state.config.checkSignature) return next();
    const problem = signatureProblem(state, req.parsed);
    if (problem) {
      return envelope(res, { success: false, action: 'signature', message: 'invalid signature: ' + problem, errorCode: 40003 });
    }
    next();
  });

  // ---- users -------------------------------------------------------------------------
  app.post('/users/login', (req, res) => {
    const body = objectBody(req);
    const account = typeof body.username === 'string' ? body.username : '';
    const digest = typeof body.password === 'string' ? body.password : '';
    const user = [...state.users.values()].find((u) => account !== '' && (u.username === account || u.email === account));
    if (!user || digest === '' || user.passwordDigest !== digest) {
      return envelope(res, { success: false, action: 'login', message: 'wrong username or password', errorCode: 10001 });
    }
    const token = state.issueToken(user._id);
    setTokenCookie(res, token);
    envelope(res, { success: true, action: 'login', data: state.publicUser(user, true) });
  });

  app.post('/users/auto-login', (req, res) => {
    const user = requireUser(state, req, res);
    if (!user) return;
    const token = bearer(req);
    user.token = token;
    setTokenCookie(res, token);
    envelope(res, { success: true, action: 'autoLogin' });
  });

  app.get('/users/logout', (req, res) => {
    const user = requireUser(state, req, res);
    if (!user) return;
    state.tokens.delete(bearer(req));
    res.append('Set-Cookie', 'accessToken=; Path=/; Max-Age=0; HttpOnly');
    envelope(res, { success: true, action: 'logout' });
  });

  app.delete('/users/:id', (req, res) => {
    const user = requireOwner(state, req, res, req.params.id);
    if (!user) return;
    const body = objectBody(req);
    if (body.username !== user.username || body.email !== user.email || !body.password ||
        body.password !== user.passwordDigest) {
      return envelope(res, { success: false, action: 'deleteUser', message: 'account details do not match', errorCode: 10002 });
    }
    state.users.delete(user._id);
    state.data.delete(user._id);
    for (const [token, id] of state.tokens) if (id === user._id) state.tokens.delete(token);
    for (const [id, card] of state.cards) if (card.author === user._id) state.cards.delete(id);
    for (const [id, m] of state.marathons) if (m.author === user._id) state.marathons.delete(id);
    envelope(res, { success: true, action: 'deleteUser' });
  });

  app.get('/users/:id/desktop-setting', (req, res) => {
    const user = requireOwner(state, req, res, req.params.id);
    if (!user) return;
    envelope(res, { success: true, action: 'getDesktopSetting', data: Object.assign(defaultDesktopSetting(), user.desktopSetting || {}) });
  });

  app.post('/users/:id/desktop-setting', (req, res) => {
    const user = requireOwner(state, req, res, req.params.id);
    if (!user) return;
    const body = objectBody(req);
    const defaults = defaultDesktopSetting();
    const setting = Object.assign({}, defaults, user.desktopSetting || {});
    for (const key of Object.keys(defaults)) {
      if (body[key] === undefined || body[key] === null) continue;
      if (typeof body[key] !== typeof defaults[key]) {
        return envelope(res, { success: false, action: 'updateSetting', message: 'bad value for ' + key, errorCode: 40001 });
      }
      setting[key] = body[key];
    }
    user.desktopSetting = setting;
    envelope(res, { success: true, action: 'updateSetting' });
  });

  app.get('/users/:id/checkImageQuotas', (req, res) => {
    const user = requireOwner(state, req, res, req.params.id);
    if (!user) return;
    envelope(res, { success: true, action: 'checkImageQuotas', data: Object.assign({ userId: user._id }, user.quota) });
  });

  // ---- pages -------------------------------------------------------------------------
  app.get('/pages/:id', (req, res) => {
    const user = requireUser(state, req, res);
    if (!user) return;
    const page = state.userData(user._id).pages.get(req.params.id);
    if (!page) return envelope(res, { success: false, action: 'getPage', message: 'page not found', errorCode: 40401 });
    envelope(res, { success: true, action: 'getPage', data: page });
  });

  app.post('/pages/:id/local', (req, res) => {
    const user = requireUser(state, req, res);
    if (!user) return;
    const page = state.userData(user._id).pages.get(req.params.id);
    const body = objectBody(req);
    if (!page || typeof body.title !== 'string' || typeof body.content !== 'string') {
      return res.json(false);
    }
    page.title = body.title;
    page.content = body.content;
    page.updated = new Date().toISOString();
    res.json(true);
  });

  app.get('/stories/:storyId/pages-full-data', (req, res) => {
    const user = requireUser(state, req, res);
    if (!user) return;
    const skip = req.query.skip === undefined ? 0 : Number(req.query.skip);
    const limit = req.query.limit === undefined ? 10 : Number(req.query.limit);
    if (!Number.isInteger(skip) || !Number.isInteger(limit) || skip < 0 || limit < 0) {
      return res.status(400).json({ success: false, action: 'pagesFullData', message: 'skip and limit are integers', errorCode: 40001 });
    }
    const storyId = req.params.storyId;
    const pages = [...state.userData(user._id).pages.values()]
      .filter((p) => refId(p.story) === storyId)
      .sort((a, b) => (orderOf(a) - orderOf(b)) || String(a._id).localeCompare(String(b._id)));
    envelope(res, {
      success: true,
      action: 'pagesFullData',
      data: { list: pages.slice(skip, skip + limit), total: pages.length },
    });
  });

  // ---- cards -------------------------------------------------------------------------
  app.post('/cards', (req, res) => {
    const user = requireUser(state, req, res);
    if (!user) return;
    const body = objectBody(req);
    const now = new Date().toISOString();
    let tags = [];
    if (typeof body.cTags === 'string') {
      try {
        tags = JSON.parse(body.cTags);
      } catch (e) {
        return envelope(res, { success: false, action: 'createCard', message: 'cTags is not JSON text', errorCode: 40001 });
      }
    }
    const card = {
      _id: newId(),
      title: typeof body.title === 'string' ? body.title : '',
      status: Number.isInteger(body.status) ? body.status : 0,
      created: now,
      updated: now,
      style: typeof body.style === 'string' ? body.style : 'white',
      content: typeof body.content === 'string' ? body.content : '',
      isTop: body.isTop === true,
      author: user._id,
      cTags: Array.isArray(tags) ? tags : [],
    };
    if (typeof body.parent === 'string') card.parent = body.parent;
    if (typeof body.root === 'string') card.root = body.root;
    state.cards.set(card._id, card);
    envelope(res, { success: true, action: 'createCard', data: card });
  });

  app.post('/users/:userId/cards/title', (req, res) => {
    const user = requireOwner(state, req, res, req.params.userId);
    if (!user) return;
    const body = objectBody(req);
    const card = [...state.cards.values()].find((c) => refId(c.author) === user._id && c.title === body.title);
    if (!card) return envelope(res, { success: false, action: 'getCardByTitle', message: 'card not found', errorCode: 40402 });
    envelope(res, { success: true, action: 'getCardByTitle', data: card });
  });

  // ---- writing marathons -------------------------------------------------------------
  const marathonKeys = { startAt: 'date', endAt: 'date', duration: 'int', wordGoal: 'int', wordCount: 'int', speed: 'int', status: 'int' };
  function marathonFields(body, target) {
    for (const [key, kind] of Object.entries(marathonKeys)) {
      const value = body[key];
      if (value === undefined) continue;
      if (value === null) { target[key] = null; continue; }
      if (kind === 'int' && !Number.isInteger(value)) return key;
      if (kind === 'date' && (typeof value !== 'string' || Number.isNaN(Date.parse(value)))) return key;
      target[key] = value;
    }
    return null;
  }
  app.post('/writing-marathons', (req, res) => {
    const user = requireUser(state, req, res);
    if (!user) return;
    const marathon = { _id: newId(), startAt: null, endAt: null, duration: 0, wordGoal: 0, wordCount: 0, speed: 0, author: user._id, status: 0 };
    const bad = marathonFields(objectBody(req), marathon);
    if (bad) return envelope(res, { success: false, action: 'createMarathon', message: 'bad value for ' + bad, errorCode: 40001 });
    // As the maker's service does, the start is the service's own clock unless given.
    if (!marathon.startAt) marathon.startAt = new Date().toISOString();
    state.marathons.set(marathon._id, marathon);
    envelope(res, { success: true, action: 'createMarathon', data: marathon });
  });
  app.put('/writing-marathons/:id', (req, res) => {
    const user = requireUser(state, req, res);
    if (!user) return;
    const marathon = state.marathons.get(req.params.id);
    if (!marathon || refId(marathon.author) !== user._id) {
      return envelope(res, { success: false, action: 'updateMarathon', message: 'marathon not found', errorCode: 40403 });
    }
    const copy = Object.assign({}, marathon);
    const bad = marathonFields(objectBody(req), copy);
    if (bad) return envelope(res, { success: false, action: 'updateMarathon', message: 'bad value for ' + bad, errorCode: 40001 });
    // The result is the service's to fill in: the end (now, unless given), the whole
    // minutes since the start and the words per minute (per the one minute begun when
    // under a minute passed).
    if (!copy.endAt) copy.endAt = new Date().toISOString();
    if (copy.startAt) {
      copy.duration = Math.max(0, Math.floor((Date.parse(copy.endAt) - Date.parse(copy.startAt)) / 60000));
      copy.speed = Math.round(copy.wordCount / Math.max(1, copy.duration));
    }
    state.marathons.set(marathon._id, copy);
    envelope(res, { success: true, action: 'updateMarathon', data: copy });
  });

  // ---- utilities and vendors ---------------------------------------------------------
  app.get('/utilities/check-desktop-update', (req, res) => {
    if (!state.desktopUpdate) {
      return envelope(res, { success: false, action: 'checkDesktopUpdate', message: 'no update information', errorCode: 40404 });
    }
    envelope(res, { success: true, action: 'checkDesktopUpdate', data: state.desktopUpdate });
  });

  app.post('/vendors/qiniu/upload/token', (req, res) => {
    const user = requireUser(state, req, res);
    if (!user) return;
    const body = objectBody(req);
    if (body.userId !== user._id) {
      return envelope(res, { success: false, action: 'uploadToken', message: 'user mismatch', errorCode: 40301 });
    }
    if (!Number.isInteger(body.fileSize) || body.fileSize <= 0 || body.isDesktop !== true) {
      return envelope(res, { success: false, action: 'uploadToken', message: 'fileSize and isDesktop required', errorCode: 40001 });
    }
    if (user.quota.quotaUsed + body.fileSize > user.quota.quotaTotal) {
      return envelope(res, { success: false, action: 'uploadToken', message: 'image quota exceeded', errorCode: 40005 });
    }
    const hashId = crypto.createHash('md5').update(user._id).digest('hex').slice(0, 16);
    const token = 'test-ak:' + crypto.randomBytes(12).toString('base64url') + ':' +
      Buffer.from(JSON.stringify({ scope: 'images', deadline: Math.floor(Date.now() / 1000) + 3600 })).toString('base64url');
    state.uploadTokens.set(token, { userId: user._id, hashId, fileSize: body.fileSize });
    envelope(res, { success: true, action: 'uploadToken', data: { token, hashId } });
  });

  app.post('/vendors/ocr', (req, res) => {
    const user = requireUser(state, req, res);
    if (!user) return;
    const body = objectBody(req);
    if (body.userId !== user._id || typeof body.image !== 'string' || body.image === '' ||
        !/^[A-Za-z0-9+/]+={0,2}$/.test(body.image)) {
      return envelope(res, { success: false, action: 'ocr', message: 'invalid image', errorCode: 40001 });
    }
    envelope(res, { success: true, action: 'ocr', data: state.ocrText });
  });

  // ---- object-storage upload host ----------------------------------------------------
  app.post(['/upload', '/upload/'], (req, res) => {
    const parts = req.parsed.parts;
    if (!parts) return res.status(400).json({ error: 'multipart/form-data required' });
    const field = (name) => {
      const p = parts.find((x) => x.name === name && x.filename === undefined);
      return p ? p.data.toString('utf8') : undefined;
    };
    const file = parts.find((x) => x.name === 'file');
    const issued = state.uploadTokens.get(field('token') || '');
    if (!issued) return res.status(401).json({ error: 'bad token' });
    if (!file) return res.status(400).json({ error: 'file is required' });
    if (field('x:user') !== issued.hashId) return res.status(400).json({ error: 'x:user does not match the token' });
    const variables = {};
    for (const p of parts) if (p.name.startsWith('x:') && p.filename === undefined) variables[p.name] = p.data.toString('utf8');
    const key = issued.hashId + '/' + crypto.createHash('sha1').update(file.data).digest('hex');
    if (state.files.has('/images/' + key)) {
      return res.status(614).json({ error: 'file exists', key });
    }
    state.files.set('/images/' + key, {
      body: file.data,
      contentType: file.contentType || 'application/octet-stream',
      hashId: issued.hashId,
      variables,
    });
    const owner = state.users.get(issued.userId);
    if (owner) owner.quota.quotaUsed += file.data.length;
    const host = state.config.imageHost || ('http://' + req.headers.host + '/images/');
    res.json({ success: true, data: { url: host + key, key } });
  });

  // ---- download host -----------------------------------------------------------------
  app.get(/^\/(fonts|sound|images)\/.+/, (req, res) => {
    const file = state.files.get(req.path);
    if (!file) return res.status(404).type('text/plain').send('not found');
    res.status(200).set('Content-Type', file.contentType).send(file.body);
  });

  // ---- anything else -----------------------------------------------------------------
  app.use((req, res) => {
    res.status(404).json({ success: false, action: '', message: 'no route ' + req.method + ' ' + req.path, errorCode: 404 });
  });
  // eslint-disable-next-line no-unused-vars
  app.use((err, req, res, next) => {
    res.status(500).json({ success: false, action: '', message: String(err && err.message), errorCode: 500 });
  });
}

// ---- helpers -------------------------------------------------------------------------

function envelope(res, { success, action = '', message = '', errorCode = 0, data }) {
  const body = { success, action, message, errorCode };
  if (data !== undefined) body.data = data;
  res.status(200).json(body);
}

function defaultDesktopSetting() {
  return {
    fontSize: 'medium',
    customFontSize: 14,
    fontFamily: 'system',
    theme: 0,
    isAutoIndent: false,
    snapshotInterval: 60000,
    editorWidth: 'default',
    editorBackground: 'default',
    defaultNotebookName: '',
    defaultRoute: '',
    enableCardFloatWindowClipboardWatcher: false,
    defaultCloseBehavior: 'close',
    isWordCountIncludeToken: false,
    enableWindowOpacity: false,
    windowOpacity: 87,
    enableAlwaysOnTop: true,
  };
}

function setTokenCookie(res, token) {
  res.append('Set-Cookie', 'accessToken=' + token + '; Path=/; HttpOnly');
}

function bearer(req) {
  const header = req.headers.authorization || '';
  const match = /^Bearer (.+)$/.exec(header);
  return match ? match[1] : '';
}

function requireUser(state, req, res) {
  const user = state.userByToken(bearer(req));
  if (!user) {
    res.status(401).json({ success: false, action: '', message: 'unauthorized', errorCode: 401 });
    return null;
  }
  return user;
}

function requireOwner(state, req, res, id) {
  const user = requireUser(state, req, res);
  if (!user) return null;
  if (user._id !== id) {
    res.status(403).json({ success: false, action: '', message: 'forbidden', errorCode: 403 });
    return null;
  }
  return user;
}

function objectBody(req) {
  const v = req.parsed.value;
  return v && typeof v === 'object' && !Array.isArray(v) ? v : {};
}

function refId(ref) {
  if (typeof ref === 'string') return ref;
  if (ref && typeof ref === 'object') return ref._id || '';
  return '';
}

function orderOf(page) {
  return Number.isInteger(page.order) ? page.order : -1;
}

function isUploadPath(p) {
  return p === '/upload' || p === '/upload/';
}

function takeScripted(state, req) {
  const index = state.scripted.findIndex((s) => {
    const m = s.match || {};
    if (m.method && String(m.method).toUpperCase() !== req.method) return false;
    if (m.path && m.path !== req.path) return false;
    if (m.pathPrefix && !req.path.startsWith(m.pathPrefix)) return false;
    return true;
  });
  if (index < 0) return null;
  const scripted = state.scripted[index];
  scripted.times -= 1;
  if (scripted.times <= 0) state.scripted.splice(index, 1);
  return scripted;
}

function sendScripted(req, res, s) {
  let body;
  const headers = Object.assign({}, s.headers || {});
  const hasType = Object.keys(headers).some((h) => h.toLowerCase() === 'content-type');
  if (s.bodyBase64 !== undefined) {
    body = Buffer.from(s.bodyBase64, 'base64');
  } else if (typeof s.body === 'string') {
    body = Buffer.from(s.body, 'utf8');
  } else if (s.body !== undefined) {
    body = Buffer.from(JSON.stringify(s.body), 'utf8');
    if (!hasType) headers['Content-Type'] = 'application/json; charset=utf-8';
  } else {
    body = Buffer.alloc(0);
  }
  res.statusCode = s.status || 200;
  for (const [name, value] of Object.entries(headers)) res.setHeader(name, value);
  if (s.dropAfterBytes !== undefined) {
    res.setHeader('Content-Length', String(body.length));
    res.flushHeaders();
    res.write(body.subarray(0, Math.min(s.dropAfterBytes, body.length)), () => {
      setTimeout(() => req.socket.destroy(), 20);
    });
    return;
  }
  if (s.chunked) {
    // No length announced: the body goes in pieces with chunked transfer coding.
    res.flushHeaders();
    for (let at = 0; at < body.length; at += 1024) res.write(body.subarray(at, at + 1024));
    res.end();
    return;
  }
  res.setHeader('Content-Length', String(body.length));
  res.end(body);
}

// The request body as { value, parts }: value is the JSON value, the form object, or the
// text fields of a multipart body; parts the multipart parts.
function parseBody(req, raw) {
  if (raw.length === 0) return { value: null };
  const type = String(req.headers['content-type'] || '').toLowerCase();
  const text = raw.toString('utf8');
  if (type.startsWith('multipart/form-data')) {
    const match = /boundary=(?:"([^"]+)"|([^;]+))/i.exec(req.headers['content-type']);
    if (!match) return { value: null };
    const parts = parseMultipart(raw, match[1] || match[2]);
    const value = {};
    for (const p of parts) if (p.filename === undefined) value[p.name] = p.data.toString('utf8');
    return { value, parts };
  }
  if (type.includes('json') || (type === '' && /^\s*[{[]/.test(text))) {
    try {
      return { value: JSON.parse(text) };
    } catch (e) {
      return { value: null, error: 'not JSON' };
    }
  }
  if (!type.startsWith('application/octet-stream')) {
    // form-encoded, also when the client set no content type at all
    const value = {};
    for (const [k, v] of new URLSearchParams(text)) value[k] = v;
    return { value, form: true };
  }
  return { value: null };
}

function parseMultipart(raw, boundary) {
  const parts = [];
  const delimiter = Buffer.from('--' + boundary);
  let pos = raw.indexOf(delimiter);
  while (pos >= 0) {
    pos += delimiter.length;
    if (raw.subarray(pos, pos + 2).toString() === '--') break;
    if (raw.subarray(pos, pos + 2).toString() === '\r\n') pos += 2;
    const headerEnd = raw.indexOf('\r\n\r\n', pos);
    if (headerEnd < 0) break;
    const headerText = raw.subarray(pos, headerEnd).toString('utf8');
    const next = raw.indexOf(Buffer.concat([Buffer.from('\r\n'), delimiter]), headerEnd + 4);
    if (next < 0) break;
    const data = raw.subarray(headerEnd + 4, next);
    const part = { name: '', filename: undefined, contentType: undefined, data: Buffer.from(data) };
    for (const line of headerText.split('\r\n')) {
      const [name, ...rest] = line.split(':');
      const value = rest.join(':').trim();
      if (name.toLowerCase() === 'content-disposition') {
        const n = /\bname="([^"]*)"/i.exec(value);
        const f = /\bfilename="([^"]*)"/i.exec(value);
        if (n) part.name = n[1];
        if (f) part.filename = f[1];
      } else if (name.toLowerCase() === 'content-type') {
        part.contentType = value;
      }
    }
    parts.push(part);
    pos = next + 2;
  }
  return parts;
}

// ---- request signing, as the client computes it ----------------------------------------

function valueText(value) {
  if (typeof value === 'string') return value;
  if (typeof value === 'number' || typeof value === 'boolean') return String(value);
  if (value === null || value === undefined) return 'null';
  if (Array.isArray(value)) return '[' + value.map(valueText).join(', ') + ']';
  return '{' + Object.entries(value).map(([k, v]) => k + ': ' + valueText(v)).join(', ') + '}';
}

// The text the digest is computed over, without the key and timestamp.
function pairsText(body) {
  const keys = Object.keys(body)
    .filter((k) => k !== 'sign' && k !== 'timestamp')
    .filter((k) => body[k] !== undefined && body[k] !== null && body[k] !== '')
    .sort();
  return keys.map((k) => {
    let text = valueText(body[k]);
    if (/^http(s)?:\/\//.test(text)) text = encodeURI(text);
    return k + '=' + text;
  }).join('&');
}

function expectedSign(signingKey, body, timestamp) {
  const input = pairsText(body) + '&key=' + signingKey + '&timestamp=' + timestamp;
  return crypto.createHash('md5').update(input, 'utf8').digest('hex').toUpperCase();
}

function signatureProblem(state, parsed) {
  if (parsed.error) return parsed.error;
  const body = parsed.value;
  if (!body || typeof body !== 'object' || Array.isArray(body)) return 'no body';
  if (typeof body.sign !== 'string' || !/^[0-9A-F]{32}$/.test(body.sign)) return 'sign missing or not 32 upper-case hex digits';
  if (typeof body.timestamp !== 'string' || !/^[0-9]+$/.test(body.timestamp)) return 'timestamp missing or not a decimal text';
  const skew = state.config.maxTimestampSkewMs;
  if (skew > 0 && Math.abs(Date.now() - Number(body.timestamp)) > skew) return 'timestamp too far from now';
  let expected;
  try {
    expected = expectedSign(state.signingKey, body, body.timestamp);
  } catch (e) {
    return 'value cannot be encoded';
  }
  if (expected !== body.sign) return 'digest mismatch';
  return null;
}

module.exports = { attach, expectedSign, pairsText };
