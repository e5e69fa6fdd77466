// The page in headless Chromium, played as a person would: cells are found by
// their accessible names and clicked. Every reply of the engine must be a free
// point, a five must end the game, a take-back must restore the position, and
// a click on a taken point or while the engine thinks must change nothing. The
// strong search is the page's default; in it and in the deep search each
// reply's notice tells the depth reached (and, in the strong search, its
// principal variation and any win it proves). The review view, given a
// record, must show every move as build/mavik-review reviews it in the
// search chosen (the strong one by default), the record's opening stones
// unjudged, stepped through by button and by key. Under renju, which only
// the strong search plays, black's forbidden points must be marked while
// black is to move (the module's own reading) and a click on one refused;
// the engine's replies there are scripted where the test draws a position.
// The analysis view must think on the position it shows (the game in play,
// stepped through, a move tried on its board, the reviewed game), show a
// principal variation, a value and best moves while the engine thinks and
// update them, stop at once (with shared memory or by ending its worker),
// and leave the game in play as it was.
// A screenshot of each final board is kept under the build folder.
//
//   node tests/web/browser_test.mjs [--module-dir build-web/web] [--artifacts build/web-test] [--review build/mavik-review]
// The browser: $MAVIK_CHROMIUM, else chromium on the PATH.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { parseArgs } from 'node:util';
import { createRequire } from 'node:module';
import puppeteer from 'puppeteer-core';
import { startServer } from '../../web/serve.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const { values: options } = parseArgs({
  options: {
    'module-dir': { type: 'string', default: path.join(root, 'build-web/web') },
    artifacts: { type: 'string', default: path.join(root, 'build/web-test') },
    review: { type: 'string', default: path.join(root, 'build/mavik-review') },
  },
});

// An engine reply at level 0 takes well under a second; this only keeps a
// broken page from hanging the run.
const replyTimeout = 120000;

function findChromium() {
  if (process.env.MAVIK_CHROMIUM) return process.env.MAVIK_CHROMIUM;
  for (const name of ['chromium', 'chromium-browser', 'google-chrome']) {
    try {
      return execFileSync('sh', ['-c', `command -v ${name}`], { encoding: 'utf8' }).trim();
    } catch {
      // not on the PATH; try the next name
    }
  }
  throw new Error('no chromium found: install it or set MAVIK_CHROMIUM');
}

let server;
let browser;
let userDataDir;
let baseUrl;

before(async () => {
  server = await startServer({ port: 0, moduleDir: path.resolve(options['module-dir']) });
  baseUrl = `http://127.0.0.1:${server.address().port}/`;
  userDataDir = fs.mkdtempSync(path.join(os.tmpdir(), 'mavik-chromium-'));
  const args = [
    '--headless',
    '--disable-gpu',
    '--disable-quic',
    '--no-first-run',
    '--disable-background-networking',
    '--disable-component-update',
    '--disable-sync',
    `--user-data-dir=${userDataDir}`,
  ];
  // Chromium refuses to run as root inside its sandbox.
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  browser = await puppeteer.launch({ executablePath: findChromium(), headless: false, args });
  fs.mkdirSync(options.artifacts, { recursive: true });
});

after(async () => {
  await browser?.close();
  server?.close();
  if (userDataDir) fs.rmSync(userDataDir, { recursive: true, force: true });
});

// With `scripted`, the engine's moves come from a list the test gives
// (window.engineScript.replies, [x, y] each): while it holds one, a command
// with TURN or BEGIN is answered with it at once (or, with hold set, once
// the test releases it) and never reaches the engine. Every command text the
// page sends is kept in window.engineScript.fed.
async function openPage({ scripted = false, sharedMemory = true } = {}) {
  const page = await browser.newPage();
  await page.setViewport({ width: 1280, height: 900 });
  const errors = [];
  // A page that may not share memory with its workers, as one served without
  // cross-origin isolation.
  if (!sharedMemory) await page.evaluateOnNewDocument(() => delete window.SharedArrayBuffer);
  page.on('pageerror', (error) => errors.push(String(error)));
  page.on('console', (message) => {
    if (message.type() === 'error') errors.push(message.text());
  });
  await page.evaluateOnNewDocument((scriptedReplies) => {
    const RealWorker = window.Worker;
    const script = { replies: [], fed: [], hold: false, held: null };
    window.engineScript = script;
    window.Worker = class extends RealWorker {
      postMessage(message) {
        const text = message && typeof message.text === 'string' ? message.text : null;
        if (text !== null) script.fed.push(text);
        if (scriptedReplies && text !== null && /^(TURN|BEGIN)\b/m.test(text) && script.replies.length > 0) {
          const [x, y] = script.replies.shift();
          const answer = () => this.onmessage({ data: { id: message.id, out: [`${x},${y}`], err: [], status: null } });
          if (script.hold) script.held = answer;
          else setTimeout(answer, 0);
          return;
        }
        super.postMessage(message);
      }
    };
  }, scripted);
  await page.goto(baseUrl);
  return { page, errors };
}

// The accessible name of every point, by [y][x].
async function readBoard(page) {
  return page.$$eval('#board [role=row]', (rows) =>
    rows.map((row) => [...row.querySelectorAll('button')].map((b) => b.getAttribute('aria-label'))),
  );
}

const state = (page) =>
  page.$eval('#board', (board) => ({
    phase: board.dataset.phase,
    result: board.dataset.result ?? null,
    status: document.getElementById('status').textContent,
  }));

async function waitUntilSettled(page) {
  await page.waitForFunction(
    () => ['human', 'over', 'failed'].includes(document.getElementById('board').dataset.phase),
    { timeout: replyTimeout },
  );
  const now = await state(page);
  assert.notEqual(now.phase, 'failed', now.status);
  return now;
}

// The button with this accessible name, found in the accessibility tree.
async function point(page, name) {
  const handle = await page.$(`::-p-aria([name="${name}"][role="button"])`);
  assert.ok(handle, `no point named "${name}"`);
  return handle;
}

async function startGame(page, { size, rule, time, first, search = 0 }) {
  await page.select('#size', String(size));
  await page.select('#rule', String(rule));
  await page.select('#search', String(search));
  await page.select('#time', String(time));
  await page.select('#first', first);
  await page.click('#new-game');
  await page.waitForFunction((n) => document.querySelectorAll('#board [role=row]').length === n, {}, size);
  return waitUntilSettled(page);
}

const cellName = (board, x, y) => board[y][x];
const isEmpty = (name) => / empty$/.test(name);
// Empty, though under renju perhaps forbidden for black.
const isFree = (name) => / empty(, forbidden for black)?$/.test(name);

// The points whose names differ between two readings.
function changes(beforeBoard, afterBoard) {
  const changed = [];
  for (let y = 0; y < beforeBoard.length; ++y) {
    for (let x = 0; x < beforeBoard.length; ++x) {
      if (beforeBoard[y][x] !== afterBoard[y][x]) changed.push([x, y]);
    }
  }
  return changed;
}

const withoutMarks = (name) =>
  name.replace(', last move', '').replace(', in the five', '').replace(', forbidden for black', '');

// A player that clicks a free point near the stones, from a fixed sequence.
function makePlayer(seed) {
  let s = seed;
  const next = () => {
    s = (s * 1103515245 + 12345) % 2147483648;
    return s / 2147483648;
  };
  return (board) => {
    const size = board.length;
    const near = [];
    const free = [];
    for (let y = 0; y < size; ++y) {
      for (let x = 0; x < size; ++x) {
        if (!isEmpty(board[y][x])) continue;
        free.push([x, y]);
        let close = false;
        for (let dy = -2; dy <= 2 && !close; ++dy) {
          for (let dx = -2; dx <= 2 && !close; ++dx) {
            const row = board[y + dy];
            close = row !== undefined && row[x + dx] !== undefined && !isEmpty(row[x + dx]);
          }
        }
        if (close) near.push([x, y]);
      }
    }
    const pool = near.length > 0 ? near : free;
    return pool[Math.floor(next() * pool.length)];
  };
}

