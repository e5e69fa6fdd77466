// The WebAssembly module answers every command stream exactly as the native
// engine does: same output and error bytes, same exit status. The streams are
// the signature positions (written out by the signature test), fixed streams
// of errors and odd input, and whole games the module plays against itself
// at level 0, with a take-back rebuilt by RESTART and BOARD. In the deep
// search and in the strong search, bounded by INFO max_node, the answers are
// the same line for line but for the time in each Depth line: positions,
// settings changed between moves, and a short game the module plays against
// itself. The strong search's table is sized from max_memory (256 MiB
// unless the manager sets a bound), so the module's memory grows with it:
// the strong tests note how far. Under renju (the strong search's rule 4)
// the same holds, and the module's forbidden points for black, as the page
// reads them (Module.forbiddenPoints, Module.isForbidden), are the native
// engine's (mavik-forbidden, built beside pbrain-mavik under web/).
//
//   node tests/web/module_matches_native.mjs --native build/pbrain-mavik \
//     --signature-test build/tests/signature_test --module build-web/web/mavik.js \
//     [--forbidden build/web/mavik-forbidden]
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { createRequire } from 'node:module';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { parseArgs } from 'node:util';

const require = createRequire(import.meta.url);
const here = path.dirname(new URL(import.meta.url).pathname);
const rules = require(path.join(here, '../../web/rules.js'));

const { values: options } = parseArgs({
  options: {
    native: { type: 'string', default: 'build/pbrain-mavik' },
    'signature-test': { type: 'string', default: 'build/tests/signature_test' },
    module: { type: 'string', default: 'build-web/web/mavik.js' },
    forbidden: { type: 'string' },
  },
});
const forbiddenTool = options.forbidden ?? path.join(path.dirname(options.native), 'web', 'mavik-forbidden');
const createModule = require(path.resolve(options.module));
// Under Node the loader cannot fetch the .wasm itself: hand it the bytes.
const wasmBinary = fs.readFileSync(path.resolve(options.module).replace(/\.js$/, '.wasm'));

async function freshEngine() {
  return createModule({ wasmBinary });
}

function runNative(input) {
  const run = spawnSync(options.native, [], { input, maxBuffer: 1 << 28 });
  if (run.error) throw run.error;
  return { out: run.stdout, err: run.stderr, status: run.status };
}

// Cuts a stream into the pieces the module is fed: whole lines, one call
// each, or pieces of a fixed number of bytes (lines cut anywhere).
function pieces(input, cut) {
  const bytes = Buffer.from(input, 'latin1');
  if (cut === 'lines') {
    const result = [];
    let start = 0;
    for (let i = 0; i < bytes.length; ++i) {
      if (bytes[i] === 0x0a) {
        result.push(bytes.subarray(start, i + 1));
        start = i + 1;
      }
    }
    if (start < bytes.length) result.push(bytes.subarray(start));
    return result;
  }
  const size = cut === 'whole' ? Math.max(bytes.length, 1) : cut;
  const result = [];
  for (let i = 0; i < bytes.length; i += size) result.push(bytes.subarray(i, i + size));
  return result;
}

// The module's memory, in MiB, as far as the engine has grown it.
let largestMemory = 0;
const memoryOf = (engine) => {
  const mib = engine.HEAPU8.length / (1 << 20);
  largestMemory = Math.max(largestMemory, mib);
  return mib;
};

async function runModule(input, cut) {
  const engine = await freshEngine();
  const out = [];
  const err = [];
  let status = null;
  for (const piece of pieces(input, cut)) {
    const answer = engine.feed(piece);
    out.push(answer.outBytes);
    err.push(answer.errBytes);
    status = answer.status;
  }
  if (status === null) {
    const answer = engine.feed(new Uint8Array(0), { end: true });
    out.push(answer.outBytes);
    err.push(answer.errBytes);
    status = answer.status;
  }
  return { out: Buffer.concat(out), err: Buffer.concat(err), status, memory: memoryOf(engine) };
}

