// The module's analysis entry (Module.analyse), as the page's Analyse view
// runs it in its worker: its reports come in order, on free points, while
// the search runs; its last report is the strong search's own choice at the
// same node budget, as the native engine writes it; a stop asked for ends it
// and leaves the next analysis as it would be; the moves that leave no
// choice are followed; a position that cannot be analysed is refused; and
// the module's game (Module.feed) answers as if no analysis had run.
//
//   node tests/web/analysis_test.mjs --module build-web/web/mavik.js --native build/pbrain-mavik
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { createRequire } from 'node:module';
import fs from 'node:fs';
import path from 'node:path';
import { parseArgs } from 'node:util';

const require = createRequire(import.meta.url);
const { values: options } = parseArgs({
  options: {
    module: { type: 'string', default: 'build-web/web/mavik.js' },
    native: { type: 'string', default: 'build/pbrain-mavik' },
  },
});
const createModule = require(path.resolve(options.module));
// Under Node the loader cannot fetch the .wasm itself: hand it the bytes.
const wasmBinary = fs.readFileSync(path.resolve(options.module).replace(/\.js$/, '.wasm'));
const freshEngine = () => createModule({ wasmBinary });

// A board of `size` lines from [x, y] moves, black first.
function boardOf(size, moves) {
  const board = new Array(size * size).fill(0);
  moves.forEach(([x, y], i) => {
    board[y * size + x] = i % 2 === 0 ? 1 : 2;
  });
  return board;
}

// Positions to analyse: an opening on 15 lines, one on 20 lines under
// exactly five, one under renju with black to move.
const positions = [
  { name: '15 lines, five or more, white to move', size: 15, rule: 0, moves: [[7, 7], [8, 8], [8, 6]] },
  { name: '20 lines, exactly five, black to move', size: 20, rule: 1, moves: [[9, 9], [10, 10], [10, 8], [8, 10]] },
  { name: '15 lines, renju, black to move', size: 15, rule: 4, moves: [[7, 7], [8, 7], [8, 8], [6, 6], [9, 9], [10, 10]] },
];

function isFree(board, size, [x, y]) {
  return Number.isInteger(x) && Number.isInteger(y) && x >= 0 && y >= 0 && x < size && y < size && board[y * size + x] === 0;
}

// Every report well formed: a free point for the move, a line of distinct
// free points from it, the best moves led by it.
function checkReport(report, board, size) {
  assert.ok(['depth', 'tick', 'done'].includes(report.event), report.event);
  assert.ok(Number.isInteger(report.value) && Math.abs(report.value) <= 30000, `value ${report.value}`);
  assert.ok(report.nodes >= 0 && report.ms >= 0);
  assert.ok(isFree(board, size, report.move), `move ${report.move}`);
  assert.deepEqual(report.pv[0], report.move);
  const seen = new Set();
  for (const move of report.pv) {
    assert.ok(isFree(board, size, move), `line move ${move}`);
    assert.ok(!seen.has(`${move}`), `line move ${move} twice`);
    seen.add(`${move}`);
  }
  assert.ok(report.lines.length >= 1 && report.lines.length <= 3);
  assert.deepEqual(report.lines[0].move, report.move);
  for (const line of report.lines) {
    assert.ok(isFree(board, size, line.move));
    assert.ok(['exact', 'at most', 'at least'].includes(line.bound), line.bound);
  }
}

// The native engine's last Depth line for the position at a node budget.
function nativeDepthLine({ size, rule, moves }, nodes) {
  const setup = rule === 4
    ? `START ${size}\nINFO deep_search 2\nINFO rule 4\n`
    : `START ${size}\nINFO rule ${rule}\nINFO deep_search 2\n`;
  const input = `${setup}INFO max_node ${nodes}\nBOARD\n` +
    moves.map(([x, y], i) => `${x},${y},${i % 2 === 0 ? 1 : 2}\n`).join('') + 'DONE\nEND\n';
  const run = spawnSync(options.native, [], { input, encoding: 'latin1' });
  if (run.error) throw run.error;
  const lines = run.stdout.split('\n').filter((line) => line.startsWith('MESSAGE Depth '));
  assert.ok(lines.length > 0, run.stdout);
  return lines[lines.length - 1];
}

