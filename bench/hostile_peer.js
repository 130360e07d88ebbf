// A hostile co-op peer for bench/hostile_acceptance.sh, written with the npm package ws (the
// transport tests' independent implementation). Loopback only.
//   node hostile_peer.js client <port> <attack> <seconds>   joins a real host, then attacks
//   node hostile_peer.js server <attack> <seconds>          a host the real client joins
// It plays its part of the protocol (greeting, start, 20 Hz "input" or "state") so that the
// attacked game is in co-op play, waits ATTACK_DELAY_MS, prints "ATTACK" and attacks for the
// given seconds, then prints "DONE" (and "CLOSED <code>" whenever the game closes on it).
'use strict';
const WebSocket = require('ws');

const ATTACK_DELAY_MS = 4000;
const mode = process.argv[2];
const say = (s) => console.log(s);

function list(n, entry) {
  const out = [];
  for (let i = 0; i < n; i++) out.push(entry(i));
  return out;
}

// Each attack: a function called every 50 ms during the attack with (send, tick).
const clientAttacks = {
  none: () => {},
  // ~1 MB messages as fast as the socket takes them (meant for the host's map selection).
  big: (ws) => {
    const big = JSON.stringify({ type: 'state', pad: 'x'.repeat(1000 * 1000) });
    while (ws.readyState === WebSocket.OPEN && ws.bufferedAmount < 16 * 1024 * 1024) ws.send(big);
  },
  // 2000 "input" messages alternating weapons, once a second.
  inputs: (ws, tick) => {
    if (tick % 20) return;
    for (let i = 0; i < 2000; i++)
      ws.send(JSON.stringify({ type: 'input', x: 300, y: 300, weapon_cat: i % 2 ? 'smg' : 'handgun',
                               weapon_id: i % 2 ? 31 : 1 }));
  },
  // 30 000 "bullet" messages a second.
  bullets: (ws) => {
    const shot = JSON.stringify({ type: 'bullet', wx: 300, wy: 300, angle: 10, damage: 35 });
    for (let i = 0; i < 1500; i++) ws.send(shot);
  },
  // As many "bullet" messages as the socket takes.
  bullet_flood: (ws) => {
    const shot = JSON.stringify({ type: 'bullet', wx: 300, wy: 300, angle: 10, damage: 35 });
    while (ws.readyState === WebSocket.OPEN && ws.bufferedAmount < 8 * 1024 * 1024) ws.send(shot);
  },
  binary: (ws, tick) => { if (tick % 5 === 0) ws.send(Buffer.from([0x7b, 0x7d, 0, 1, 2]), { binary: true }); },
  escape: (ws, tick) => {
    if (tick % 5) return;
    ws.send('\x1b[2J\x1b]0;pwned\x07 not json');
    ws.send(JSON.stringify({ type: 'hello', name: '\x1b[31mred\x1b[0m' }));
  },
};

const serverAttacks = {
  none: () => {},
  deaths: (ws, tick) => {
    if (tick % 20) return;  // one such "state" a second
    ws.send(JSON.stringify({ type: 'state', zombie_deaths: list(10000, (i) => ({ x: i % 500, y: 60, type: 'german', ss: 2.0 })) }));
  },
  bonuses: (ws, tick) => {
    ws.send(JSON.stringify({ type: 'state', bonuses: list(10000, (i) => ({ id: tick * 10000 + i + 1, x: i % 700, y: 40, btype: 'full_ammo', bkey: String(1 + (i % 4)) })) }));
  },
  zombies: (ws, tick) => {
    const n = tick % 2 ? 0 : 10000;
    ws.send(JSON.stringify({ type: 'state', zombies: list(n, (i) => ({ x: i % 800, y: 80, frame: i, type: i % 3 ? 'german' : 'boss' })) }));
  },
  binary: (ws, tick) => { if (tick % 5 === 0) ws.send(Buffer.from([0x7b, 0x7d, 0, 1, 2]), { binary: true }); },
  escape: (ws, tick) => {
    if (tick % 5) return;
    ws.send('\x1b[2J\x1b]0;pwned\x07 not json');
    ws.send(JSON.stringify({ type: 'state', round: 99999999999, host_health: 1e300, kill_counter: -5 }));
  },
};

