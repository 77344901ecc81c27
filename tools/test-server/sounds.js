'use strict';
// Test white noises made here: POST /__test/sounds { name, seconds? } synthesises a
// quiet, looping noise (16-bit mono WAV at 8 kHz, one second unless told) and serves it
// at GET /sound/<name>.mp3 like any other download-host file. The player reads the
// content, not the name's extension.

function noiseWav(seconds) {
  const rate = 8000;
  const samples = Math.max(1, Math.round(rate * seconds));
  const data = Buffer.alloc(samples * 2);
  let seed = 12345;
  let low = 0;
  for (let i = 0; i < samples; i++) {
    seed = (seed * 1103515245 + 12345) & 0x7fffffff;
    low += 0.2 * ((seed / 0x7fffffff) * 2 - 1 - low);
    data.writeInt16LE(Math.round(low * 6000), i * 2);
  }
  const header = Buffer.alloc(44);
  header.write('RIFF', 0);
  header.writeUInt32LE(36 + data.length, 4);
  header.write('WAVEfmt ', 8);
  header.writeUInt32LE(16, 16);
  header.writeUInt16LE(1, 20); // PCM
  header.writeUInt16LE(1, 22); // mono
  header.writeUInt32LE(rate, 24);
  header.writeUInt32LE(rate * 2, 28);
  header.writeUInt16LE(2, 32);
  header.writeUInt16LE(16, 34);
  header.write('data', 36);
  header.writeUInt32LE(data.length, 40);
  return Buffer.concat([header, data]);
}

function attach({ controls, state }) {
  controls.post('/__test/sounds', require('express').json(), (req, res) => {
    const body = req.body || {};
    if (typeof body.name !== 'string' || !/^[A-Za-z0-9_-]+$/.test(body.name)) {
      return res.status(400).json({ error: 'name required (letters, digits, _ and -)' });
    }
    const seconds = Number(body.seconds || 1);
    if (!(seconds > 0 && seconds <= 30)) return res.status(400).json({ error: 'seconds must be in (0, 30]' });
    const path = '/sound/' + body.name + '.mp3';
    state.files.set(path, { body: noiseWav(seconds), contentType: 'audio/wav' });
    res.json({ path });
  });
}

module.exports = { attach, noiseWav };
