// The annotated game that mavik-review writes, read back by a common SGF
// parser (@sabaki/sgf, as viewers read it): the game's moves on the main
// line, each with its review line as comment (the opening's stones with
// c-gomoku-cli's "opening move"), and the engine's choice as a variation
// wherever it differs from the move played.
//
//     node tests/web/review_sgf_test.mjs [--review build/mavik-review]
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import test from 'node:test';
import { fileURLToPath } from 'node:url';
import { parseArgs } from 'node:util';
import sgf from '@sabaki/sgf';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..');
const { values: options } = parseArgs({
  options: { review: { type: 'string', default: path.join(root, 'build', 'mavik-review') } },
});

// "x,y" of the engine from an SGF point ("hh": x from a, y from a).
const cell = (point) => `${point.charCodeAt(0) - 97},${point.charCodeAt(1) - 97}`;

function review(record, nodes, search) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'mavik-review-sgf-'));
  const out = path.join(folder, 'review.sgf');
  const run = spawnSync(options.review, ['--search', search, '--nodes', String(nodes), '--sgf', out, record], {
    encoding: 'utf8',
  });
  assert.equal(run.status, 0, `mavik-review failed:\n${run.stderr}`);
  const text = fs.readFileSync(out, 'utf8');
  fs.rmSync(folder, { recursive: true });
  const lines = run.stdout.split('\n').filter((line) => /^ *\d+ [BW] /.test(line));
  return { text, lines };
}

for (const [name, record, size, rule, search] of [
  ['a 15x15 game under rule 0, the strong search', 'tests/review/blunder_15.sgf', '15', '0', 'strong'],
  ['a 20x20 game under rule 1, the strong search', 'tests/review/long_20_exactly_five.sgf', '20', '1', 'strong'],
  ['a 15x15 game under rule 0, the deep search', 'tests/review/blunder_15.sgf', '15', '0', 'deep'],
]) {
  test(name, () => {
    const { text, lines } = review(path.join(root, record), 3000, search);
    const games = sgf.parse(text);
    assert.equal(games.length, 1);
    const first = games[0];
    assert.deepEqual(first.data.SZ, [size]);
    assert.deepEqual(first.data.RU, [rule]);
    assert.deepEqual(first.data.GM, ['4']);
    // The main line: the first child at every node.
    const moves = [];
    let node = first;
    if (!node.data.B && !node.data.W) node = node.children[0];
    while (node) {
      const colour = node.data.B ? 'B' : 'W';
      moves.push({ colour, move: cell((node.data.B || node.data.W)[0]), comment: node.data.C?.[0] });
      node = node.children[0];
    }
    assert.equal(moves.length, lines.length, 'one move a review line');
    moves.forEach((m, i) => {
      const [, number, colour, played] = lines[i].match(/^ *(\d+) ([BW]) +(\d+,\d+)/);
      assert.equal(Number(number), i + 1);
      assert.equal(m.colour, colour);
      assert.equal(m.move, played);
      const opening = lines[i].endsWith(' opening move');
      assert.equal(m.comment, opening ? 'opening move' : lines[i], `comment of move ${i + 1}`);
      assert.equal(opening, i < 3, `the record's opening is its first three stones (move ${i + 1})`);
    });
    // A variation with the engine's move beside every move that is not it.
    let at = first.data.B || first.data.W ? first : first.children[0];
    let parent = first.data.B || first.data.W ? null : first;
    lines.forEach((line, i) => {
      const [, , colour, played, engine] = line.match(/^ *(\d+) ([BW]) +(\d+,\d+) +(\d+,\d+|-)/);
      const siblings = parent ? parent.children : [at];
      const others = siblings.filter((s) => s !== at).map((s) => cell((s.data[colour] || [])[0] || '``'));
      if (played === engine || engine === '-') {
        assert.deepEqual(others, [], `no variation at move ${i + 1}`);
      } else {
        assert.deepEqual(others, [engine], `the engine's move beside move ${i + 1}`);
      }
      parent = at;
      at = at.children[0];
    });
  });
}
