// The review of web/review.js: its reading of records in the three formats
// (the opening an SGF record marks, and its messages for records it cannot
// review), and its review run on the WebAssembly module in the strong and
// the deep search, move for move the native review tool's. The records
// reviewed are the committed game (its first three stones c-gomoku-cli's
// opening) and forms of it: as PSQ on a larger board, under the other rule,
// as a list that goes on after the five, and as the second game of a file
// with variations.
//
//   node tests/web/review_test.mjs --module build-web/web/mavik.js --review build/mavik-review
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { createRequire } from 'node:module';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { parseArgs } from 'node:util';

const require = createRequire(import.meta.url);
const here = path.dirname(new URL(import.meta.url).pathname);
const rules = require(path.join(here, '../../web/rules.js'));
const review = require(path.join(here, '../../web/review.js'));

const { values: options } = parseArgs({
  options: {
    module: { type: 'string', default: 'build-web/web/mavik.js' },
    review: { type: 'string', default: 'build/mavik-review' },
  },
});

const gameText = fs.readFileSync(path.join(here, 'review_game.sgf'), 'utf8');
const game = review.parseRecord(gameText);
const letters = 'abcdefghijklmnopqrst';
const sgf = (moves, head = 'FF[4]GM[4]SZ[15]') =>
  `(;${head}${moves.map(([x, y], i) => `;${i % 2 === 0 ? 'B' : 'W'}[${letters[x]}${letters[y]}]`).join('')})`;

function readError(text, readOptions) {
  try {
    review.parseRecord(text, readOptions);
  } catch (error) {
    assert.equal(error.name, 'RecordError', error.stack);
    return error.message;
  }
  assert.fail(`read without complaint: ${JSON.stringify(text)}`);
}

test('SGF: size, rule, moves from a..; the game chosen by number; the main line of variations', () => {
  assert.equal(game.format, 'SGF');
  assert.equal(game.size, 15);
  assert.equal(game.rule, 0);
  assert.equal(game.moves.length, 29);
  assert.deepEqual(game.moves.slice(0, 3), [[7, 7], [9, 9], [10, 10]]);
  assert.deepEqual(game.moves[28], [8, 10]);
  assert.equal(game.opening, 3);

  const file = '(;GM[4]SZ[20]RU[1];B[jj]C[a [note\\] here];W[kk])\n\n(;GM[4]SZ[17];B[aa];W[qq];B[pa])\n';
  const first = review.parseRecord(file);
  assert.deepEqual([first.size, first.rule, first.moves, first.games, first.game], [20, 1, [[9, 9], [10, 10]], 2, 1]);
  assert.equal(first.opening, 0, 'another comment marks no opening');
  const second = review.parseRecord(file, { game: 2 });
  assert.deepEqual([second.size, second.rule, second.moves], [17, 0, [[0, 0], [16, 16], [15, 0]]]);
  assert.match(readError(file, { game: 3 }), /no game 3.*2 games/);

  // No SZ: 15 lines. Variations: the first at each branch.
  assert.equal(review.parseRecord('(;GM[4];B[hh])').size, 15);
  const branched = review.parseRecord('(;GM[4]SZ[15];B[hh];W[ii](;B[jj];W[kk](;B[ll])(;B[aa]))(;B[bb]))');
  assert.deepEqual(branched.moves, [[7, 7], [8, 8], [9, 9], [10, 10], [11, 11]]);

  // The opening: the moves from the first whose node has the comment
  // "opening move", before or after the move; a mark later on counts not.
  const openings = [
    ['(;GM[4]SZ[15];C[opening move]B[hh];W[ii]C[ opening move ];B[jj]C[12ms];W[kk]C[opening move])', 2],
    ['(;GM[4]SZ[15];B[hh];W[ii]C[opening move])', 0],
    ['(;GM[4]SZ[15];B[hh]C[opening move])', 1],
  ];
  for (const [text, opening] of openings) assert.equal(review.parseRecord(text).opening, opening, text);
  assert.equal(review.parseRecord('7,7\n8,8\n').opening, 0);
  assert.equal(review.parseRecord('Piskvorky 15x15, 11:11, 0\n8,8,0\n').opening, 0);
});

