'use strict';
// In-memory state shared by the REST and socket sides: users, per-user writing data,
// cards, marathons, the scripted answers and the request log of the control API.

function create(options) {
  return {
    signingKey: options.signingKey,
    users: new Map(),      // id -> { _id, username, email, passwordDigest, token, ... }
    tokens: new Map(),     // access token -> user id
    data: new Map(),       // user id -> { notebooks: Map, stories: Map, pages: Map }
    requestLog: [],        // { method, path, query, headers, body }
    scripted: [],          // answers queued by the control API for the next requests
    userData(userId) {
      if (!this.data.has(userId)) {
        this.data.set(userId, { notebooks: new Map(), stories: new Map(), pages: new Map() });
      }
      return this.data.get(userId);
    },
  };
}

module.exports = { create };
