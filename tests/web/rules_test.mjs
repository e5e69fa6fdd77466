// The page's judge: which rows of stones end a game under each rule, and
// under renju which black stones lose on a forbidden point, read by the
// WebAssembly module as the page reads them (those cases are skipped where
// the module is not built).
//   node tests/web/rules_test.mjs [--module build-web/web/mavik.js]
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createRequire } from 'node:module';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { parseArgs } from 'node:util';

const require = createRequire(import.meta.url);
const rules = require('../../web/rules.js');
const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const { values: options } = parseArgs({ options: { module: { type: 'string' } } });

// Rows drawn as in the engine's tests: character x of row y is cell (x, y),
// 'x' side 1 (black), 'o' side 2 (white); '*' marks the stone just played
// by side 1, '@' one just played by side 2.
function board(rows) {
  const size = rows.length;
  const cells = new Array(size * size).fill(0);
  let last = null;
  rows.forEach((row, y) => {
    [...row].forEach((c, x) => {
      if (c === 'x' || c === '*') cells[y * size + x] = 1;
      if (c === 'o' || c === '@') cells[y * size + x] = 2;
      if (c === '*' || c === '@') last = [x, y];
    });
  });
  return { cells, size, last };
}

const empty = '...............';
const padded = (rows) => [...rows, ...new Array(15 - rows.length).fill(empty)];

const cases = [
  { name: 'five across', rows: ['xx*xx..........'], five: { 0: 5, 1: 5, 4: 5 } },
  { name: 'five down on the edge', rows: ['x', 'x', 'x', 'x', '*'].map((c) => c + empty.slice(1)), five: { 0: 5, 1: 5, 4: 5 } },
  {
    name: 'five on a diagonal',
    rows: ['x..............', '.x.............', '..*............', '...x...........', '....x..........'],
    five: { 0: 5, 1: 5, 4: 5 },
  },
  {
    name: 'five on the other diagonal',
    rows: ['....x..........', '...x...........', '..*............', '.x.............', 'x..............'],
    five: { 0: 5, 1: 5, 4: 5 },
  },
  { name: 'four is not five', rows: ['.x*xx..........'], five: { 0: null, 1: null, 4: null } },
  { name: 'six wins only under rule 0', rows: ['xxx*xx.........'], five: { 0: 6, 1: null, 4: null } },
  { name: 'a broken row is not five', rows: ['xx*x.x.........'], five: { 0: null, 1: null, 4: null } },
  { name: 'stones of the other side do not count', rows: ['xx*xo..........'], five: { 0: null, 1: null, 4: null } },
  {
    name: 'an overline across and a five down: the five wins under both rules',
    rows: ['...x...........', '...x...........', 'xxx*xx.........', '...x...........', '...x...........'],
    five: { 0: 6, 1: 5, 4: 5 },
  },
  // Under renju white's overline wins as under rule 0; black's does not.
  { name: "white's five", rows: ['oo@oo..........'], five: { 0: 5, 1: 5, 4: 5 } },
  { name: "white's six wins under rules 0 and renju", rows: ['ooo@oo.........'], five: { 0: 6, 1: null, 4: 6 } },
  { name: "white's seven on the edge", rows: ['o', 'o', 'o', '@', 'o', 'o', 'o'].map((c) => c + empty.slice(1)), five: { 0: 7, 1: null, 4: 7 } },
];

test('a row ends the game when the rule says so', async (t) => {
  for (const c of cases) {
    await t.test(c.name, () => {
      const { cells, size, last } = board(padded(c.rows));
      const side = cells[last[1] * size + last[0]];
      for (const rule of [0, 1, rules.renju]) {
        const run = rules.fiveThrough(cells, size, last[0], last[1], rule);
        assert.equal(run ? run.length : null, c.five[rule], `rule ${rule}`);
        for (const [x, y] of run ?? []) assert.equal(cells[y * size + x], side);
      }
    });
  }
});

test('an empty point has no five, and a full board is full', () => {
  const { cells, size } = board(padded(['xxxx...........']));
  assert.equal(rules.fiveThrough(cells, size, 4, 0, 0), null);
  assert.equal(rules.isFull(cells), false);
  assert.equal(rules.isFull(new Array(size * size).fill(2)), true);
});