test('reports in order on free points; the last is the strong search\'s choice at the budget', async () => {
  const engine = await freshEngine();
  const nodes = 60000;
  for (const position of positions) {
    const { size, rule, moves } = position;
    const board = boardOf(size, moves);
    const reports = [];
    const last = engine.analyse(board, size, rule, { nodes }, (report) => reports.push(report));
    assert.ok(reports.length >= 3, position.name);
    assert.equal(reports[reports.length - 1], last);
    assert.equal(last.event, 'done');
    assert.equal(last.outcome, 'limit', position.name);
    let depth = 0;
    for (const report of reports) {
      checkReport(report, board, size);
      if (report.event === 'depth') {
        assert.equal(report.depth, depth + 1, `${position.name}: the depths in turn`);
        depth = report.depth;
      }
      if (report !== last) assert.equal(report.outcome, 'running');
    }

    // As the native engine's strong search writes it at the same budget:
    // "Depth d value v move x,y nodes n time t ms[ partial] ... pv ...".
    const line = nativeDepthLine(position, nodes);
    const read = /^MESSAGE Depth (\d+) value (-?\d+) move (\d+),(\d+) nodes \d+ time \d+ ms( partial)?.* pv((?: \d+,\d+)*)$/.exec(line);
    assert.ok(read, line);
    const [, d, v, x, y, partial, pv] = read;
    assert.equal(last.depth + (partial ? 1 : 0), Number(d), `${position.name}: ${line}`);
    assert.equal(last.value, Number(v), `${position.name}: ${line}`);
    assert.deepEqual(last.move, [Number(x), Number(y)], `${position.name}: ${line}`);
    if (!partial) assert.equal(last.pv.map((m) => ` ${m}`).join(''), pv, `${position.name}: ${line}`);
  }
});

test('ticks while a depth runs, with the depth and the root move it is at', async () => {
  const engine = await freshEngine();
  const { size, rule, moves } = positions[0];
  const board = boardOf(size, moves);
  const ticks = [];
  engine.analyse(board, size, rule, { nodes: 400000, tickMs: 1 }, (report) => {
    if (report.event === 'tick') ticks.push(report);
  });
  assert.ok(ticks.length > 0, 'no tick in 400000 nodes');
  for (const tick of ticks) {
    checkReport(tick, board, size);
    assert.ok(tick.searching >= 1 && tick.searching <= tick.depth + 1, `searching ${tick.searching} after ${tick.depth}`);
    assert.ok(tick.rootIndex >= -1 && tick.rootIndex < tick.rootCount);
  }
});

test('a stop asked for ends the analysis, and the next one is as a fresh engine\'s', async () => {
  const engine = await freshEngine();
  const { size, rule, moves } = positions[1];
  const board = boardOf(size, moves);
  let depths = 0;
  const stopped = engine.analyse(board, size, rule, { shouldStop: () => depths >= 2 }, (report) => {
    if (report.event === 'depth') depths += 1;
  });
  assert.equal(stopped.outcome, 'stopped');
  assert.ok(stopped.depth >= 2 && stopped.depth <= 3, `stopped at depth ${stopped.depth}`);
  checkReport(stopped, board, size);

  const after = engine.analyse(board, size, rule, { nodes: 30000 });
  const fresh = (await freshEngine()).analyse(board, size, rule, { nodes: 30000 });
  const { ms: _a, ...afterSeen } = after;
  const { ms: _b, ...freshSeen } = fresh;
  assert.deepEqual(afterSeen, freshSeen);
  assert.equal(after.outcome, 'limit');
});