// The time a deep search's Depth line reports is the clock's; the rest of the
// line (and whatever follows it, such as the mark of a level stopped
// part-way) is the search's own.
const depthTime = /^(MESSAGE Depth \d+ value -?\d+ move \d+,\d+ nodes \d+ time )\d+( ms(?: .*)?)$/;
const maskTimes = (out) =>
  out
    .toString('latin1')
    .split('\n')
    .map((line) => line.replace(depthTime, '$1<ms>$2'));

// The deep search's answers: the same lines, time aside, the same standard
// error and exit status. Returns the native engine's output lines.
async function assertSameDeepAnswers(input, cut = 'lines', t = null) {
  const native = runNative(Buffer.from(input, 'latin1'));
  const fed = await runModule(input, cut);
  const nativeLines = maskTimes(native.out);
  assert.deepEqual(maskTimes(fed.out), nativeLines, 'standard output, Depth times aside');
  assert.equal(fed.err.toString('latin1'), native.err.toString('latin1'), 'standard error');
  assert.equal(fed.status, native.status, 'exit status');
  if (t) t.diagnostic(`module memory ${fed.memory} MiB`);
  return nativeLines;
}

async function assertSameAnswers(input, cut = 'lines') {
  const native = runNative(Buffer.from(input, 'latin1'));
  const fed = await runModule(input, cut);
  assert.equal(fed.out.toString('latin1'), native.out.toString('latin1'), 'standard output');
  assert.equal(fed.err.toString('latin1'), native.err.toString('latin1'), 'standard error');
  assert.equal(fed.status, native.status, 'exit status');
  return native;
}

// The signature positions' streams, written by the signature test.
function signatureStreams() {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'mavik-signature-'));
  const run = spawnSync(options['signature-test'], ['--gtest_brief=1'], {
    env: { ...process.env, MAVIK_SIGNATURE_COMMANDS: folder },
    encoding: 'utf8',
  });
  assert.equal(run.status, 0, `the signature test failed:\n${run.stdout}${run.stderr}`);
  const streams = fs
    .readdirSync(folder)
    .sort()
    .map((name) => ({ name: name.replace(/\.txt$/, ''), input: fs.readFileSync(path.join(folder, name), 'latin1') }));
  fs.rmSync(folder, { recursive: true });
  assert.ok(streams.length > 0, 'the signature test wrote no streams');
  return streams;
}

// The deep positions' Depth lines carry the clock's milliseconds.
test('signature positions', async (t) => {
  for (const stream of signatureStreams()) {
    await t.test(stream.name, async (st) => {
      await assertSameDeepAnswers(stream.input, 'lines', stream.name.startsWith('strong_') ? st : null);
    });
  }
});

const fixedStreams = [
  ['errors and help', 'ABOUT\nhelp\nstart\nSTART 15abc\nTURN 7 ,9\nINFO timeout_turn 1.5\nTURN 7,99999999999\nEND\n'],
  ['engine opens on 20 lines', 'START 20\nINFO timeout_turn 0\nBEGIN\nTURN 9,10\nTURN 10,10\nTURN 11,10\nTURN 3,3\nTURN 12,12\nEND\n'],
  ['board block and turns', 'START 15\nINFO timeout_turn 0\nBOARD\n7,7,1\n8,8,2\n6,6,1\n9,9,2\nDONE\nTURN 5,5\nTURN 4,4\n'],
  ['empty board block', 'START 15\nBOARD\nDONE\n'],
  ['restart before start', 'RESTART\nBOARD\nDONE\n'],
  ['bad lines inside a board block', 'START 16\nINFO timeout_turn 0\nBOARD\n7,7\n99,1,1\n7,7,1\n7,7,2\nDOME\n x\nDONE\n'],
  ['settings and rules', 'INFO rule 0\nINFO rule 3\nINFO foo 1\nINFO folder /tmp/BOARD x\nSTART 17\nINFO timeout_turn 0\nINFO rule 0\nBEGIN\nTURN 0,0\n'],
  ['odd bytes', 'AB\u0000OUT\nSTART\u00ff 15\n\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\r\nABCDEFGHIJKLMNOPQRSTUVWXYZ\nINFO \u00c3\u00a9 1\n'],
  ['end of input inside a board block', 'START 15\nINFO timeout_turn 0\nBOARD\n7,7,1\n'],
  ['last line without its line end', 'START 15\nINFO timeout_turn 0\nTURN 7,7'],
];