// One move of the player (by default a click on the point) and the engine's
// reply checked: the player's stone on the point, the engine's on a point
// that was free, nothing else changed but the last-move mark.
async function playMove(page, x, y, humanColour, act = null) {
  const beforeBoard = await readBoard(page);
  assert.ok(isEmpty(cellName(beforeBoard, x, y)));
  if (act) await act();
  else await (await point(page, `${x},${y} empty`)).click();
  const now = await waitUntilSettled(page);
  const afterBoard = await readBoard(page);
  const mine = withoutMarks(cellName(afterBoard, x, y));
  assert.equal(mine, `${x},${y} ${humanColour}, yours`);
  const added = changes(beforeBoard, afterBoard).filter(
    ([cx, cy]) => withoutMarks(beforeBoard[cy][cx]) !== withoutMarks(afterBoard[cy][cx]),
  );
  const replies = added.filter(([cx, cy]) => cx !== x || cy !== y);
  if (now.phase === 'over' && now.result !== 'lost') {
    assert.equal(replies.length, 0, 'the engine moved after the game ended');
    return { now, board: afterBoard, reply: null };
  }
  assert.equal(replies.length, 1, `one reply expected, got ${JSON.stringify(replies)}`);
  const [rx, ry] = replies[0];
  assert.ok(isFree(beforeBoard[ry][rx]), `the engine played on ${rx},${ry}, which was taken`);
  assert.match(afterBoard[ry][rx], new RegExp(`^${rx},${ry} \\w+, engine's, last move`));
  return { now, board: afterBoard, reply: [rx, ry] };
}

function assertFive(board, rule) {
  const five = [];
  for (let y = 0; y < board.length; ++y) {
    for (let x = 0; x < board.length; ++x) {
      if (board[y][x].endsWith(', in the five')) five.push([x, y]);
    }
  }
  if (rule === 1) assert.equal(five.length, 5, 'exactly five stones in the winning row');
  else assert.ok(five.length >= 5, 'five or more stones in the winning row');
  const colours = new Set(five.map(([x, y]) => board[y][x].split(' ')[1]));
  assert.equal(colours.size, 1, 'the row is of one colour');
  const [dx, dy] = [Math.sign(five[1][0] - five[0][0]), Math.sign(five[1][1] - five[0][1])];
  five.sort((a, b) => (a[0] - b[0]) * (dx || 1) + (a[1] - b[1]) * (dy || 1));
  for (let i = 1; i < five.length; ++i) {
    assert.deepEqual(
      [Math.abs(five[i][0] - five[i - 1][0]), Math.abs(five[i][1] - five[i - 1][1])],
      [Math.abs(dx), Math.abs(dy)],
      'the stones stand in one unbroken row',
    );
  }
}

// Clicks on free points until the game is over; returns the final state.
async function playToTheEnd(page, player, humanColour) {
  let now = await state(page);
  for (let moves = 0; now.phase !== 'over'; ++moves) {
    assert.ok(moves < 250, 'the game did not end');
    const [x, y] = player(await readBoard(page));
    ({ now } = await playMove(page, x, y, humanColour));
  }
  return now;
}

async function assertOverAndFrozen(page, rule) {
  const now = await state(page);
  assert.equal(now.phase, 'over');
  assert.match(now.status, /^(You won|You lost|Drawn)/);
  const board = await readBoard(page);
  if (now.result !== 'drawn') {
    assertFive(board, rule);
    assert.equal(await page.$$eval('#five-line line', (lines) => lines.length), 1, 'the five is drawn through');
  }
  // A finished game takes no more moves.
  const free = board.flat().find(isEmpty);
  if (free) {
    await (await point(page, free)).click();
    assert.deepEqual(await readBoard(page), board);
    assert.deepEqual(await state(page), now);
  }
  return board;
}

test('15 lines, exactly five, the player first: a whole game, bad clicks and take-backs', async () => {
  const { page, errors } = await openPage();
  await page.waitForFunction(() => document.getElementById('board').dataset.phase === 'human', {
    timeout: replyTimeout,
  });
  let now = await startGame(page, { size: 15, rule: 1, time: 0, first: 'human' });
  assert.equal(now.phase, 'human');
  assert.match(now.status, /Your move/);
  assert.equal(await page.$eval('#level', (e) => e.textContent), '0', 'the level notice is shown');
  const player = makePlayer(7);

  // A first move and the engine's reply.
  await playMove(page, 7, 7, 'black');

  // A click on a taken point changes nothing.
  let board = await readBoard(page);
  await (await point(page, '7,7 black, yours')).click();
  assert.deepEqual(await readBoard(page), board);
  assert.equal((await state(page)).phase, 'human');

  // A click while the engine thinks changes nothing: the second click comes
  // in the same task as the first, before any reply can.
  const [ax, ay] = player(board);
  let bx = 0;
  let by = 0;
  while (!isEmpty(board[by][bx]) || (bx === ax && by === ay)) bx += 1;
  const first = await point(page, `${ax},${ay} empty`);
  const second = await point(page, `${bx},${by} empty`);
  const thinking = await page.evaluate((a, b) => {
    a.click();
    const phase = document.getElementById('board').dataset.phase;
    const status = document.getElementById('status').textContent;
    b.click();
    return { phase, status };
  }, first, second);
  assert.deepEqual(thinking, { phase: 'thinking', status: 'The engine is thinking…' });
  await waitUntilSettled(page);
  const stones = (b) => b.flat().filter((name) => !isEmpty(name)).length;
  const afterClicks = await readBoard(page);
  assert.equal(withoutMarks(afterClicks[ay][ax]), `${ax},${ay} black, yours`);
  assert.doesNotMatch(afterClicks[by][bx], /yours/, 'the click while the engine thought was not played');
  assert.equal(stones(afterClicks), stones(board) + 2, 'one move and one reply');
  board = afterClicks;

  // Take back: the position before the last move comes back, and the game
  // goes on from it with the engine's position rebuilt.
  const beforeMove = await readBoard(page);
  const [tx, ty] = player(beforeMove);
  await playMove(page, tx, ty, 'black');
  await page.click('#take-back');
  assert.deepEqual(await readBoard(page), beforeMove);
  now = await state(page);
  assert.equal(now.phase, 'human');
  assert.match(now.status, /taken back/);
  await playMove(page, tx, ty, 'black');
  // The rebuilt engine keeps the time per move: still level 0.
  assert.equal(await page.$eval('#level', (e) => e.textContent), '0');

  now = await playToTheEnd(page, player, 'black');
  const finalBoard = await assertOverAndFrozen(page, 1);
  await page.screenshot({ path: path.join(options.artifacts, 'final-board-15.png') });

  // Take back after the end: the game is open again and can be played out.
  if (now.result !== 'drawn') {
    await page.click('#take-back');
    now = await state(page);
    assert.equal(now.phase, 'human');
    const reopened = await readBoard(page);
    assert.equal(reopened.flat().filter((name) => name.endsWith(', in the five')).length, 0);
    assert.ok(changes(finalBoard, reopened).length > 0);
    await playToTheEnd(page, player, 'black');
    await assertOverAndFrozen(page, 1);
  }
  assert.deepEqual(errors, []);
  await page.close();
});

test('20 lines, five or more, the engine first: a whole game', async () => {
  const { page, errors } = await openPage();
  await page.waitForFunction(() => document.getElementById('board').dataset.phase === 'human', {
    timeout: replyTimeout,
  });
  const now = await startGame(page, { size: 20, rule: 0, time: 0, first: 'engine' });
  assert.equal(now.phase, 'human');
  let board = await readBoard(page);
  assert.equal(board[9][9], "9,9 black, engine's, last move", 'the engine opens at the centre');
  assert.equal(board.flat().filter((name) => !isEmpty(name)).length, 1);

  // By keyboard: one point is in the tab order (the centre to begin with);
  // the arrow keys move it and Enter plays there.
  assert.equal(await page.$$eval('#board button[tabindex="0"]', (b) => b.length), 1);
  await page.focus('#board button[tabindex="0"]');
  await page.keyboard.press('ArrowRight');
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('ArrowLeft');
  await page.keyboard.press('ArrowLeft');
  const focused = () => page.evaluate(() => document.activeElement.getAttribute('aria-label'));
  assert.equal(await focused(), '8,10 empty');
  await playMove(page, 8, 10, 'white', () => page.keyboard.press('Enter'));
  assert.match(await focused(), /^8,10 white, yours/);
  await playToTheEnd(page, makePlayer(11), 'white');
  board = await assertOverAndFrozen(page, 0);
  await page.screenshot({ path: path.join(options.artifacts, 'final-board-20.png') });
  assert.deepEqual(errors, []);
  await page.close();
});

