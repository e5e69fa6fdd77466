// The page's judge: which rows of stones end a game under each rule.
//   node tests/web/rules_test.mjs
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createRequire } from 'node:module';

const require = createRequire(import.meta.url);
const rules = require('../../web/rules.js');

// Rows drawn as in the engine's tests: character x of row y is cell (x, y),
// 'x' side 1, 'o' side 2; '*' marks the stone just played (side 1).
function board(rows) {
  const size = rows.length;
  const cells = new Array(size * size).fill(0);
  let last = null;
  rows.forEach((row, y) => {
    [...row].forEach((c, x) => {
      if (c === 'x' || c === '*') cells[y * size + x] = 1;
      if (c === 'o') cells[y * size + x] = 2;
      if (c === '*') last = [x, y];
    });
  });
  return { cells, size, last };
}

const empty = '...............';
const padded = (rows) => [...rows, ...new Array(15 - rows.length).fill(empty)];

const cases = [
  { name: 'five across', rows: ['xx*xx..........'], five: { 0: 5, 1: 5 } },
  { name: 'five down on the edge', rows: ['x', 'x', 'x', 'x', '*'].map((c) => c + empty.slice(1)), five: { 0: 5, 1: 5 } },
  {
    name: 'five on a diagonal',
    rows: ['x..............', '.x.............', '..*............', '...x...........', '....x..........'],
    five: { 0: 5, 1: 5 },
  },
  {
    name: 'five on the other diagonal',
    rows: ['....x..........', '...x...........', '..*............', '.x.............', 'x..............'],
    five: { 0: 5, 1: 5 },
  },
  { name: 'four is not five', rows: ['.x*xx..........'], five: { 0: null, 1: null } },
  { name: 'six wins only under rule 0', rows: ['xxx*xx.........'], five: { 0: 6, 1: null } },
  { name: 'a broken row is not five', rows: ['xx*x.x.........'], five: { 0: null, 1: null } },
  { name: 'stones of the other side do not count', rows: ['xx*xo..........'], five: { 0: null, 1: null } },
  {
    name: 'an overline across and a five down: the five wins under both rules',
    rows: ['...x...........', '...x...........', 'xxx*xx.........', '...x...........', '...x...........'],
    five: { 0: 6, 1: 5 },
  },
];

test('a row ends the game when the rule says so', async (t) => {
  for (const c of cases) {
    await t.test(c.name, () => {
      const { cells, size, last } = board(padded(c.rows));
      for (const rule of [0, 1]) {
        const run = rules.fiveThrough(cells, size, last[0], last[1], rule);
        assert.equal(run ? run.length : null, c.five[rule], `rule ${rule}`);
        for (const [x, y] of run ?? []) assert.equal(cells[y * size + x], 1);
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