test('fixed streams, fed in whole lines and in pieces', async (t) => {
  for (const [name, input] of fixedStreams) {
    for (const cut of ['lines', 'whole', 1, 7]) {
      await t.test(`${name} (${cut})`, async () => {
        await assertSameAnswers(input, cut);
      });
    }
  }
});

const moveLine = /^(\d+),(\d+)$/;

function reply(answer) {
  assert.equal(answer.status, null, `the engine ended: ${answer.out.join(' | ')}`);
  const moves = answer.out.filter((line) => moveLine.test(line));
  assert.equal(moves.length, 1, `one move expected, got: ${answer.out.join(' | ')}`);
  const [, x, y] = moveLine.exec(moves[0]);
  return [Number(x), Number(y)];
}

// Two modules play one game until a five, a full board or `plies` stones;
// each keeps the stream it was fed. The first then takes back its last two
// moves (RESTART and a BOARD block of the stones before them) and plays on a
// little. The settings are level 0's, or `settings` after START; renju comes
// after them, as the engine takes it only once the strong search is set, and
// then no black move may stand on a forbidden point.
async function playGame(size, rule, { settings = 'INFO timeout_turn 0\n', plies = Infinity } = {}) {
  const first = await freshEngine();
  const second = await freshEngine();
  const setup =
    rule === rules.renju ? `START ${size}\n${settings}INFO rule ${rule}\n` : `START ${size}\nINFO rule ${rule}\n${settings}`;
  const streams = [setup + 'BEGIN\n', setup];
  first.feed(setup);
  second.feed(setup);
  const board = new Array(size * size).fill(0);
  const moves = [];
  let [x, y] = reply(first.feed('BEGIN\n'));
  let side = 1;
  while (true) {
    assert.equal(board[y * size + x], 0, `${x},${y} is taken`);
    if (rule === rules.renju && side === 1) {
      assert.ok(!first.isForbidden(board, size, x, y), `black played ${x},${y}, a forbidden point`);
    }
    board[y * size + x] = side;
    moves.push([x, y]);
    if (rules.fiveThrough(board, size, x, y, rule) || rules.isFull(board) || moves.length >= plies) break;
    side = 3 - side;
    const engine = side === 1 ? first : second;
    const command = `TURN ${x},${y}\n`;
    streams[side - 1] += command;
    [x, y] = reply(engine.feed(command));
  }
  // Rebuild the first engine's position without the last two moves, as the
  // page's take-back does: the time again after RESTART (which measures the
  // engine's speed anew; the other settings hold across it), then the stones
  // in the order played, the first engine's (it moved first) numbered 1.
  const kept = moves.slice(0, Math.max(1, moves.length - 2));
  const time = settings.split('\n').find((line) => line.startsWith('INFO timeout_turn '));
  const takeBack =
    `RESTART\n${time}\nBOARD\n` +
    kept.map(([cx, cy], i) => `${cx},${cy},${i % 2 === 0 ? 1 : 2}\n`).join('') +
    'DONE\n';
  streams[0] += takeBack + 'END\n';
  return { moves, streams, five: rules.fiveThrough(board, size, x, y, rule) };
}

test('whole games at level 0', async (t) => {
  for (const [size, rule] of [[15, 1], [20, 0], [17, 1]]) {
    await t.test(`${size} lines, rule ${rule}`, async () => {
      const game = await playGame(size, rule);
      assert.ok(game.moves.length > 8, 'the game was too short to mean much');
      t.diagnostic(`${game.moves.length} moves, ${game.five ? 'won by five' : 'drawn'}`);
      for (const stream of game.streams) {
        const native = await assertSameAnswers(stream);
        assert.ok(native.out.length > 0);
      }
    });
  }
});

// Positions as BOARD blocks: stones of the side to move, the engine's, are 1.
const boardBlock = (stones) =>
  'BOARD\n' + stones.map(([x, y, side]) => `${x},${y},${side}\n`).join('') + 'DONE\n';
