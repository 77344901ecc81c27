'use strict';
// The crash-report side of the local test service: Sentry's envelope endpoint, checked
// strictly, so that the tests see a malformed report refused as the real service would.
//
// Ingest
//   POST /api/<project>/envelope/
//     headers  X-Sentry-Auth: "Sentry sentry_version=7, sentry_client=<name/version>,
//                               sentry_key=<public key>" (pairs in any order)
//              Content-Type: application/x-sentry-envelope
//     body     line 1: the envelope header, a JSON object ("event_id", if present, a
//                      32-hex-digit id equal to the event's)
//              line 2: an item header, a JSON object with "type": "event" and optionally
//                      "length": the payload's size in bytes
//              then:   the payload (exactly "length" bytes when given, else up to the next
//                      newline), optionally followed by one newline; nothing else after it
//     the event must carry event_id (32 lowercase hex digits), timestamp (RFC 3339 text or
//     seconds since 1970), platform "native", release (non-empty text), level (fatal, error,
//     warning, info or debug) and exception.values: a non-empty array whose entries carry a
//     text "type" or "value"; a stacktrace, when present, has a non-empty "frames" array of
//     objects whose instruction_addr, when present, is "0x" and hex digits.
//   Answers 200 { id } and records the event; 401 { detail } for a missing or malformed
//   auth header, 403 { detail } for another key or project, 400 { detail } for a malformed
//   envelope or event, or the configured answerStatus (then nothing is recorded).
//
// Control API (JSON bodies)
//   POST   /__test/envelope-config { publicKey?, project?, answerStatus? }
//          the accepted key (default "0123456789abcdef0123456789abcdef"), project
//          (default "42") and the status valid envelopes get (default 200); answers the config
//   GET    /__test/envelopes   -> { accepted: [{ project, auth, contentType, envelopeHeader,
//                                    itemHeader, event, raw, at }],
//                                   rejected: [{ status, detail, raw, at }] }, oldest first
//   DELETE /__test/envelopes   forget both lists
//   POST   /__test/reset also forgets them and restores the config.

const express = require('express');

const defaults = () => ({ publicKey: '0123456789abcdef0123456789abcdef', project: '42', answerStatus: 200 });

function parseAuth(text) {
  const m = /^\s*Sentry\s+(.*)$/i.exec(text || '');
  if (!m) return null;
  const pairs = {};
  for (const part of m[1].split(',')) {
    const eq = part.indexOf('=');
    if (eq <= 0) return null;
    pairs[part.slice(0, eq).trim()] = part.slice(eq + 1).trim();
  }
  return pairs;
}

// Throws a text naming the first deviation; answers the parsed parts.
function parseEnvelope(buf) {
  const firstNl = buf.indexOf(0x0a);
  if (firstNl < 0) throw 'no envelope header line';
  let envelopeHeader;
  try {
    envelopeHeader = JSON.parse(buf.subarray(0, firstNl).toString('utf8'));
  } catch (e) {
    throw 'envelope header is not JSON: ' + e.message;
  }
  if (!envelopeHeader || typeof envelopeHeader !== 'object' || Array.isArray(envelopeHeader))
    throw 'envelope header is not an object';
  const itemStart = firstNl + 1;
  const itemNl = buf.indexOf(0x0a, itemStart);
  if (itemNl < 0) throw 'no item header line';
  let itemHeader;
  try {
    itemHeader = JSON.parse(buf.subarray(itemStart, itemNl).toString('utf8'));
  } catch (e) {
    throw 'item header is not JSON: ' + e.message;
  }
  if (!itemHeader || typeof itemHeader !== 'object') throw 'item header is not an object';
  if (itemHeader.type !== 'event') throw 'item type is not "event": ' + JSON.stringify(itemHeader.type);
  const payloadStart = itemNl + 1;
  let payloadEnd;
  if (itemHeader.length !== undefined) {
    if (!Number.isInteger(itemHeader.length) || itemHeader.length < 0) throw 'item length is not a byte count';
    payloadEnd = payloadStart + itemHeader.length;
    if (payloadEnd > buf.length) throw 'payload shorter than the item length';
  } else {
    const nl = buf.indexOf(0x0a, payloadStart);
    payloadEnd = nl < 0 ? buf.length : nl;
  }
  const rest = buf.subarray(payloadEnd);
  if (!(rest.length === 0 || (rest.length === 1 && rest[0] === 0x0a)))
    throw 'unexpected bytes after the event item (' + rest.length + ')';
  let event;
  try {
    event = JSON.parse(buf.subarray(payloadStart, payloadEnd).toString('utf8'));
  } catch (e) {
    throw 'event payload is not JSON (a wrong length?): ' + e.message;
  }
  checkEvent(event);
  if (envelopeHeader.event_id !== undefined && envelopeHeader.event_id !== event.event_id)
    throw 'envelope event_id differs from the event';
  return { envelopeHeader, itemHeader, event };
}