// The player's moves come from a second copy of the engine, run here under
// Node at the same level: the game is the one the engine plays against
// itself, which the player's side (moving first) currently wins, so the page
// must end it on the player's five without asking the engine for a reply.
test('15 lines, exactly five, the player first: a game against the engine itself', async () => {
  const require = createRequire(import.meta.url);
  const modulePath = path.resolve(options['module-dir'], 'mavik.js');
  const wasmBinary = fs.readFileSync(modulePath.replace(/\.js$/, '.wasm'));
  const engine = await require(modulePath)({ wasmBinary });
  const moveOf = (answer) => {
    const line = answer.out.find((text) => /^\d+,\d+$/.test(text));
    assert.ok(line, `the player's engine did not move: ${answer.out.join(' | ')}`);
    return line.split(',').map(Number);
  };
  engine.feed('START 15\nINFO rule 1\nINFO timeout_turn 0\n');

  const { page, errors } = await openPage();
  await page.waitForFunction(() => document.getElementById('board').dataset.phase === 'human', {
    timeout: replyTimeout,
  });
  let now = await startGame(page, { size: 15, rule: 1, time: 0, first: 'human' });
  let [x, y] = moveOf(engine.feed('BEGIN\n'));
  for (let moves = 0; ; ++moves) {
    assert.ok(moves < 120, 'the game did not end');
    let reply;
    ({ now, reply } = await playMove(page, x, y, 'black'));
    if (now.phase === 'over') break;
    [x, y] = moveOf(engine.feed(`TURN ${reply[0]},${reply[1]}\n`));
  }
  const board = await assertOverAndFrozen(page, 1);
  const five = board.flat().filter((name) => name.endsWith(', in the five'));
  if (now.result === 'won') {
    assert.match(now.status, /^You won/);
    assert.ok(five.every((name) => name.includes('black, yours')));
    assert.ok(board[y][x].endsWith('black, yours, last move, in the five'), "the last stone is the player's");
  } else {
    assert.equal(now.result, 'lost', now.status);
    assert.ok(five.every((name) => name.includes("white, engine's")));
  }
  await page.screenshot({ path: path.join(options.artifacts, `final-board-15-${now.result}.png`) });
  assert.deepEqual(errors, []);
  await page.close();
});

test('the strong search is the default: the choice shown, no instant moves, and the game it starts', async () => {
  const { page, errors } = await openPage();
  await page.waitForFunction(() => document.getElementById('board').dataset.phase === 'human', {
    timeout: replyTimeout,
  });
  assert.equal(await page.$eval('#search', (e) => e.value), '2');
  assert.match(await page.$eval('#search option:checked', (e) => e.textContent), /^Strong search/);
  assert.equal(await page.$eval('#time option[value="0"]', (e) => e.disabled), true);
  assert.match(await page.$eval('#status', (e) => e.textContent), /strong search\. Your move/);
  assert.equal(await page.$eval('#review-search', (e) => e.value), 'strong');
  assert.deepEqual(errors, []);
  await page.close();
});

// The deep and the strong search at the shortest time: their replies are
// free points whatever depth the time allows, each with a notice of the
// depth reached (the strong search's with its principal variation, from the
// move played, and a proven win or loss); the search holds across a
// take-back, and the next game with the levels is played with them by the
// same engine.
const depthNotice = new RegExp(
  '^Move (\\d+) at (\\d+),(\\d+): depth (\\d+(?: \\(partial\\))?), value -?\\d+(, (?:win|loss) in \\d+)?, \\d+ nodes' +
    '(, pv((?: \\d+,\\d+)+))?(, value -?\\d+)?$',
);
for (const search of [
  { value: 1, name: 'deep search', pv: false },
  { value: 2, name: 'strong search', pv: true },
]) {
  test(`15 lines, ${search.name}, the player first: depth notices, a take-back, then the levels`, async () => {
    const { page, errors } = await openPage();
    await page.waitForFunction(() => document.getElementById('board').dataset.phase === 'human', {
      timeout: replyTimeout,
    });
    const text = (id) => page.$eval(`#${id}`, (e) => e.textContent);
    const lastNotice = () => page.$eval('#notices li:last-child', (e) => e.textContent);

    // The deep and the strong search have no instant moves: choosing one
    // moves the time off Instant.
    await page.select('#search', '0');
    assert.equal(await page.$eval('#time option[value="0"]', (e) => e.disabled), false);
    await page.select('#time', '0');
    await page.select('#search', String(search.value));
    assert.equal(await page.$eval('#time', (e) => e.value), '500');
    assert.equal(await page.$eval('#time option[value="0"]', (e) => e.disabled), true);

    let now = await startGame(page, { size: 15, rule: 1, time: 500, first: 'human', search: search.value });
    assert.match(now.status, new RegExp(`${search.name}\\. Your move`));
    assert.equal(await text('level'), '–', `no level in the ${search.name}`);
    const player = makePlayer(5);

    const deepReply = async (x, y) => {
      const moves = (await readBoard(page)).flat().filter((name) => !isEmpty(name)).length;
      const { now: after, reply } = await playMove(page, x, y, 'black');
      assert.equal(after.phase, 'human', after.status);
      const notice = depthNotice.exec(await lastNotice());
      assert.ok(notice, `no depth notice: ${await lastNotice()}`);
      assert.deepEqual(notice.slice(1, 4).map(Number), [moves + 2, ...reply], "the notice names the engine's move");
      const [, , , , depth, proof, , pv] = notice;
      assert.equal(await text('depth'), depth);
      if (search.pv) {
        assert.ok(pv, `no principal variation: ${notice[0]}`);
        assert.equal(pv.trim().split(' ')[0], `${reply[0]},${reply[1]}`, 'the variation starts with the move played');
      } else {
        assert.equal(pv, undefined);
      }
      const plies = proof ? ` \\(a ${proof.slice(2)} plies\\)` : '';
      const shownDepth = depth.replace('(', '\\(').replace(')', '\\)');
      assert.match(after.status, new RegExp(`^The engine played ${reply[0]},${reply[1]} at depth ${shownDepth}${plies}\\. Your move\\.$`));
      assert.match(await text('value'), /^-?\d+( \((win|loss) in \d+\))?$/);
      assert.equal(await text('level'), '–');
    };
    await deepReply(7, 7);
    await deepReply(...player(await readBoard(page)));

    // A take-back rebuilds the engine's position; it searches as before.
    const beforeMove = await readBoard(page);
    const [tx, ty] = player(beforeMove);
    await deepReply(tx, ty);
    await page.click('#take-back');
    assert.deepEqual(await readBoard(page), beforeMove);
    await deepReply(tx, ty);

    // The same engine, a new game with the levels: level 0 and no depth.
    now = await startGame(page, { size: 15, rule: 1, time: 0, first: 'human', search: 0 });
    assert.doesNotMatch(now.status, /search/);
    assert.equal(await text('depth'), '–');
    assert.equal(await text('level'), '0');
    await playMove(page, 7, 7, 'black');
    await playMove(page, ...player(await readBoard(page)), 'black');
    assert.doesNotMatch(await page.$eval('#notices', (e) => e.textContent), /depth/);
    assert.equal(await text('depth'), '–');
    assert.equal(await text('level'), '0');
    await page.screenshot({ path: path.join(options.artifacts, `${search.name.replace(' ', '-')}-15.png`) });
    assert.deepEqual(errors, []);
    await page.close();
  });
}