const deep = 'INFO deep_search 1\nINFO max_node 20000\n';

const deepStreams = [
  ['four stones', `START 15\n${deep}` + boardBlock([[7, 7, 1], [8, 8, 2], [7, 8, 1], [6, 6, 2]])],
  [
    'quiet, seven stones',
    `START 15\n${deep}` + boardBlock([[7, 7, 2], [8, 8, 1], [8, 6, 2], [6, 8, 1], [9, 7, 2], [7, 9, 1], [6, 6, 2]]),
  ],
  [
    // The node budget stops a level part way: the move's value is not the
    // last Depth line's.
    'a level cut short',
    `START 15\n${deep}` +
      boardBlock([[7, 7, 1], [8, 7, 2], [7, 8, 1], [8, 8, 2], [6, 9, 1], [9, 6, 2], [5, 10, 2], [10, 9, 1]]),
  ],
  [
    'a win found on the way down, five or more, 17 lines',
    `START 17\nINFO rule 0\n${deep}` +
      boardBlock([
        [8, 8, 2], [9, 9, 1], [9, 8, 2], [10, 7, 1], [7, 9, 2], [8, 10, 1], [10, 10, 2], [11, 9, 1], [7, 7, 2],
      ]),
  ],
  ['corners of 16 lines', `START 16\nINFO rule 0\n${deep}` + boardBlock([[0, 0, 2], [1, 1, 1], [15, 15, 2], [14, 14, 1], [0, 15, 2]])],
  [
    'settings changed between moves',
    `START 15\n${deep}` +
      boardBlock([[7, 7, 1], [8, 8, 2], [7, 8, 1], [6, 6, 2]]) +
      'TURN 7,10\nINFO max_depth 1\nTURN 9,9\nINFO max_depth 0\nINFO max_node 5000\nTURN 10,10\n' +
      'INFO deep_search 0\nINFO timeout_turn 0\nTURN 5,5\nINFO deep_search 1\nTURN 4,4\nEND\n',
  ],
];

test('deep search bounded by nodes: positions', async (t) => {
  for (const [name, input] of deepStreams) {
    for (const cut of ['lines', 7]) {
      await t.test(`${name} (${cut})`, async () => {
        const lines = await assertSameDeepAnswers(input, cut);
        assert.ok(
          lines.some((line) => line.startsWith('MESSAGE Depth ')),
          `no Depth line: ${lines.join(' | ')}`,
        );
      });
    }
  }
});

test('deep search bounded by nodes: a short game', async (t) => {
  // The page's settings, and a node budget. After the take-back only the time
  // is sent again: the deep search and its budget hold across RESTART.
  const settings = 'INFO timeout_match 0\nINFO timeout_turn 1000\n' + deep;
  const game = await playGame(15, 1, { settings, plies: 14 });
  t.diagnostic(`${game.moves.length} moves`);
  for (const stream of game.streams) {
    const lines = await assertSameDeepAnswers(stream);
    assert.ok(lines.some((line) => line.startsWith('MESSAGE Depth ')), `no Depth line: ${lines.join(' | ')}`);
  }
});

// The strong search at a node budget: positions where it plays at once (the
// centre, a five, the block of a five) or searches, on both sizes and
// rules, and its settings changed between moves, down to a memory bound
// that leaves the table a megabyte.
const strong = 'INFO deep_search 2\nINFO max_node 20000\n';