// Sieges of the rejoin ("siege_slow", "siege_silent"): the peer drops its link without a goodbye
// (the host opens its rejoin window), a stranger holds `count` connections (slow: HTTP upgrades
// that never end, a header byte a second; silent: upgraded WebSockets that never speak), each
// opened again as soon as the host closes it, and the partner tries to come back every 2 s with
// the game's token, as the game's client does. Prints "BACK <ms> tries=<n>" when the host's
// first "state" reaches him, and what the stranger held.
function siege(port, kind, count, seconds, token) {
  const net = require('net');
  let open = 0, maxOpen = 0, opened = 0, stopped = false;
  const one = () => {
    if (stopped) return;
    opened++;
    let up = false;
    const gone = () => { if (up) open--; up = false; if (!stopped) setImmediate(one); };
    if (kind === 'slow') {
      const s = net.connect(port, '127.0.0.1');
      let timer = null;
      s.on('connect', () => {
        up = true; open++; maxOpen = Math.max(maxOpen, open);
        s.write('GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n');
        timer = setInterval(() => s.write('X'), 1000);
      });
      s.on('error', () => {});
      s.on('close', () => { if (timer) clearInterval(timer); gone(); });
    } else {
      const w = new WebSocket('ws://127.0.0.1:' + port);
      w.on('open', () => { up = true; open++; maxOpen = Math.max(maxOpen, open); });
      w.on('error', () => {});
      w.on('close', gone);
    }
  };
  for (let i = 0; i < count; i++) one();
  const t0 = Date.now();
  let tries = 0, back = null;
  const attempt = () => {
    if (back || stopped) return;
    tries++;
    const w = new WebSocket('ws://127.0.0.1:' + port);
    w.on('open', () => w.send(JSON.stringify({ type: 'hello', name: 'Joueur 2', token, x: 320, y: 320, health: 100 })));
    w.on('message', (d) => {
      if (back || !String(d).includes('"state"')) return;
      back = w;
      say('BACK ' + (Date.now() - t0) + ' ms tries=' + tries);
      setInterval(() => { if (w.readyState === WebSocket.OPEN) w.send(JSON.stringify({ type: 'input', x: 320, y: 320, direction: 'left', weapon_cat: 'handgun', weapon_id: 1 })); }, 50);
    });
    w.on('error', () => {});
    w.on('close', (code) => {
      if (back === w) say('CLOSED ' + code);
      if (!back) setTimeout(attempt, Math.max(0, t0 + tries * 2000 - Date.now()));
    });
  };
  setTimeout(attempt, 1000);  // the stranger is in place first
  setTimeout(() => {
    say('SIEGE ' + kind + ' count=' + count + ' opened=' + opened + ' max_open=' + maxOpen + (back ? '' : ' NOT BACK tries=' + tries));
    stopped = true;
    say('DONE');
    setTimeout(() => { if (back) back.close(1000); process.exit(0); }, 3000);
  }, seconds * 1000);
}

function run(ws, attack, seconds, normal) {
  let tick = 0;
  const normalTimer = setInterval(() => { if (ws.readyState === WebSocket.OPEN) ws.send(JSON.stringify(normal())); }, 50);
  setTimeout(() => {
    say('ATTACK');
    const t = setInterval(() => {
      if (ws.readyState !== WebSocket.OPEN) return;
      attack(ws, tick++);
    }, 50);
    setTimeout(() => {
      clearInterval(t);
      say('DONE');
      setTimeout(() => { clearInterval(normalTimer); ws.close(1000); process.exit(0); }, 3000);
    }, seconds * 1000);
  }, ATTACK_DELAY_MS);
}

if (mode === 'client') {
  const [port, name, seconds] = [process.argv[3], process.argv[4], Number(process.argv[5])];
  const sieges = { siege_slow: ['slow', 1100], siege_silent: ['silent', 200] };
  const attack = clientAttacks[name] || (sieges[name] && (() => {}));
  if (!attack) { say('no such attack'); process.exit(64); }
  const ws = new WebSocket('ws://127.0.0.1:' + port);
  let token = '';
  ws.on('message', (data) => {
    const text = String(data);
    if (!text.includes('"start"')) return;
    try { token = JSON.parse(text).token || ''; } catch (e) { /* not for us */ }
  });
  if (sieges[name]) {
    let begun = false;
    ws.on('message', (data) => {
      if (begun || !String(data).includes('"state"')) return;
      begun = true;
      setTimeout(() => {
        ws.terminate();  // the link is lost, not left: the host waits for the partner
        say('ATTACK');
        siege(port, sieges[name][0], Number(process.env.SIEGE_COUNT || sieges[name][1]), seconds, token);
      }, ATTACK_DELAY_MS);
    });
  }
  ws.on('open', () => {
    say('OPEN');
    ws.send(JSON.stringify({ type: 'hello', name: 'Joueur 2' }));
  });
  let started = false;
  const startAttack = () => {
    if (started) return;
    started = true;
    run(ws, attack, seconds, () => ({ type: 'input', x: 320, y: 320, direction: 'left', weapon_cat: 'handgun', weapon_id: 1 }));
  };
  // The map-selection attack starts as soon as the lobby is passed; the others once play runs.
  if (name === 'big') ws.on('open', startAttack);
  if (!sieges[name]) ws.on('message', (data) => { if (String(data).includes('"state"')) startAttack(); });
  ws.on('close', (code) => { say('CLOSED ' + code); });
  ws.on('error', (e) => say('ERROR ' + e.message));
} else if (mode === 'server') {
  const [name, seconds] = [process.argv[3], Number(process.argv[4])];
  const attack = serverAttacks[name];
  if (!attack) { say('no such attack'); process.exit(64); }
  const wss = new WebSocket.WebSocketServer({ host: '127.0.0.1', port: 0 });
  wss.on('listening', () => say('PORT ' + wss.address().port));
  wss.on('connection', (ws) => {
    say('CONNECTED');
    ws.on('message', (data) => {
      if (String(data).includes('"hello"')) {
        ws.send(JSON.stringify({ type: 'start', map: 'gdt' }));
        run(ws, attack, seconds, () => ({ type: 'state', host_pos: [300, 300], round: 1, host_health: 100 }));
      }
    });
    ws.on('close', (code) => say('CLOSED ' + code));
  });
} else if (mode === 'rejoin') {
  // Connects to a host whose session is over, without greeting.
  const ws = new WebSocket('ws://127.0.0.1:' + process.argv[3]);
  ws.on('open', () => say('OPEN'));
  ws.on('message', (d) => say('GOT ' + String(d).slice(0, 40)));
  ws.on('close', (code) => { say('CLOSED ' + code); process.exit(0); });
  ws.on('error', (e) => { say('ERROR ' + e.message); process.exit(0); });
  setTimeout(() => process.exit(0), 3000);
} else {
  say('usage: hostile_peer.js client <port> <attack> <s> | server <attack> <s> | rejoin <port>');
  process.exit(64);
}