// A game the strong search wins: the player's stones stand apart on the
// lower rows, so the engine builds its threats in peace, and before its five
// a reply of it proves the win (at the latest its open four, a win in 3):
// the Value row, the status and the notice show the distance.
test('the strong search: a proven win shown with its distance', async () => {
  const { page, errors } = await openPage();
  await page.waitForFunction(() => document.getElementById('board').dataset.phase === 'human', {
    timeout: replyTimeout,
  });
  let now = await startGame(page, { size: 15, rule: 1, time: 500, first: 'human', search: 2 });
  const apart = [];
  for (const y of [14, 12, 10]) for (let x = 0; x < 15; x += 2) apart.push([x, y]);
  let proven = null;
  for (const [x, y] of apart) {
    if (now.phase === 'over') break;
    if (!isEmpty((await readBoard(page))[y][x])) continue;
    ({ now } = await playMove(page, x, y, 'black'));
    const value = await page.$eval('#value', (e) => e.textContent);
    if (proven === null && /\(win in \d+\)$/.test(value)) {
      proven = { value, status: now.status, notice: await page.$eval('#notices li:last-child', (e) => e.textContent) };
    }
  }
  assert.equal(now.result, 'lost', now.status);
  assert.ok(proven, 'no reply proved its win before the five');
  const plies = /^29\d{3} \(win in (\d+)\)$/.exec(proven.value);
  assert.ok(plies, proven.value);
  assert.equal(Number(proven.value.slice(0, 5)), 30000 - Number(plies[1]));
  assert.match(proven.status, new RegExp(`\\(a win in ${plies[1]} plies\\)\\. Your move\\.$`));
  assert.match(proven.notice, new RegExp(`, win in ${plies[1]}, \\d+ nodes, pv \\d+,\\d+`));
  assert.deepEqual(errors, []);
  await page.close();
});

// ---- Renju ----------------------------------------------------------------

// The points the page marks forbidden for black: their names, and the same
// points by their class (the red cross).
const forbiddenMarks = (page) =>
  page.$$eval('#board button.point', (buttons) => ({
    named: buttons.map((b) => b.getAttribute('aria-label')).filter((name) => name.endsWith(', forbidden for black')).map((name) => name.split(' ')[0]),
    crossed: buttons.filter((b) => b.classList.contains('forbidden')).map((b) => `${b.dataset.x},${b.dataset.y}`),
  }));

async function assertMarks(page, points) {
  const marks = await forbiddenMarks(page);
  assert.deepEqual(marks.named, points, 'the points named forbidden');
  assert.deepEqual(marks.crossed, points, 'the points marked with a cross');
}

// The page's board as rules.js holds it, read from the points' names.
function boardOf(names) {
  const size = names.length;
  const board = new Array(size * size).fill(0);
  names.forEach((row, y) =>
    row.forEach((name, x) => {
      const side = name.split(' ')[1];
      board[y * size + x] = side === 'black,' ? 1 : side === 'white,' ? 2 : 0;
    }),
  );
  return board;
}

let nodeModule = null;
async function moduleUnderNode() {
  if (!nodeModule) {
    const require = createRequire(import.meta.url);
    const modulePath = path.resolve(options['module-dir'], 'mavik.js');
    nodeModule = require(modulePath)({ wasmBinary: fs.readFileSync(modulePath.replace(/\.js$/, '.wasm')) });
  }
  return nodeModule;
}

async function moduleForbidden(names) {
  const engine = await moduleUnderNode();
  return engine.forbiddenPoints(boardOf(names), names.length).map(([x, y]) => `${x},${y}`);
}

const ruleNote = (page) => page.$eval('#rule-note', (e) => e.textContent);
const chosen = (page) => page.evaluate(() => ({ rule: document.getElementById('rule').value, search: document.getElementById('search').value }));

test('renju is the strong search\'s: choosing it chooses the strong search, another search puts back the rule', async () => {
  const { page, errors } = await openPage();
  await page.waitForFunction(() => document.getElementById('board').dataset.phase === 'human', { timeout: replyTimeout });
  assert.equal(await page.$eval('#rule-note', (e) => e.getAttribute('aria-live')), 'polite');
  const steps = [
    // [select, value, then rule and search, the note (a pattern, or '' for none)]
    ['#search', '0', { rule: '1', search: '0' }, ''],
    ['#rule', '4', { rule: '4', search: '2' }, /^Renju is played by the strong search: the search is now the strong search\.$/],
    ['#search', '1', { rule: '1', search: '1' }, /^Renju is played by the strong search only: the rule is back to exactly five\.$/],
    ['#rule', '0', { rule: '0', search: '1' }, ''],
    ['#search', '2', { rule: '0', search: '2' }, ''],
    ['#rule', '4', { rule: '4', search: '2' }, ''],
    ['#search', '0', { rule: '0', search: '0' }, /the rule is back to five or more\.$/],
    ['#rule', '4', { rule: '4', search: '2' }, /the search is now the strong search\.$/],
  ];
  for (const [select, value, after, note] of steps) {
    if (select === '#search' && value === '0') await page.select('#time', '1000');
    await page.select(select, value);
    assert.deepEqual(await chosen(page), after, `after ${select} ${value}`);
    if (note === '') assert.equal(await ruleNote(page), '', `after ${select} ${value}`);
    else assert.match(await ruleNote(page), note, `after ${select} ${value}`);
    // The strong search has no instant moves, however it was chosen.
    assert.equal(await page.$eval('#time option[value="0"]', (e) => e.disabled), after.search !== '0');
  }
  // Renju chosen from the levels at Instant: the time leaves Instant.
  await page.select('#search', '0');
  await page.select('#time', '0');
  await page.select('#rule', '4');
  assert.equal(await page.$eval('#time', (e) => e.value), '500');

  // The game it starts is renju in the strong search; the engine took the
  // rule (no notice of an unknown value), sent after the search.
  await page.click('#new-game');
  const now = await waitUntilSettled(page);
  assert.match(now.status, /^New game on 15 × 15, strong search, renju\. Your move/);
  const setup = (await page.evaluate(() => window.engineScript.fed)).at(-1);
  assert.match(setup, /^START 15\n/);
  assert.ok(setup.indexOf('INFO deep_search 2\n') >= 0 && setup.indexOf('INFO deep_search 2\n') < setup.indexOf('INFO rule 4\n'), setup);
  assert.doesNotMatch(await page.$eval('#notices', (e) => e.textContent), /Unknown value/);
  // Another search, and the next game is played by the rule put back.
  await page.select('#search', '1');
  assert.deepEqual(await chosen(page), { rule: '0', search: '1' });
  await page.click('#new-game');
  await waitUntilSettled(page);
  const next = (await page.evaluate(() => window.engineScript.fed)).at(-1);
  assert.match(next, /^START 15\nINFO rule 0\n/);
  assert.match(next, /INFO deep_search 1\n/);
  assert.doesNotMatch(await page.$eval('#notices', (e) => e.textContent), /Unknown value|Renju is played/);
  assert.deepEqual(errors, []);
  await page.close();
});