const strongStreams = [
  ['opens in the centre, then answers', `START 17\n${strong}BEGIN\nTURN 9,9\nTURN 7,7\n`],
  ['makes its five', `START 15\n${strong}` + boardBlock([[3, 3, 1], [9, 9, 2], [4, 3, 1], [9, 10, 2], [5, 3, 1], [10, 9, 2], [6, 3, 1], [2, 2, 2]])],
  ['blocks a five', `START 15\n${strong}` + boardBlock([[3, 3, 2], [9, 9, 1], [4, 3, 2], [9, 11, 1], [5, 3, 2], [12, 12, 1], [6, 3, 2]])],
  ['quiet, seven stones', `START 15\n${strong}` + boardBlock([[7, 7, 2], [8, 8, 1], [8, 6, 2], [6, 8, 1], [9, 7, 2], [7, 9, 1], [6, 6, 2]])],
  [
    'five or more, 20 lines',
    `START 20\nINFO rule 0\n${strong}` +
      boardBlock([[9, 9, 2], [10, 10, 1], [10, 9, 2], [11, 8, 1], [8, 10, 2], [9, 11, 1], [11, 11, 2], [12, 10, 1], [8, 8, 2]]),
  ],
  [
    'settings changed between moves',
    `START 16\n${strong}` +
      boardBlock([[7, 7, 1], [8, 8, 2], [7, 8, 1], [6, 6, 2]]) +
      'TURN 0,15\nINFO max_depth 2\nTURN 15,0\nINFO max_depth 0\nINFO max_node 5000\nINFO max_memory 1000\n' +
      'TURN 15,15\nINFO deep_search 1\nTURN 0,0\nINFO deep_search 2\nINFO max_memory 67108864\nTURN 1,14\nEND\n',
  ],
];

test('strong search bounded by nodes: positions', async (t) => {
  for (const [name, input] of strongStreams) {
    for (const cut of ['lines', 7]) {
      await t.test(`${name} (${cut})`, async (st) => {
        const lines = await assertSameDeepAnswers(input, cut, st);
        assert.ok(lines.some((line) => moveLine.test(line)), `no move: ${lines.join(' | ')}`);
      });
    }
  }
});

// The module has no threads: it takes INFO thread_num and searches on one,
// so that on four it answers as the native engine on one.
test('strong search: the thread count taken and searched on one thread', async () => {
  const board = boardBlock([[7, 7, 2], [8, 8, 1], [8, 6, 2], [6, 8, 1], [9, 7, 2], [7, 9, 1], [6, 6, 2]]);
  const native = runNative(Buffer.from(`START 15\nINFO thread_num 1\n${strong}${board}`, 'latin1'));
  const fed = await runModule(`START 15\nINFO thread_num 4\n${strong}${board}`, 'lines');
  assert.deepEqual(maskTimes(fed.out), maskTimes(native.out), 'standard output, Depth times aside');
  assert.equal(fed.status, native.status, 'exit status');
});

test('strong search bounded by nodes: a short game', async (t) => {
  const settings = 'INFO timeout_match 0\nINFO timeout_turn 1000\n' + strong;
  const game = await playGame(20, 1, { settings, plies: 14 });
  t.diagnostic(`${game.moves.length} moves`);
  for (const stream of game.streams) {
    const lines = await assertSameDeepAnswers(stream, 'lines', t);
    assert.ok(lines.some((line) => line.startsWith('MESSAGE Depth ')), `no Depth line: ${lines.join(' | ')}`);
  }
});

// ---- Renju --------------------------------------------------------------

// The strong search under renju: black to move beside its own three-three
// point (7,6), and beside a four-three-three (7,9), each the move it plays
// under rule 1; white under renju; the rule refused before the strong search
// is set; and renju left with a notice when another search takes over.
const renju = `INFO deep_search 2\nINFO max_node 20000\nINFO rule ${rules.renju}\n`;
const threeThree = [[5, 6, 1], [0, 0, 2], [6, 6, 1], [14, 0, 2], [7, 7, 1], [0, 14, 2], [7, 8, 1], [14, 14, 2]];

