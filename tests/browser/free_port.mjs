// A loopback port for a sign the tests start: picked at random below the
// kernel's ephemeral range (where outgoing connections take their source
// ports and could take this one before the sign listens), and bindable now.
import { createServer } from 'node:net';
import { readFileSync } from 'node:fs';

const kLowest = 20000;

function ephemeralStart() {
  try {
    const low = parseInt(readFileSync('/proc/sys/net/ipv4/ip_local_port_range', 'utf8'), 10);
    return low > kLowest + 1000 ? low : 32768;
  } catch {
    return 32768;
  }
}

function bindable(port) {
  return new Promise((resolve) => {
    const server = createServer();
    server.once('error', () => resolve(false));
    server.listen(port, '127.0.0.1', () => server.close(() => resolve(true)));
  });
}

export async function freePort() {
  const span = ephemeralStart() - kLowest;
  for (let attempt = 0; attempt < 200; attempt++) {
    const port = kLowest + Math.floor(Math.random() * span);
    if (await bindable(port)) return port;
  }
  throw new Error('no free port');
}