// A three-three drawn by the player's black stones, the engine's replies
// scripted far away: black to move sees its forbidden point marked, white
// to move sees none, and a click (or Enter) on the point is refused.
test('renju: a drawn three-three marked for black to move, refused, and unmarked for white', async () => {
  const { page, errors } = await openPage({ scripted: true });
  await page.waitForFunction(() => document.getElementById('board').dataset.phase === 'human', { timeout: replyTimeout });
  await page.evaluate(() => {
    window.engineScript.replies = [[0, 0], [14, 0], [0, 14], [14, 14], [13, 1]];
  });
  await startGame(page, { size: 15, rule: 4, time: 500, first: 'human', search: 2 });
  for (const [x, y] of [[5, 6], [6, 6], [7, 7]]) {
    await playMove(page, x, y, 'black');
    await assertMarks(page, []);
  }
  await playMove(page, 7, 8, 'black');
  await assertMarks(page, ['7,6']);
  const board = await readBoard(page);
  assert.deepEqual(await moduleForbidden(board), ['7,6'], "the module under Node reads the page's board alike");
  await page.screenshot({ path: path.join(options.artifacts, 'renju-three-three-15.png') });

  // Refused, by click and by Enter: no stone, no command, a word.
  const fed = await page.evaluate(() => window.engineScript.fed.length);
  await (await point(page, '7,6 empty, forbidden for black')).click();
  let now = await state(page);
  assert.equal(now.phase, 'human');
  assert.equal(now.status, 'Forbidden point for black under renju: 7,6. Choose another point.');
  assert.deepEqual(await readBoard(page), board);
  await page.focus('#board button[tabindex="0"]');
  assert.equal(await page.evaluate(() => document.activeElement.getAttribute('aria-label')), '7,6 empty, forbidden for black');
  // The status is cleared first, so that the word read after Enter is new.
  await page.evaluate(() => {
    document.getElementById('status').textContent = '';
  });
  await page.keyboard.press('Enter');
  assert.equal((await state(page)).status, 'Forbidden point for black under renju: 7,6. Choose another point.');
  assert.deepEqual(await readBoard(page), board);
  assert.equal(await page.evaluate(() => window.engineScript.fed.length), fed, 'nothing was sent to the engine');

  // A move elsewhere: while white thinks, no marks; black's turn again, the
  // point is marked again.
  await page.evaluate(() => {
    window.engineScript.hold = true;
  });
  await (await point(page, '10,3 empty')).click();
  now = await state(page);
  assert.equal(now.phase, 'thinking');
  await assertMarks(page, []);
  await page.evaluate(() => {
    window.engineScript.hold = false;
    window.engineScript.held();
  });
  await waitUntilSettled(page);
  await assertMarks(page, ['7,6']);
  assert.deepEqual(errors, []);
  await page.close();
});

// The engine's black stones scripted into the same three-three: the player,
// white, sees no marks; while the engine, black, thinks they show; and a
// black stone on the point loses the game for black.
test('renju: the engine as black, its forbidden point shown while it thinks, and a forbidden move loses', async () => {
  const { page, errors } = await openPage({ scripted: true });
  await page.waitForFunction(() => document.getElementById('board').dataset.phase === 'human', { timeout: replyTimeout });
  await page.evaluate(() => {
    window.engineScript.replies = [[5, 6], [6, 6], [7, 7], [7, 8], [7, 6]];
  });
  await startGame(page, { size: 15, rule: 4, time: 500, first: 'engine', search: 2 });
  for (const [x, y] of [[0, 0], [14, 0], [0, 14]]) await playMove(page, x, y, 'white');
  await assertMarks(page, []);
  assert.deepEqual(await moduleForbidden(await readBoard(page)), ['7,6']);
  await page.evaluate(() => {
    window.engineScript.hold = true;
  });
  await (await point(page, '14,14 empty')).click();
  assert.equal((await state(page)).phase, 'thinking');
  await assertMarks(page, ['7,6']);
  await page.evaluate(() => {
    window.engineScript.hold = false;
    window.engineScript.held();
  });
  const now = await waitUntilSettled(page);
  assert.deepEqual(now, {
    phase: 'over',
    result: 'won',
    status: 'You won: the engine played 7,6, a forbidden point for black under renju.',
  });
  await assertMarks(page, []);
  const board = await readBoard(page);
  assert.equal(board[6][7], "7,6 black, engine's, last move");
  assert.equal(board.flat().filter((name) => name.endsWith(', in the five')).length, 0);
  assert.deepEqual(errors, []);
  await page.close();
});

// The real engine under renju, both ways round: its replies are free points,
// black's are never forbidden (the page would end the game), and after each
// the page marks the points the module under Node reads on its board.
test('renju against the engine: its replies, and the marks as the module reads them', async () => {
  const { page, errors } = await openPage();
  await page.waitForFunction(() => document.getElementById('board').dataset.phase === 'human', { timeout: replyTimeout });
  for (const [first, colour, seed] of [['human', 'black', 3], ['engine', 'white', 9]]) {
    let now = await startGame(page, { size: 15, rule: 4, time: 500, first, search: 2 });
    const player = makePlayer(seed);
    for (let moves = 0; moves < 5 && now.phase !== 'over'; ++moves) {
      ({ now } = await playMove(page, ...player(await readBoard(page)), colour));
      const board = await readBoard(page);
      const blackToMove = boardOf(board).filter((side) => side !== 0).length % 2 === 0;
      await assertMarks(page, blackToMove && now.phase !== 'over' ? await moduleForbidden(board) : []);
    }
    assert.doesNotMatch(now.status, /forbidden point/);
    assert.doesNotMatch(await page.$eval('#notices', (e) => e.textContent), /Unknown value/);
  }
  assert.deepEqual(errors, []);
  await page.close();
});

// ---- The review view ------------------------------------------------------

// The native review tool's lines for a record: { moves: [{ number, side,
// played, engine, vp, vb, verdict, opening }], sides: [black's summary,
// white's] }; vp and vb carry the win distances the line gives, as the page
// shows them ("29993 (win in 7)"), and an opening stone has engine, values
// and verdict '–', 'opening move'.
function nativeReview(record, nodes, search = 'strong') {
  const tool = options.review;
  if (!fs.existsSync(tool)) {
    assert.fail(`${tool} is missing: build it first (cmake --build build --target mavik-review)`);
  }
  const text = execFileSync(tool, ['--search', search, '--nodes', String(nodes), record], {
    encoding: 'utf8',
    stdio: ['ignore', 'pipe', 'ignore'],
  });
  const moves = [];
  for (const line of text.split('\n')) {
    const opening = /^ *(\d+) ([BW]) +(\d+,\d+) +- +- +- opening move$/.exec(line);
    if (opening) {
      const [, number, side, played] = opening;
      moves.push({ number: Number(number), side, played, engine: '–', vp: '–', vb: '–', verdict: 'opening move', opening: true });
      continue;
    }
    const m = /^ *(\d+) ([BW]) +(\d+,\d+) +(\d+,\d+) +(-?\d+) +(-?\d+) ([a-z ]+?)(?:, ((?:win|loss) in \d+))?(?: \(engine: ((?:win|loss) in \d+)\))?$/.exec(line);
    if (m) {
      const [, number, side, played, engine, vp, vb, verdict, proof, engineProof] = m;
      const shown = (value, distance) => (distance ? `${value} (${distance})` : value);
      moves.push({
        number: Number(number),
        side,
        played,
        engine,
        vp: shown(vp, proof),
        vb: shown(vb, verdict === 'engine' ? proof : engineProof),
        black: side === 'B' ? Number(vp) : -Number(vp),
        verdict,
        opening: false,
      });
    }
  }
  const sides = text.split('\n').filter((line) => /^(black|white): /.test(line));
  assert.ok(moves.length > 0, `no moves in the review tool's output:\n${text}`);
  assert.equal(sides.length, 2, `no summaries in the review tool's output:\n${text}`);
  return { moves, sides };
}

const reviewState = (page) => page.$eval('#review', (e) => e.dataset.state ?? 'idle');

async function waitForReview(page) {
  await page.waitForFunction(() => ['done', 'failed', 'stopped'].includes(document.getElementById('review').dataset.state), {
    timeout: replyTimeout,
  });
  const state = await reviewState(page);
  assert.equal(state, 'done', await page.$eval('#review-error', (e) => e.textContent));
}

// What the view shows of the current move.
const shownMove = (page) =>
  page.evaluate(() => {
    const text = (id) => document.getElementById(id).textContent;
    const cells = [...document.querySelectorAll('#review-board [role=gridcell]')].map((c) => c.getAttribute('aria-label'));
    return {
      at: Number(document.getElementById('review-board').dataset.at),
      move: text('review-move'),
      played: text('review-played'),
      engine: text('review-engine'),
      verdict: text('review-verdict-text'),
      vp: text('review-vp'),
      vb: text('review-vb'),
      line: text('review-verdict'),
      stones: cells.filter((name) => !/ empty/.test(name)).length,
      openingStones: cells.filter((name) => name.includes(', opening stone')).length,
      playedCells: cells.filter((name) => /, move \d+/.test(name)),
      engineCells: cells.filter((name) => name.endsWith(", engine's choice")),
      curve: document.getElementById('review-curve').getAttribute('aria-label'),
      markers: document.querySelectorAll('#review-curve circle.marker').length,
    };
  });

