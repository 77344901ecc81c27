'use strict';
// Local stand-in for the Velumark service, for the tests only.
//   node server.js [--port N] [--signing-key KEY] [--also-listen ADDRESS]
//                  [--state-file PATH [--demo-user NAME --demo-password PW --demo-email ADDRESS]]
// Prints "listening <port>" on stdout once it accepts connections.
// --state-file keeps the data across runs (persist.js): the local service beside the app.
// rest.js plays the REST service and the upload/download hosts, sync.js the socket.io
// "/sync" namespace; both share the in-memory state of state.js. envelope.js plays the
// crash-report service's envelope endpoint.

const http = require('http');
const express = require('express');
const { Server } = require('socket.io');
const fs = require('fs');
const path = require('path');

function arg(name, fallback) {
  const i = process.argv.indexOf(name);
  return i >= 0 && i + 1 < process.argv.length ? process.argv[i + 1] : fallback;
}

const port = Number(arg('--port', '0'));
const signingKey = arg('--signing-key', process.env.VELUMARK_TEST_SIGNING_KEY || 'test-signing-key-0123456789abcdef01234567');

const state = require('./state').create({ signingKey });
const app = express();
// Two routers in a fixed order: the control routes of every side first, then the
// service with its logging, scripting, signature check and catch-all 404. A side
// adds its control routes to `controls` and its service to `app` (the service
// router), so the order in which the sides are attached does not matter.
const controls = express.Router();
const service = express.Router();
app.use(controls);
app.use(service);

const server = http.createServer(app);
const io = new Server(server, {
  allowEIO3: true,
  transports: ['websocket'],
  pingInterval: Number(arg('--ping-interval', '25000')),
  pingTimeout: Number(arg('--ping-timeout', '20000')),
  // A push of thousands of pages is one message; the library's 1 MB default would
  // drop such a client.
  maxHttpBufferSize: Number(arg('--max-message-bytes', String(256 * 1024 * 1024))),
});

for (const mod of ['rest', 'sync', 'envelope', 'sounds']) {
  const file = path.join(__dirname, mod + '.js');
  if (fs.existsSync(file)) require(file).attach({ app: service, controls, io, server, state });
}

const stateFile = arg('--state-file', '');
if (stateFile) {
  try {
    require('./persist').attach({
      server,
      io,
      state,
      file: stateFile,
      demoUser: arg('--demo-user', ''),
      demoPassword: arg('--demo-password', ''),
      demoEmail: arg('--demo-email', ''),
    });
  } catch (e) {
    process.stderr.write(e.message + '\n');
    process.exit(1);
  }
}

// --also-listen ADDRESS: the same service also on another loopback address at the same
// port (REST only), a host of another origin for tests of what crosses origins.
const alsoListen = arg('--also-listen', '');
server.listen(port, '127.0.0.1', () => {
  const ready = () => process.stdout.write('listening ' + server.address().port + '\n');
  if (!alsoListen) return ready();
  const second = http.createServer(app);
  second.on('error', (e) => {
    process.stderr.write('cannot listen on ' + alsoListen + ': ' + e.message + '\n');
    process.exit(1);
  });
  second.listen(server.address().port, alsoListen, ready);
});

// The parent test ends the process; also end when its stdin closes.
process.stdin.on('end', () => process.exit(0));
process.stdin.resume();