const renjuStreams = [
  { name: 'black beside its three-three point', input: `START 15\n${renju}` + boardBlock(threeThree), shunned: '7,6' },
  {
    name: 'black beside a four-three-three, 17 lines',
    input:
      `START 17\n${renju}` +
      boardBlock([[9, 7, 1], [0, 0, 2], [8, 8, 1], [16, 0, 2], [4, 9, 1], [0, 16, 2], [5, 9, 1], [16, 16, 2],
        [6, 9, 1], [1, 1, 2], [8, 10, 1], [15, 1, 2], [9, 11, 1], [3, 9, 2]]),
    shunned: '7,9',
  },
  {
    name: 'white under renju',
    input: `START 15\n${renju}` + boardBlock([[5, 6, 2], [0, 0, 1], [6, 6, 2], [14, 0, 1], [7, 7, 2], [0, 14, 1], [7, 8, 2]]),
  },
  {
    name: 'the rule before the strong search',
    input: 'START 15\nINFO rule 4\nINFO deep_search 2\nINFO max_node 5000\nBEGIN\n',
    says: "MESSAGE Unknown value '4' in key 'rule'",
  },
  {
    name: 'another search leaves renju',
    input:
      `START 15\n${renju}BEGIN\nINFO deep_search 1\nTURN 0,14\nINFO deep_search 2\nINFO rule 4\nTURN 14,0\n` +
      'INFO rule 0\nINFO deep_search 0\nINFO timeout_turn 0\nTURN 0,0\nEND\n',
    says: 'MESSAGE Renju is played by the strong search only: rule 1',
  },
];

test('renju in the strong search bounded by nodes: positions', async (t) => {
  for (const { name, input, shunned, says } of renjuStreams) {
    await t.test(name, async () => {
      const lines = await assertSameDeepAnswers(input, 'lines');
      const moves = lines.filter((line) => moveLine.test(line));
      assert.ok(moves.length > 0, `no move: ${lines.join(' | ')}`);
      if (shunned) assert.ok(!moves.includes(shunned), `black played its forbidden point ${shunned}`);
      if (says) assert.ok(lines.includes(says), `no "${says}": ${lines.join(' | ')}`);
    });
  }
});

test('renju in the strong search bounded by nodes: a short game', async (t) => {
  const settings = 'INFO timeout_match 0\nINFO timeout_turn 1000\n' + strong;
  const game = await playGame(15, rules.renju, { settings, plies: 24 });
  t.diagnostic(`${game.moves.length} moves`);
  for (const stream of game.streams) {
    const lines = await assertSameDeepAnswers(stream, 'lines');
    assert.ok(!lines.some((line) => line.includes('Unknown value')), lines.join(' | '));
  }
});

// Positions as rows, as in the page's tests: character x of row y is cell
// (x, y), 'x' black, 'o' white; the forbidden points as "x,y", row by row.
function drawn(size, rows) {
  const board = new Array(size * size).fill(0);
  rows.forEach((row, y) => {
    [...row].forEach((c, x) => {
      if (c === 'x') board[y * size + x] = 1;
      if (c === 'o') board[y * size + x] = 2;
    });
  });
  return board;
}

// The native engine's forbidden points of each position, in one run.
function nativeForbidden(positions) {
  const input = positions
    .map(({ size, board }) => {
      const stones = [];
      for (let y = 0; y < size; ++y) {
        for (let x = 0; x < size; ++x) if (board[y * size + x]) stones.push(`${x},${y},${board[y * size + x]}\n`);
      }
      return `POSITION ${size}\n${stones.join('')}DONE\n`;
    })
    .join('');
  const run = spawnSync(forbiddenTool, [], { input, encoding: 'utf8' });
  if (run.error) throw run.error;
  assert.equal(run.status, 0, run.stderr);
  const lines = run.stdout.split('\n');
  assert.equal(lines.pop(), '');
  assert.equal(lines.length, positions.length);
  return lines.map((line) => (line === '' ? [] : line.split(' ')));
}

// The module's, as the page asks: the list, and each point on its own.
function moduleForbidden(engine, { size, board }) {
  const points = engine.forbiddenPoints(board, size).map(([x, y]) => `${x},${y}`);
  const each = [];
  for (let y = 0; y < size; ++y) {
    for (let x = 0; x < size; ++x) if (engine.isForbidden(board, size, x, y)) each.push(`${x},${y}`);
  }
  assert.deepEqual(each, points, 'isForbidden point by point, as forbiddenPoints lists them');
  for (const [x, y] of [[-1, 0], [0, -1], [size, 0], [0, size]]) assert.equal(engine.isForbidden(board, size, x, y), false);
  return points;
}