async function setField(page, selector, value) {
  await page.$eval(selector, (e, v) => {
    e.value = v;
    e.dispatchEvent(new Event('input', { bubbles: true }));
  }, value);
}

// Every move shown as the native tool reviewed it: the stones (the
// opening's named so), the played move and the engine's choice marked on the
// board, the verdict, both values with their win distances and the curve's
// mark; an opening stone with no engine's choice, values or mark.
function assertShows(shown, expected, moveCount, opening) {
  const k = expected.number;
  assert.equal(shown.at, k);
  assert.equal(shown.move, `${k} of ${moveCount}`);
  assert.equal(shown.stones, k, `${k} stones after move ${k}`);
  assert.equal(shown.openingStones, Math.min(k, opening), `the opening's stones after move ${k}`);
  const side = expected.side === 'B' ? 'black' : 'white';
  assert.equal(shown.played, `${side} ${expected.played}`);
  assert.deepEqual(
    { engine: shown.engine, verdict: shown.verdict, vp: shown.vp, vb: shown.vb },
    { engine: expected.engine, verdict: expected.verdict, vp: expected.vp, vb: expected.vb },
    `move ${k}`,
  );
  assert.ok(shown.line.startsWith(`Move ${k}, ${side} ${expected.played}: `), shown.line);
  if (expected.opening) {
    assert.deepEqual(shown.playedCells, [`${expected.played} ${side}, opening stone, move ${k}`]);
    assert.deepEqual(shown.engineCells, []);
    assert.match(shown.line, /: a stone of the record's opening, not judged\.$/);
    assert.ok(shown.curve.endsWith(`; move ${k} is the opening's`), shown.curve);
    assert.equal(shown.markers, 0);
    return;
  }
  const sameMove = expected.engine === expected.played;
  assert.deepEqual(shown.playedCells, [`${expected.played} ${side}, move ${k}${sameMove ? ", engine's choice" : ''}`]);
  assert.deepEqual(shown.engineCells, [sameMove ? `${expected.played} ${side}, move ${k}, engine's choice` : `${expected.engine} empty, engine's choice`]);
  if (sameMove) {
    assert.ok(shown.line.endsWith(`the engine's choice. Value ${expected.vp}.`), shown.line);
  } else {
    assert.ok(shown.line.includes(`The engine chose ${expected.engine}. Value played ${expected.vp}, of the engine's move ${expected.vb}.`), shown.line);
  }
  assert.ok(shown.curve.endsWith(`after move ${k}, ${expected.black}`), shown.curve);
  assert.equal(shown.markers, 1);
}

test('the review view: a record pasted and a list from a file, reviewed as the native tool reviews them', async () => {
  const nodes = 3000;
  const recordPath = path.join(root, 'tests/web/review_game.sgf');
  // The record's first three stones are its opening.
  const opening = 3;
  const expected = nativeReview(recordPath, nodes);
  const moveCount = expected.moves.length;
  assert.deepEqual(expected.moves.map((m) => m.opening).indexOf(false), opening);
  const { page, errors } = await openPage();
  await page.waitForFunction(() => document.getElementById('board').dataset.phase === 'human', {
    timeout: replyTimeout,
  });
  const gameBoard = await readBoard(page);

  await setField(page, '#review-nodes', String(nodes));
  await setField(page, '#record-text', fs.readFileSync(recordPath, 'utf8'));
  await page.click('#review-start');
  await waitForReview(page);
  const status = await page.$eval('#review-status', (e) => e.textContent);
  assert.match(status, new RegExp(`^Reviewed ${moveCount} moves \\(SGF, 15 × 15, rule 0, ${moveCount} moves\\)\\.$`));
  assert.deepEqual(await page.$$eval('#review-summary li', (items) => items.map((i) => i.textContent)), expected.sides);
  assert.equal(await page.$eval('#review-summary .opening-note', (e) => e.textContent),
    "Moves 1 to 3 are the record's opening: not judged.");
  assert.equal(await page.$eval('#review-verdict', (e) => e.getAttribute('aria-live')), 'polite');
  assert.equal(await page.$$eval('#review-curve rect.opening', (r) => r.length), 1);

  // From the first position, forward by button and by arrow key in turn.
  await page.click('#review-first');
  let shown = await shownMove(page);
  assert.equal(shown.at, 0);
  assert.equal(shown.stones, 0);
  assert.equal(shown.markers, 0);
  assert.match(shown.line, /^Before the first move/);
  for (const move of expected.moves) {
    if (move.number % 2 === 1) {
      await page.click('#review-next');
    } else {
      await page.focus('#review-board');
      await page.keyboard.press('ArrowRight');
    }
    assertShows(await shownMove(page), move, moveCount, opening);
  }
  // At the end the next button and the key do nothing.
  await page.click('#review-next');
  await page.keyboard.press('ArrowRight');
  assert.equal((await shownMove(page)).at, moveCount);
  assert.equal(await page.$eval('#review-next', (e) => e.getAttribute('aria-disabled')), 'true');
  // Back by key from the focused button, to the start and the end.
  await page.focus('#review-previous');
  await page.keyboard.press('ArrowLeft');
  await page.keyboard.press('ArrowLeft');
  assertShows(await shownMove(page), expected.moves[moveCount - 3], moveCount, opening);
  await page.click('#review-previous');
  assertShows(await shownMove(page), expected.moves[moveCount - 4], moveCount, opening);
  await page.keyboard.press('Home');
  assert.equal((await shownMove(page)).at, 0);
  await page.keyboard.press('End');
  assertShows(await shownMove(page), expected.moves[moveCount - 1], moveCount, opening);
  await page.click('#review-first');
  await page.keyboard.press('ArrowDown');
  assertShows(await shownMove(page), expected.moves[0], moveCount, opening);
  await page.screenshot({ path: path.join(options.artifacts, 'review-15.png') });

  // A record that cannot be read is reported, and nothing else changes.
  const before = await shownMove(page);
  for (const bad of ['7,7\n8,8\nthis is not a move\n', '7,7\n7,7\n', '(;GM[4]SZ[15];B[hh];B[ii])', '(;GM[4]SZ[22];B[hh])']) {
    await setField(page, '#record-text', bad);
    await page.click('#review-start');
    const message = await page.$eval('#review-error', (e) => e.textContent);
    assert.ok(message.length > 0, `no message for ${JSON.stringify(bad)}`);
    assert.equal(await page.$eval('#review-error', (e) => e.getAttribute('role')), 'alert');
    assert.equal(await reviewState(page), 'done');
    assert.deepEqual(await shownMove(page), before);
  }

  // A review at the default budget, stopped; another, replaced by the next:
  // neither leaves a move in the view of the one after.
  await setField(page, '#record-text', fs.readFileSync(recordPath, 'utf8'));
  await setField(page, '#review-nodes', '100000');
  await page.click('#review-start');
  assert.equal(await reviewState(page), 'running');
  await page.click('#review-stop');
  assert.equal(await reviewState(page), 'stopped');
  assert.match(await page.$eval('#review-status', (e) => e.textContent), new RegExp(`^Stopped after \\d+ of ${moveCount} moves`));
  assert.equal(await page.$eval('#review-stop', (e) => e.disabled), true);
  await page.click('#review-start');
  assert.equal(await reviewState(page), 'running');
  await setField(page, '#review-nodes', String(nodes));

  // The same game as x,y lines from a file, in the deep search: a list
  // marks no opening, so every move is judged, as the native tool judges it.
  await page.select('#review-search', 'deep');
  const moves = expected.moves.map((m) => m.played).join('\n') + '\n';
  const listPath = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'mavik-review-')), 'game.txt');
  fs.writeFileSync(listPath, moves);
  const listed = nativeReview(listPath, nodes, 'deep');
  assert.equal(listed.moves.length, moveCount);
  assert.ok(listed.moves.every((m) => !m.opening));
  await (await page.$('#record-file')).uploadFile(listPath);
  await page.waitForFunction(() => document.getElementById('review-error').textContent === '' &&
    document.getElementById('review-status').textContent.includes('plain'), { timeout: replyTimeout });
  await waitForReview(page);
  assert.equal(await page.$eval('#record-text', (e) => e.value), moves);
  await page.click('#review-first');
  await page.click('#review-next');
  assertShows(await shownMove(page), listed.moves[0], moveCount, 0);
  await page.click('#review-last');
  assertShows(await shownMove(page), listed.moves[moveCount - 1], moveCount, 0);
  assert.deepEqual(await page.$$eval('#review-summary li', (items) => items.map((i) => i.textContent)), listed.sides);
  assert.equal(await page.$$eval('#review-summary .opening-note', (e) => e.length), 0);
  assert.equal(await page.$$eval('#review-curve rect.opening', (r) => r.length), 0);
  fs.rmSync(path.dirname(listPath), { recursive: true, force: true });

  // The review left the game alone.
  assert.deepEqual(await readBoard(page), gameBoard);
  assert.deepEqual(errors, []);
  await page.close();
});