test('PSQ: moves from 1, ending at the first other line; plain lists on the chosen board', () => {
  const psq = review.parseRecord('Piskvorky 20x20, 11:11, 0\r\n10,10,500\r\n11,12,0\r\n1,20,3\r\n-1\r\n5,5,0\r\npbrain-x.exe\r\n');
  assert.deepEqual([psq.format, psq.size, psq.rule, psq.moves], ['PSQ', 20, 0, [[9, 9], [10, 11], [0, 19]]]);
  const plain = review.parseRecord('7,7\n\n 8,8 \n16,0\n', { size: 17 });
  assert.deepEqual([plain.format, plain.size, plain.rule, plain.moves], ['plain', 17, 0, [[7, 7], [8, 8], [16, 0]]]);
  assert.equal(review.parseRecord('7,7\n').size, 15);
  // A record without a rule takes the one given; an SGF's RU holds.
  assert.equal(review.parseRecord('7,7\n', { rule: 1 }).rule, 1);
  assert.equal(psq.rule, 0);
  assert.equal(review.parseRecord('Piskvorky 15x15, 11:11, 0\n8,8,0\n', { rule: 1 }).rule, 1);
  assert.equal(review.parseRecord('(;GM[4]SZ[15];B[hh])', { rule: 1 }).rule, 1);
  assert.equal(review.parseRecord('(;GM[4]SZ[15]RU[0];B[hh])', { rule: 1 }).rule, 0);
});

test('records that cannot be reviewed are refused with a message saying why', () => {
  assert.match(readError(''), /empty/);
  assert.match(readError('  \n\n'), /empty/);
  assert.match(readError('7,7\n8,8\nhello\n'), /Line 3 "hello" is not a move/);
  assert.match(readError('7,7\n15,3\n'), /move 2 at 15,3 is off the 15 × 15 board/);
  assert.match(readError('7,7\n8,8\n7,7\n'), /move 3 at 7,7 is on a taken point/);
  assert.match(readError('7,7\n', { size: 14 }), /14 × 14/);
  assert.match(readError('(;GM[4]SZ[21];B[hh])'), /21 × 21/);
  assert.match(readError('(;GM[4]SZ[15]RU[4];B[hh])'), /rule RU\[4\]/);
  assert.match(readError('(;GM[1]SZ[15];B[hh])'), /not gomoku/);
  assert.match(readError('(;GM[4]SZ[15];B[hh];B[ii])'), /move 2 is B, but W is to move/);
  assert.match(readError('(;GM[4]SZ[15];W[hh])'), /move 1 is W, but B is to move/);
  assert.match(readError('(;GM[4]SZ[15];B[hh];W[])'), /move 2 W\[\] is not a point/);
  assert.match(readError('(;GM[4]SZ[15];B[hh];W[pp])'), /move 2 at 15,15 is off/);
  assert.match(readError('(;GM[4]SZ[15];B[hh]'), /ends inside a game/);
  assert.match(readError('(;GM[4]SZ[15]PB[x])'), /no moves/);
  assert.match(readError('Piskvorky 20x19, 11:11, 0\n1,1,0\n'), /20 × 19/);
  assert.match(readError('Piskvorky 20x20, 11:11, 0\n0,4,0\n'), /counts from 1/);
  assert.match(readError('Piskvorky 15x15, 11:11, 0\n'), /no moves/);
});

test('verdicts from the two values, on the scale of each search', () => {
  const strong = review.scales.strong;
  for (const [vb, vp, verdict] of [
    [150, -50, 'inaccuracy'],
    [150, -51, 'mistake'],
    [300, -300, 'mistake'],
    [300, -301, 'blunder'],
    [1200, 300, 'blunder'],
    [29000, 28999, 'missed win'],
    [29983, 29983, 'good'],
    [-28999, -29000, 'lost'],
  ]) {
    assert.equal(review.judge(vb, vp, strong), verdict, `strong: Vb ${vb}, Vp ${vp}`);
  }
  assert.equal(review.judge(100, -512, review.scales.deep), 'lost');
  const cases = [
    [600, 100, 'missed win'],
    [512, 511, 'missed win'],
    [600, 600, 'good'],
    [100, -512, 'lost'],
    [-511, -1015, 'lost'],
    [-512, -1015, 'blunder'],
    [30, 40, 'good'],
    [30, 30, 'good'],
    [30, 10, 'inaccuracy'],
    [30, 9, 'mistake'],
    [30, -30, 'mistake'],
    [30, -31, 'blunder'],
  ];
  for (const [vb, vp, verdict] of cases) assert.equal(review.judge(vb, vp), verdict, `Vb ${vb}, Vp ${vp}`);
});

// ---- The review against the native tool -----------------------------------

