'use strict';
// In-memory state shared by the REST and socket sides: users, per-user writing data,
// cards, marathons, the scripted answers and the request log of the control API.
//
// Shape (every record is kept in its wire JSON form, dates as ISO-8601 texts):
//   signingKey            the request-signing key (also keys the password digest)
//   users                 Map user id -> { _id, username, email, inviteCode, created, updated,
//                           regisetrPlatform, passwordDigest, token, desktopSetting (object or null),
//                           quota: { quotaUsed, quotaTotal } }
//   tokens                Map access token -> user id (a user may hold several)
//   data                  Map user id -> { notebooks: Map, stories: Map, pages: Map }, each
//                           Map id -> the item's JSON (author, story, notebook, parent as id
//                           strings or objects, exactly as they were seeded or pushed)
//   cards                 Map card id -> card JSON (author as the user id string)
//   marathons             Map marathon id -> marathon JSON (author as the user id string)
//   files                 Map path ("/fonts/X-Regular.ttf", "/sound/rain.mp3", "/images/<key>")
//                           -> { body: Buffer, contentType }
//   uploadTokens          Map upload token -> { userId, hashId, fileSize }
//   desktopUpdate         the "data" of the update check, or null for a failure answer
//   ocrText               the text the OCR endpoint recognises
//   config                { checkSignature: true, maxTimestampSkewMs: 0 (0 = not checked),
//                           imageHost: "" ("" = "<this server>/images/") }
//   requestLog            [{ method, path, query, headers, rawHeaders, body, rawBody, parts }]
//   scripted              answers queued by the control API for the next requests
//
// Helpers: userData(id), userByToken(token), issueToken(userId), passwordDigest(text),
// newId(), publicUser(user), reset().

const crypto = require('crypto');

let idCounter = Math.floor(Math.random() * 0xffffff);
const processRandom = crypto.randomBytes(5).toString('hex');

function create(options) {
  const state = {
    signingKey: options.signingKey,
    users: new Map(),      // id -> { _id, username, email, passwordDigest, token, ... }
    tokens: new Map(),     // access token -> user id
    data: new Map(),       // user id -> { notebooks: Map, stories: Map, pages: Map }
    cards: new Map(),
    marathons: new Map(),
    files: new Map(),
    uploadTokens: new Map(),
    desktopUpdate: null,
    ocrText: '',
    config: { checkSignature: true, maxTimestampSkewMs: 0, imageHost: '' },
    requestLog: [],        // { method, path, query, headers, body }
    scripted: [],          // answers queued by the control API for the next requests
    userData(userId) {
      if (!this.data.has(userId)) {
        this.data.set(userId, { notebooks: new Map(), stories: new Map(), pages: new Map() });
      }
      return this.data.get(userId);
    },
    // The user a bearer token belongs to, or null.
    userByToken(token) {
      if (!token || !this.tokens.has(token)) return null;
      return this.users.get(this.tokens.get(token)) || null;
    },
    // A fresh access token for the user; earlier tokens stay valid until reset or logout.
    issueToken(userId) {
      const token = crypto.randomBytes(24).toString('hex');
      this.tokens.set(token, userId);
      const user = this.users.get(userId);
      if (user) user.token = token;
      return token;
    },
    // Base64 HMAC-SHA1 of the trimmed text keyed by the signing key; "" for "".
    passwordDigest(text) {
      const trimmed = String(text || '').trim();
      if (trimmed === '') return '';
      return crypto.createHmac('sha1', this.signingKey).update(trimmed, 'utf8').digest('base64');
    },
    newId() {
      return newId();
    },
    // The user JSON the service sends (no digest, no quota, no settings).
    publicUser(user, withToken) {
      return {
        _id: user._id,
        username: user.username,
        email: user.email,
        inviteCode: user.inviteCode,
        created: user.created,
        updated: user.updated,
        regisetrPlatform: user.regisetrPlatform,
        token: withToken ? user.token : '',
      };
    },
    reset() {
      for (const key of ['users', 'tokens', 'data', 'cards', 'marathons', 'files', 'uploadTokens']) {
        this[key].clear();
      }
      this.desktopUpdate = null;
      this.ocrText = '';
      this.config = { checkSignature: true, maxTimestampSkewMs: 0, imageHost: '' };
      this.requestLog.length = 0;
      this.scripted.length = 0;
    },
  };
  return state;
}

// 24 lowercase hexadecimal digits, like the object ids the clients make.
function newId() {
  const seconds = Math.floor(Date.now() / 1000).toString(16).padStart(8, '0').slice(-8);
  idCounter = (idCounter + 1) % 0x1000000;
  return seconds + processRandom + idCounter.toString(16).padStart(6, '0');
}

module.exports = { create, newId };