// ---- The analysis view ----------------------------------------------------

// What the analysis view shows.
const analysisShown = (page) =>
  page.evaluate(() => {
    const text = (id) => document.getElementById(id).textContent;
    const section = document.getElementById('analysis');
    const names = [...document.querySelectorAll('#analysis-board button')].map((b) => b.getAttribute('aria-label'));
    const polyline = document.querySelector('#analysis-curve polyline');
    return {
      state: section.dataset.state,
      reports: Number(section.dataset.reports),
      at: Number(document.getElementById('analysis-board').dataset.at),
      position: text('analysis-position'),
      status: text('analysis-status'),
      best: text('analysis-best'),
      value: text('analysis-value'),
      depth: text('analysis-depth'),
      pv: text('analysis-pv'),
      lines: [...document.querySelectorAll('#analysis-lines li')].map((li) => li.textContent),
      depths: [...document.querySelectorAll('#analysis-depths li')].map((li) => li.textContent),
      stones: names.filter((name) => /^\d+,\d+ (black|white)/.test(name)).length,
      freePoints: names.filter((name) => /^\d+,\d+ empty/.test(name)).map((name) => name.split(' ')[0]),
      pvCells: names.filter((name) => name.includes(', line move ')),
      numbered: [...document.querySelectorAll('#analysis-board .pv-stone')].map((e) => e.textContent),
      bar: document.getElementById('analysis-bar').getAttribute('aria-label'),
      curvePoints: polyline ? polyline.getAttribute('points').split(' ').length : 0,
      stopDisabled: document.getElementById('analysis-stop').disabled,
      error: text('analysis-error'),
    };
  });

const analysisState = (page) => page.$eval('#analysis', (e) => e.dataset.state);

// Waits until the running analysis has made `more` reports beyond `after`.
async function waitForReports(page, after, more = 1) {
  await page.waitForFunction(
    (n) => Number(document.getElementById('analysis').dataset.reports) >= n ||
      document.getElementById('analysis').dataset.state !== 'running',
    { timeout: replyTimeout },
    after + more,
  );
  const shown = await analysisShown(page);
  assert.ok(shown.reports >= after + more, `${shown.reports} reports: ${shown.status}`);
  return shown;
}

async function waitForAnalysisEnd(page) {
  await page.waitForFunction(() => ['done', 'stopped', 'failed'].includes(document.getElementById('analysis').dataset.state), {
    timeout: replyTimeout,
  });
  return analysisShown(page);
}

const valueShape = /^(at (most|least) )?([+−]\d+|0|win in \d+|loss in \d+)$/;