function checkEvent(event) {
  if (!event || typeof event !== 'object' || Array.isArray(event)) throw 'event is not an object';
  if (typeof event.event_id !== 'string' || !/^[0-9a-f]{32}$/.test(event.event_id))
    throw 'event_id is not 32 lowercase hex digits';
  const ts = event.timestamp;
  const isRfc3339 = typeof ts === 'string' &&
    /^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}(\.\d+)?(Z|[+-]\d{2}:\d{2})$/.test(ts) && !Number.isNaN(Date.parse(ts));
  if (!isRfc3339 && !(typeof ts === 'number' && ts > 0)) throw 'timestamp is neither RFC 3339 nor seconds';
  if (event.platform !== 'native') throw 'platform is not "native"';
  if (typeof event.release !== 'string' || event.release === '') throw 'release missing';
  if (!['fatal', 'error', 'warning', 'info', 'debug'].includes(event.level)) throw 'level not one of Sentry\'s';
  const values = event.exception && event.exception.values;
  if (!Array.isArray(values) || values.length === 0) throw 'exception.values missing or empty';
  for (const value of values) {
    if (!value || typeof value !== 'object') throw 'exception value is not an object';
    if (typeof value.type !== 'string' && typeof value.value !== 'string') throw 'exception without type or value';
    if (value.stacktrace === undefined) continue;
    const frames = value.stacktrace && value.stacktrace.frames;
    if (!Array.isArray(frames) || frames.length === 0) throw 'stacktrace without frames';
    for (const frame of frames) {
      if (!frame || typeof frame !== 'object') throw 'frame is not an object';
      if (frame.instruction_addr !== undefined &&
          !(typeof frame.instruction_addr === 'string' && /^0x[0-9a-f]+$/i.test(frame.instruction_addr)))
        throw 'instruction_addr is not a hex text';
    }
  }
}

function attach({ controls }) {
  let config = defaults();
  let accepted = [];
  let rejected = [];
  const raw = express.raw({ type: () => true, limit: '20mb' });

  controls.post('/api/:project/envelope', raw, (req, res) => {
    const body = Buffer.isBuffer(req.body) ? req.body : Buffer.alloc(0);
    const refuse = (status, detail) => {
      rejected.push({ status, detail, raw: body.toString('utf8'), at: Date.now() });
      res.status(status).json({ detail });
    };
    const auth = parseAuth(req.get('x-sentry-auth'));
    if (!auth) return refuse(401, 'missing or malformed X-Sentry-Auth header');
    if (auth.sentry_version !== '7') return refuse(401, 'sentry_version is not 7');
    if (!auth.sentry_client) return refuse(401, 'sentry_client missing');
    if (!auth.sentry_key) return refuse(401, 'sentry_key missing');
    if (auth.sentry_secret !== undefined) return refuse(401, 'a secret key must never be sent');
    if (auth.sentry_key !== config.publicKey) return refuse(403, 'unknown public key');
    if (req.params.project !== String(config.project)) return refuse(403, 'unknown project');
    const contentType = req.get('content-type') || '';
    if (contentType.split(';')[0].trim() !== 'application/x-sentry-envelope')
      return refuse(400, 'content type is not application/x-sentry-envelope');
    let parsed;
    try {
      parsed = parseEnvelope(body);
    } catch (detail) {
      return refuse(400, String(detail));
    }
    if (config.answerStatus < 200 || config.answerStatus > 299)
      return res.status(config.answerStatus).json({ detail: 'scripted refusal' });
    accepted.push({ project: req.params.project, auth, contentType, ...parsed, raw: body.toString('utf8'), at: Date.now() });
    res.status(config.answerStatus).json({ id: parsed.event.event_id });
  });

  controls.post('/__test/envelope-config', express.json({ type: () => true }), (req, res) => {
    const body = req.body && typeof req.body === 'object' ? req.body : {};
    for (const key of ['publicKey', 'project', 'answerStatus'])
      if (body[key] !== undefined) config[key] = key === 'answerStatus' ? Number(body[key]) : String(body[key]);
    res.json(config);
  });
  controls.get('/__test/envelopes', (req, res) => res.json({ accepted, rejected }));
  controls.delete('/__test/envelopes', (req, res) => {
    accepted = [];
    rejected = [];
    res.json({ ok: true });
  });
  // The service's own reset answers; this only forgets the reports on the way.
  controls.post('/__test/reset', (req, res, next) => {
    config = defaults();
    accepted = [];
    rejected = [];
    next();
  });
}

module.exports = { attach, parseEnvelope };