const createModule = require(path.resolve(options.module));
const wasmBinary = fs.readFileSync(path.resolve(options.module).replace(/\.js$/, '.wasm'));
const engine = await createModule({ wasmBinary });
const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'mavik-review-test-'));
process.on('exit', () => fs.rmSync(tmp, { recursive: true, force: true }));

function nativeLines(text, nodes, args = [], search = 'strong') {
  assert.ok(fs.existsSync(options.review), `${options.review} is missing: build it first (cmake --build build --target mavik-review)`);
  const file = path.join(tmp, 'record');
  fs.writeFileSync(file, text);
  const out = execFileSync(options.review, ['--search', search, '--nodes', String(nodes), ...args, file], {
    encoding: 'utf8',
    stdio: ['ignore', 'pipe', 'ignore'],
  });
  return out.split('\n').filter((line) => line !== '');
}

// The module's review as the native tool's lines: one a reviewed move, the
// notes of the opening and of moves after a five, the summaries.
function moduleLines(record, nodes, search) {
  const reviewer = new review.Reviewer(record, (text) => engine.feed(text).out, rules, nodes, search);
  const count = review.reviewedCount(rules, record);
  const results = [];
  for (let k = 1; k <= count; ++k) results.push(reviewer.move(k));
  const lines = results.map(review.resultLine);
  const opening = review.openingNote(record);
  if (opening) lines.push(opening);
  if (count < record.moves.length) lines.push(`game goes on after a five at move ${count}: reviewed up to it`);
  return [...lines, review.summaryLine(results, 'B'), review.summaryLine(results, 'W')];
}

function assertSameReview(text, nodes, readOptions = {}, args = [], search = 'strong') {
  const record = review.parseRecord(text, readOptions);
  const native = nativeLines(text, nodes, args, search).filter((line) => !line.startsWith('move colour'));
  assert.deepEqual(moduleLines(record, nodes, search), native);
  return native;
}

test('the committed game, on the module as by the native tool, in either search', () => {
  for (const search of ['strong', 'deep']) {
    const lines = assertSameReview(gameText, 3000, {}, [], search);
    assert.ok(lines.some((line) => / (mistake|inaccuracy|lost|blunder|missed win)(,|$| \()/.test(line)),
      `${search}: some move is found wanting`);
    assert.deepEqual(lines.slice(0, 3), [
      '  1 B   7,7     -      -      - opening move',
      '  2 W   9,9     -      -      - opening move',
      '  3 B 10,10     -      -      - opening move',
    ]);
    assert.ok(lines.includes("moves 1 to 3 are the record's opening: not judged"));
    // The last move is the five: a win in 1 on the search's scale.
    assert.match(lines[28], new RegExp(` ${review.scales[search].win - 1} +-?\\d+ \\w[\\w ]*, win in 1( \\(|$)`));
  }
});

test('the game under exactly five, and at a larger budget', () => {
  assertSameReview(sgf(game.moves, 'FF[4]GM[4]RU[1]SZ[15]'), 3000);
  assertSameReview(sgf(game.moves.slice(0, 16)), 20000);
});

test('the game as PSQ on 20 lines, moved off the centre, under either rule, in either search', () => {
  const psq = `Piskvorky 20x20, 11:11, 0\n${game.moves.map(([x, y]) => `${x + 4},${y + 2},100`).join('\n')}\n-1\n`;
  assertSameReview(psq, 3000);
  assertSameReview(psq, 3000, { rule: 1 }, ['--rule', '1']);
  assertSameReview(psq, 3000, { rule: 1 }, ['--rule', '1'], 'deep');
});

test('a list that goes on after the five: reviewed up to it', () => {
  const after = [...game.moves, [0, 0], [14, 14]];
  const record = review.parseRecord(after.map(([x, y]) => `${x},${y}`).join('\n'));
  assert.equal(review.reviewedCount(rules, record), game.moves.length);
  const lines = assertSameReview(after.map(([x, y]) => `${x},${y}`).join('\n') + '\n', 3000);
  assert.ok(lines.includes(`game goes on after a five at move ${game.moves.length}: reviewed up to it`));
});

test('the second game of a file, its main line', () => {
  const moves = game.moves.slice(0, 12);
  const branched = sgf(moves).replace(/\)$/, '(;B[aa];W[ab])(;B[oo]))');
  const file = `${sgf([[7, 7], [8, 8]])}\n${branched}\n`;
  assert.deepEqual(review.parseRecord(file, { game: 2 }).moves, [...moves, [0, 0], [0, 1]]);
  assertSameReview(file, 3000, { game: 2 }, ['--game', '2']);
});