// A shown analysis of the position: a best move for the side to move on a
// free point, leading the line, numbered 1 on the board, and the first of
// the best moves; a value on the bar.
function assertThinking(shown, side) {
  const best = new RegExp(`^${side} (\\d+,\\d+)$`).exec(shown.best);
  assert.ok(best, `best move "${shown.best}" for ${side}`);
  assert.ok(shown.pv.startsWith(`1. ${best[1]}`), shown.pv);
  assert.match(shown.value, valueShape);
  assert.ok(shown.pvCells.length >= 1);
  assert.ok(shown.pvCells.some((name) => name.startsWith(`${best[1]} empty, line move 1 (${side})`)), shown.pvCells.join('; '));
  assert.ok(shown.numbered.includes('1'));
  assert.ok(shown.lines.length >= 1 && shown.lines[0].startsWith(`${best[1]}: `), shown.lines.join('; '));
  assert.match(shown.bar, /^Value bar, from black's side: /);
  // The search's choice depth by depth, the deepest first, on free points.
  assert.ok(shown.depths.length >= 1, 'no depth listed');
  let previous = Infinity;
  for (const entry of shown.depths) {
    const read = /^depth (\d+): (\d+,\d+), (.+)$/.exec(entry);
    assert.ok(read, entry);
    assert.ok(Number(read[1]) < previous, shown.depths.join('; '));
    previous = Number(read[1]);
    assert.match(read[3], valueShape);
    assert.ok(shown.freePoints.includes(read[2]), `${read[2]} is not free`);
  }
  return best[1];
}

test('the analysis view: the game in play analysed while it thinks, stepped through, tried and stopped; the game left alone', async () => {
  const { page, errors } = await openPage({ scripted: true });
  await page.evaluate(() => {
    window.engineScript.replies = [[8, 8], [6, 8], [9, 9]];
  });
  await startGame(page, { size: 15, rule: 1, time: 1000, first: 'human', search: 2 });
  await (await point(page, '7,7 empty')).click();
  await waitUntilSettled(page);
  await (await point(page, '8,6 empty')).click();
  await waitUntilSettled(page);

  // The view follows the game in play.
  let shown = await analysisShown(page);
  assert.equal(shown.at, 4);
  assert.equal(shown.stones, 4);
  assert.equal(shown.position, 'After move 4 of 4, 6,8 (the game in play): black to move.');
  assert.equal(shown.state, 'idle');
  assert.equal(shown.stopDisabled, true);
  const gameBoard = await readBoard(page);
  const fed = await page.evaluate(() => window.engineScript.fed.length);

  // Until stopped: it starts, shows a line and a value, and updates.
  await page.select('#analysis-limit', 'none');
  await page.click('#analysis-start');
  assert.equal(await analysisState(page), 'running');
  shown = await waitForReports(page, 0, 2);
  assert.equal(shown.state, 'running');
  assert.equal(shown.stopDisabled, false);
  assert.match(shown.status, /^Thinking: /);
  assertThinking(shown, 'black');
  shown = await waitForReports(page, shown.reports, 3);
  assert.equal(shown.state, 'running', 'still thinking');
  assertThinking(shown, 'black');
  assert.ok(shown.curvePoints >= 1);
  await page.screenshot({ path: path.join(options.artifacts, 'analysis-running.png') });

  // A stop is at once; the last result stays shown.
  await page.click('#analysis-stop');
  const stopped = await analysisShown(page);
  assert.equal(stopped.state, 'stopped');
  assert.equal(stopped.stopDisabled, true);
  assert.match(stopped.status, /^Stopped at depth \d+\. The last result stays shown\.$/);
  assertThinking(stopped, 'black');

  // The game is as it was, and its engine was asked nothing.
  assert.deepEqual(await readBoard(page), gameBoard);
  assert.equal((await state(page)).phase, 'human');
  assert.equal(await page.evaluate(() => window.engineScript.fed.length), fed);

  // A step back: the position changes, the old result goes.
  await page.click('#analysis-previous');
  shown = await analysisShown(page);
  assert.equal(shown.at, 3);
  assert.equal(shown.stones, 3);
  assert.equal(shown.position, 'After move 3 of 4, 8,6 (the game in play): white to move.');
  assert.equal(shown.state, 'idle');
  assert.equal(shown.pv, '–');
  assert.deepEqual(shown.pvCells, []);

  // A node budget: the analysis ends by itself.
  await page.select('#analysis-limit', 'nodes');
  await setField(page, '#analysis-nodes', '20000');
  await page.click('#analysis-start');
  shown = await waitForAnalysisEnd(page);
  assert.equal(shown.state, 'done');
  assert.match(shown.status, /^Done: the limit was reached at depth \d+\.$/);
  assertThinking(shown, 'white');

  // Stepping while it thinks has it think on the new position.
  await page.select('#analysis-limit', 'none');
  await page.click('#analysis-start');
  await waitForReports(page, 0, 1);
  await page.click('#analysis-first');
  assert.equal(await analysisState(page), 'running');
  shown = await waitForReports(page, 0, 1);
  assert.equal(shown.at, 0);
  assert.equal(shown.stones, 0);
  assert.equal(shown.best, 'black 7,7', 'the empty board: the centre');
  assert.match(shown.lines[0], /^7,7: the only move the engine considers/);
  await page.click('#analysis-stop');

  // A move tried on the view's board by key, and another by a click.
  await page.focus('#analysis-board button[tabindex="0"]');
  await page.keyboard.press('ArrowRight');
  await page.keyboard.press('ArrowLeft');
  assert.match(await page.evaluate(() => document.activeElement.getAttribute('aria-label')), /^7,7 empty/);
  await page.keyboard.press('Enter');
  assert.equal((await analysisShown(page)).at, 1);
  await page.click('#analysis-board button[data-x="6"][data-y="6"]');
  shown = await analysisShown(page);
  assert.equal(shown.at, 2);
  assert.equal(shown.stones, 2);
  assert.equal(shown.position, 'After move 2 of 2, 6,6 (a line tried on this board): black to move.');
  await page.click('#analysis-board button[data-x="6"][data-y="6"]');
  assert.equal((await analysisShown(page)).at, 2, 'a stone is no free point');
  await page.click('#analysis-start');
  shown = await waitForReports(page, 0, 1);
  assertThinking(shown, 'black');
  await page.click('#analysis-stop');
  assert.deepEqual(await readBoard(page), gameBoard);

  // Back to the game in play, stepped by key; it follows the game's moves.
  await page.click('#analysis-take-game');
  assert.equal((await analysisShown(page)).at, 4);
  await page.focus('#analysis-last');
  await page.keyboard.press('ArrowLeft');
  assert.equal((await analysisShown(page)).at, 3);
  await page.keyboard.press('Home');
  assert.equal((await analysisShown(page)).at, 0);
  await page.keyboard.press('End');
  assert.equal((await analysisShown(page)).at, 4);
  // Thinking on the game's last position, it goes on with the game's next.
  await page.click('#analysis-start');
  await waitForReports(page, 0, 1);
  await (await point(page, '9,7 empty')).click();
  await waitUntilSettled(page);
  shown = await analysisShown(page);
  assert.equal(shown.at, 6);
  assert.equal(shown.position, 'After move 6 of 6, 9,9 (the game in play): black to move.');
  assert.equal(shown.state, 'running');
  shown = await waitForReports(page, 0, 1);
  const best = assertThinking(shown, 'black');
  assert.ok(!['7,7', '8,8', '8,6', '6,8', '9,7', '9,9'].includes(best), `${best} is taken`);
  await page.click('#analysis-stop');
  assert.deepEqual(errors, []);
  await page.close();
});

test('the analysis view without shared memory: a stop ends its worker, the next starts afresh; the reviewed game analysed', async () => {
  const { page, errors } = await openPage({ sharedMemory: false });
  await page.waitForFunction(() => document.getElementById('board').dataset.phase === 'human', {
    timeout: replyTimeout,
  });
  assert.equal(await page.evaluate(() => typeof SharedArrayBuffer), 'undefined');

  // No game under Review yet.
  await page.click('#analysis-take-record');
  assert.match((await analysisShown(page)).error, /^No game is loaded under Review/);

  const record = fs.readFileSync(path.join(root, 'tests/web/review_game.sgf'), 'utf8');
  const moveCount = 29;
  await setField(page, '#record-text', record);
  await setField(page, '#review-nodes', '2000');
  await page.click('#review-start');
  await waitForReview(page);
  await page.click('#analysis-take-record');
  let shown = await analysisShown(page);
  assert.equal(shown.error, '');
  assert.equal(shown.at, moveCount);
  assert.ok(shown.position.startsWith(`After move ${moveCount} of ${moveCount}, 8,10 (the reviewed game): `), shown.position);
  // The record's last move makes five: nothing to analyse there.
  assert.match(shown.position, /a five ends the game here\.$/);
  // Ten moves in, by key.
  await page.focus('#analysis-first');
  await page.keyboard.press('Home');
  for (let i = 0; i < 10; ++i) await page.keyboard.press('ArrowRight');
  shown = await analysisShown(page);
  assert.equal(shown.at, 10);
  assert.equal(shown.stones, 10);
  assert.match(shown.position, /^After move 10 of 29, \d+,\d+ \(the reviewed game\): black to move\.$/);

  await page.select('#analysis-limit', 'none');
  await page.click('#analysis-start');
  shown = await waitForReports(page, 0, 2);
  assertThinking(shown, 'black');
  await page.click('#analysis-stop');
  const stopped = await analysisShown(page);
  assert.equal(stopped.state, 'stopped');
  assertThinking(stopped, 'black');
  // The worker is gone: no report comes after the stop.
  await new Promise((resolve) => setTimeout(resolve, 600));
  const later = await analysisShown(page);
  assert.equal(later.reports, stopped.reports);
  assert.equal(later.best, stopped.best);

  // A time limit, on a fresh worker.
  await page.select('#analysis-limit', 'time');
  await setField(page, '#analysis-seconds', '0.5');
  await page.click('#analysis-start');
  assert.equal(await analysisState(page), 'running');
  shown = await waitForAnalysisEnd(page);
  assert.equal(shown.state, 'done', shown.status);
  assertThinking(shown, 'black');
  assert.deepEqual(errors, []);
  await page.close();
});

test('the analysis view under renju: black\'s forbidden points marked on its board, refused, and never the engine\'s', async () => {
  const { page, errors } = await openPage();
  await startGame(page, { size: 15, rule: 4, time: 1000, first: 'human', search: 2 });
  // A three-three for black at 8,7, drawn on the analysis board.
  const moves = [[6, 7], [0, 0], [7, 7], [14, 0], [8, 5], [0, 14], [8, 6], [14, 14]];
  for (const [x, y] of moves) await page.click(`#analysis-board button[data-x="${x}"][data-y="${y}"]`);
  await page.waitForFunction(
    () => document.querySelectorAll('#analysis-board .point.forbidden').length > 0,
    { timeout: replyTimeout },
  );
  let shown = await analysisShown(page);
  assert.equal(shown.at, 8);
  const names = await page.$$eval('#analysis-board .point.forbidden', (points) => points.map((p) => p.getAttribute('aria-label')));
  assert.ok(names.includes('8,7 empty, forbidden for black'), names.join('; '));
  await page.click('#analysis-board button[data-x="8"][data-y="7"]');
  shown = await analysisShown(page);
  assert.equal(shown.at, 8, 'no stone on a forbidden point');
  assert.equal(shown.error, 'Forbidden point for black under renju: 8,7. Choose another point.');

  await page.select('#analysis-limit', 'nodes');
  await setField(page, '#analysis-nodes', '50000');
  await page.click('#analysis-start');
  shown = await waitForAnalysisEnd(page);
  assert.equal(shown.state, 'done', shown.status);
  const best = assertThinking(shown, 'black');
  const forbidden = names.map((name) => name.split(' ')[0]);
  assert.ok(!forbidden.includes(best), `the engine's best, ${best}, is forbidden`);
  for (const line of shown.lines) assert.ok(!forbidden.includes(line.split(':')[0]), line);

  // White to move: nothing is forbidden.
  await page.click('#analysis-board button[data-x="3"][data-y="3"]');
  assert.equal(await page.$$eval('#analysis-board .point.forbidden', (p) => p.length), 0);
  // The game in play is untouched: the empty board.
  assert.ok((await readBoard(page)).flat().every(isFree));
  assert.deepEqual(errors, []);
  await page.close();
});
