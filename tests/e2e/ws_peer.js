// An independent WebSocket peer (the npm package ws) for the transport tests.
//   node ws_peer.js server          listens on 127.0.0.1, prints "PORT <n>"
//   node ws_peer.js client <port>   connects to ws://127.0.0.1:<port>
//   node ws_peer.js flood <port>    a hostile client that floods the host
// Every event is printed as one line on stdout for the test to read.
'use strict';
const WebSocket = require('ws');

const mode = process.argv[2];
const lifetime = setTimeout(() => {
  console.log('TIMEOUT');
  process.exit(2);
}, mode === 'flood' ? 30000 : 20000);

if (mode === 'server') {
  const wss = new WebSocket.WebSocketServer({ host: '127.0.0.1', port: 0 });
  wss.on('listening', () => console.log('PORT ' + wss.address().port));
  wss.on('connection', (ws) => {
    console.log('CONNECTED');
    ws.send('pas du json');
    ws.send(JSON.stringify({ type: 'welcome', text: 'Connecté' }));
    ws.on('message', (data) => {
      const m = JSON.parse(data.toString());
      ws.send(JSON.stringify({ type: 'echo', n: m.n }));
    });
    ws.on('close', (code) => {
      console.log('CLOSED ' + code);
      clearTimeout(lifetime);
      process.exit(0);
    });
  });
} else if (mode === 'client') {
  const ws = new WebSocket('ws://127.0.0.1:' + process.argv[3]);
  ws.on('open', () => {
    console.log('OPEN');
    for (let i = 0; i < 20; i++) ws.send(JSON.stringify({ type: 'n', n: i }));
    ws.send('{cassé');
    ws.send(JSON.stringify({ type: 'last' }));
  });
  ws.on('message', (data) => {
    const m = JSON.parse(data.toString());
    console.log('GOT ' + JSON.stringify(m));
    if (m.type === 'done') ws.close(1000);
  });
  ws.on('close', (code) => {
    console.log('CLOSED ' + code);
    clearTimeout(lifetime);
    process.exit(0);
  });
  ws.on('error', (e) => {
    console.log('ERROR ' + e.message);
    process.exit(1);
  });
} else if (mode === 'flood') {
  // A hostile client: a binary frame, then ~1 MB text messages as fast as the socket takes
  // them, until the host closes the connection.
  const ws = new WebSocket('ws://127.0.0.1:' + process.argv[3]);
  const big = JSON.stringify({ type: 'state', pad: 'x'.repeat(1000 * 1000) });
  let sent = 0;
  ws.on('open', () => {
    console.log('OPEN');
    ws.send(Buffer.from([1, 2, 3]), { binary: true });
    // A few messages a turn, then back to the event loop: while the host reads as fast as
    // this sends, the buffer never fills, and a loop that waited for it to would never read
    // the host's close frame.
    const pump = () => {
      for (let i = 0; i < 4 && ws.readyState === WebSocket.OPEN &&
           ws.bufferedAmount < 8 * 1024 * 1024; i++) {
        ws.send(big);
        sent++;
      }
      if (ws.readyState === WebSocket.OPEN) setImmediate(pump);
    };
    pump();
  });
  ws.on('close', (code) => {
    console.log('SENT ' + sent);
    console.log('CLOSED ' + code);
    clearTimeout(lifetime);
    process.exit(0);
  });
  ws.on('error', (e) => console.log('ERROR ' + e.message));
} else {
  console.log('usage: ws_peer.js server | client <port> | flood <port>');
  process.exit(64);
}