const forbiddenPositions = [
  { name: 'three-three', size: 15, rows: ['', '', '', '.........xx', '...........x', '...........x'], points: ['11,3'] },
  { name: 'the same in white', size: 15, rows: ['', '', '', '.........oo', '...........o', '...........o'], points: [] },
  { name: 'a three blocked at one end', size: 15, rows: ['', '', '', '........oxx', '...........x', '...........x'], points: [] },
  {
    name: 'four-four on two lines',
    size: 15,
    rows: ['', '', '', '', '', '', '', '..xxx', '', '......x', '......x', '......x'],
    points: ['6,7'],
  },
  { name: 'four-four on one line', size: 15, rows: [...new Array(12).fill(''), '....x.x.x.x'], points: ['7,12'] },
  { name: 'overline', size: 15, rows: ['', '..xxx.xx'], points: ['5,1'] },
  {
    // Black's row 1,7 to 3,7 becomes a straight four only on 4,7, an
    // overline down column 4: 3,7 makes one real three and is allowed.
    name: 'a false three',
    size: 15,
    rows: ['', '', '', '....x', '....x', '....x', '....x', '.xx', '....x', '...x', '...x'],
    points: ['4,7'],
  },
  {
    name: 'a five that makes two threes',
    size: 15,
    rows: ['', '', '', '', '', '', '', '.........x', '........x', '...xxxx', '........x', '.........x'],
    points: [],
  },
  {
    name: 'one stone short of it: four-three-three',
    size: 15,
    rows: ['', '', '', '', '', '', '', '.........x', '........x', '....xxx', '........x', '.........x'],
    points: ['7,9'],
  },
  {
    // The row's three against the last column is open towards the middle;
    // the column's against the last row cannot become a straight four.
    name: 'threes by the edges of 20 lines',
    size: 20,
    rows: [...new Array(16).fill(''), '................xx', '..................x', '..................x'],
    points: ['18,16'],
  },
  {
    name: 'no open three against the last row',
    size: 20,
    rows: [...new Array(17).fill(''), '................xx', '..................x', '..................x'],
    points: [],
  },
];

// Dense positions drawn at random (a fixed sequence) round the centre.
function randomPositions(count) {
  let s = 12345;
  const next = () => {
    s = (s * 1103515245 + 12345) % 2147483648;
    return s / 2147483648;
  };
  const positions = [];
  for (let i = 0; i < count; ++i) {
    const size = 15 + (i % 6);
    const board = new Array(size * size).fill(0);
    const low = Math.floor(size / 2) - 5;
    for (let y = low; y < low + 11; ++y) {
      for (let x = low; x < low + 11; ++x) {
        const r = next();
        board[y * size + x] = r < 0.22 ? 1 : r < 0.36 ? 2 : 0;
      }
    }
    positions.push({ name: `random ${i + 1} on ${size} lines`, size, board });
  }
  return positions;
}

test("black's forbidden points: the module's and the native engine's", async (t) => {
  if (!fs.existsSync(forbiddenTool)) assert.fail(`${forbiddenTool} is missing: build it (cmake --build build --target mavik-forbidden)`);
  const engine = await freshEngine();
  const drawnPositions = forbiddenPositions.map((p) => ({ ...p, board: drawn(p.size, p.rows.map((row) => row.padEnd(p.size, '.'))) }));
  const positions = [...drawnPositions, ...randomPositions(36)];
  const native = nativeForbidden(positions);
  let found = 0;
  for (const [i, position] of positions.entries()) {
    await t.test(position.name, () => {
      const points = moduleForbidden(engine, position);
      assert.deepEqual(points, native[i], 'the native engine');
      if (position.points) assert.deepEqual(points, position.points, 'as drawn');
      found += points.length;
    });
  }
  assert.ok(found > 40, `only ${found} forbidden points in all`);
  t.diagnostic(`${found} forbidden points`);
  // The module's game is untouched by the questions.
  assert.deepEqual(engine.feed('ABOUT\n').status, null);
});

test('largest module memory', (t) => {
  t.diagnostic(`${largestMemory} MiB`);
});