test('moves that leave no choice are followed; a finished game is not analysed', async () => {
  const engine = await freshEngine();
  const cases = [
    { name: 'the empty board', moves: [], outcome: 'limit', first: [7, 7] },
    { name: 'a five to make', moves: [[3, 3], [9, 9], [4, 3], [9, 10], [5, 3], [9, 11], [6, 3], [12, 12]], outcome: 'decided', value: 30000 - 1 },
    { name: 'a four to block', moves: [[0, 0], [3, 3], [2, 3], [4, 3], [14, 14], [5, 3], [0, 14], [6, 3]], outcome: 'limit', first: [7, 3] },
    { name: 'a five on the board', moves: [[3, 3], [9, 9], [4, 3], [9, 10], [5, 3], [9, 11], [6, 3], [12, 12], [7, 3]], outcome: 'over' },
  ];
  for (const c of cases) {
    const board = boardOf(15, c.moves);
    const last = engine.analyse(board, 15, 0, { nodes: 5000 });
    assert.equal(last.outcome, c.outcome, c.name);
    if (c.outcome === 'over') {
      assert.equal(last.move, null, c.name);
      assert.deepEqual(last.pv, []);
      continue;
    }
    assert.ok(isFree(board, 15, last.move), c.name);
    if (c.first) {
      assert.deepEqual(last.pv[0], c.first, c.name);
      assert.deepEqual(last.move, c.first, c.name);
      assert.deepEqual(last.lines, [], `${c.name}: no others beside a move followed`);
      assert.ok(last.pv.length > 1, `${c.name}: the search's line after it`);
    }
    if (c.value !== undefined) assert.equal(last.value, c.value, c.name);
  }
});

test('positions and limits that cannot be analysed are refused, and the engine works on', async () => {
  const engine = await freshEngine();
  const board = boardOf(15, positions[0].moves);
  const refused = [
    ['a board of 14 lines', () => engine.analyse(new Array(196).fill(0), 14, 0, {})],
    ['a board of the wrong length', () => engine.analyse(new Array(200).fill(0), 15, 0, {})],
    ['rule 2', () => engine.analyse(board, 15, 2, {})],
    ['two more black stones', () => engine.analyse(boardOf(15, [[1, 1], [2, 2]]).map((s) => (s === 2 ? 1 : s)), 15, 0, {})],
    ['a side to move of 3', () => engine.analyse(board, 15, 0, { side: 3 })],
    ['nodes below 0', () => engine.analyse(board, 15, 0, { nodes: -1 })],
    ['time not a number', () => engine.analyse(board, 15, 0, { timeMs: 'soon' })],
  ];
  for (const [name, call] of refused) assert.throws(call, RangeError, name);
  const last = engine.analyse(board, 15, 0, { nodes: 5000 });
  checkReport(last, board, 15);
  // The side given overrides the count: white to move with as many stones.
  const even = boardOf(15, positions[1].moves.map(([x, y]) => [x - 2, y - 2]));
  const white = engine.analyse(even, 15, 1, { nodes: 5000, side: 2 });
  const black = engine.analyse(even, 15, 1, { nodes: 5000 });
  checkReport(white, even, 15);
  assert.notDeepEqual([white.value, white.pv], [black.value, black.pv]);
});

test('the module\'s game answers as if no analysis had run', async () => {
  const withoutTimes = (lines) => lines.map((line) => line.replace(/ time \d+ ms/, ''));
  const steps = [
    'START 15\nINFO deep_search 2\nINFO max_node 20000\nINFO rule 1\nBEGIN\n',
    'TURN 8,8\n',
    'TURN 6,6\n',
    'INFO rule 4\nTURN 9,5\n',
  ];
  const alone = await freshEngine();
  const expected = steps.map((text) => withoutTimes(alone.feed(text).out));

  const engine = await freshEngine();
  const board = boardOf(20, positions[1].moves);
  for (let i = 0; i < steps.length; ++i) {
    // An analysis between every two commands, one of them stopped.
    let reports = 0;
    engine.analyse(board, 20, 1, { nodes: 20000, shouldStop: () => i === 2 && reports >= 2 }, () => {
      reports += 1;
    });
    const answer = engine.feed(steps[i]);
    assert.equal(answer.status, null);
    assert.deepEqual(withoutTimes(answer.out), expected[i], steps[i]);
  }
});