// The verdict on a stone: a five first; under renju alone, and for black
// alone, the forbidden test, asked of the point with the stone taken off.
// The test here is a stand-in that answers as told and notes what it saw.
const verdictCases = [
  { name: "black's five under renju", rows: ['xx*xx..........'], rule: 4, says: true, asked: false, verdict: { winner: 1, five: 5 } },
  { name: "black's overline under renju", rows: ['xxx*xx.........'], rule: 4, says: true, asked: true, verdict: { winner: 2, forbidden: true } },
  { name: "black's overline under rule 1", rows: ['xxx*xx.........'], rule: 1, says: true, asked: false, verdict: null },
  { name: "black's overline under rule 0", rows: ['xxx*xx.........'], rule: 0, says: true, asked: false, verdict: { winner: 1, five: 6 } },
  { name: "white's overline under renju", rows: ['ooo@oo.........'], rule: 4, says: true, asked: false, verdict: { winner: 2, five: 6 } },
  { name: 'a black stone on an allowed point', rows: ['..x*...........'], rule: 4, says: false, asked: true, verdict: null },
  { name: 'a black stone on a forbidden point', rows: ['..x*...........'], rule: 4, says: true, asked: true, verdict: { winner: 2, forbidden: true } },
  { name: 'a white stone where black may not play', rows: ['..o@...........'], rule: 4, says: true, asked: false, verdict: null },
  { name: 'a black stone under rule 1', rows: ['..x*...........'], rule: 1, says: true, asked: false, verdict: null },
];

const shownVerdict = (v) => (v && v.five ? { winner: v.winner, five: v.five.length } : v);

test('the verdict on a stone, under each rule', async (t) => {
  for (const c of verdictCases) {
    await t.test(c.name, () => {
      const { cells, size, last } = board(padded(c.rows));
      const before = [...cells];
      const questions = [];
      const isForbidden = (b, s, x, y) => {
        questions.push({ same: b === cells, size: s, at: [x, y], there: b[y * s + x] });
        return c.says;
      };
      const verdict = rules.verdict(cells, size, last[0], last[1], c.rule, isForbidden);
      assert.deepEqual(shownVerdict(verdict), c.verdict);
      assert.deepEqual(questions, c.asked ? [{ same: true, size, at: last, there: 0 }] : []);
      assert.deepEqual(cells, before, 'the stone is back in place');
    });
  }
});

test('the stone is put back when the forbidden test fails', () => {
  const { cells, size, last } = board(padded(['..x*...........']));
  assert.throws(() =>
    rules.verdict(cells, size, last[0], last[1], rules.renju, () => {
      throw new Error('no module');
    }),
  );
  assert.equal(cells[last[1] * size + last[0]], 1);
});

// The same verdicts with the engine's own test, the module's isForbidden, as
// the page asks it: drawn positions on 15 lines, '*' the black stone judged.
const renjuCases = [
  {
    name: 'three-three: black loses',
    rows: ['', '', '', '.........xx*', '...........x', '...........x'],
    winner: 2,
  },
  {
    // White's stone on 8,3 leaves the row's three with one open end.
    name: 'a three blocked at one end is no three: the game goes on',
    rows: ['', '', '', '........oxx*', '...........x', '...........x'],
    winner: null,
  },
  {
    name: 'four-four on one line: black loses',
    rows: ['', '', '', '', '', '', '', '', '', '', '', '', '....x.x*x.x'],
    winner: 2,
  },
  {
    name: 'overline: black loses',
    rows: ['', '..xxx*xx'],
    winner: 2,
  },
  {
    // Its row's three becomes a straight four only on 4,7, which would be an
    // overline down column 4: a false three, and one real three is allowed.
    name: 'a three that can only become a straight four on a forbidden point: the game goes on',
    rows: ['', '', '', '....x', '....x', '....x', '....x', '.xx*', '....x', '...x', '...x'],
    winner: null,
  },
  {
    name: 'a five that also makes two threes: black wins',
    rows: ['', '', '', '', '', '', '', '.........x', '........x', '...xxxx*', '........x', '.........x'],
    winner: 1,
  },
  {
    name: 'the same one stone short of five: four-three-three, black loses',
    rows: ['', '', '', '', '', '', '', '.........x', '........x', '....xxx*', '........x', '.........x'],
    winner: 2,
  },
];

test('renju verdicts with the module\'s forbidden points', async (t) => {
  // Where no module is named, the one built in build-web if it is there.
  const modulePath = path.resolve(options.module ?? path.join(root, 'build-web/web/mavik.js'));
  if (!options.module && !fs.existsSync(modulePath)) {
    t.skip(`no module at ${modulePath}: build it with emscripten (README, Playing in a browser)`);
    return;
  }
  const engine = await require(modulePath)({ wasmBinary: fs.readFileSync(modulePath.replace(/\.js$/, '.wasm')) });
  const isForbidden = (b, s, x, y) => engine.isForbidden(b, s, x, y);
  for (const c of renjuCases) {
    await t.test(c.name, () => {
      const rows = padded(c.rows.map((row) => row.padEnd(15, '.')));
      const { cells, size, last } = board(rows);
      const verdict = rules.verdict(cells, size, last[0], last[1], rules.renju, isForbidden);
      assert.equal(verdict ? verdict.winner : null, c.winner);
      assert.equal(Boolean(verdict && verdict.forbidden), c.winner === 2);
      // White on the same point is never judged by the test.
      const white = board(rows.map((row) => row.replace('*', '@')));
      assert.equal(rules.verdict(white.cells, size, last[0], last[1], rules.renju, isForbidden), null);
    });
  }
});
