// The board page: one more manager for the engine. It keeps the game (the
// stones in the order played), judges it with rules.js, and talks to the
// engine in worker.js through the engine's command lines.
//
//   game.board    size * size cells, y * size + x: 0 empty, 1 black (moved
//                 first), 2 white
//   game.moves    [x, y] of every stone in the order played
//   game.judge    under renju, the page's own copy of the engine module,
//                 which tells black's forbidden points (Module.isForbidden)
//   game.forbidden  the cells (y * size + x) black may not play, while
//                 black is to move under renju; empty otherwise
//   game.phase    'loading' | 'human' (the player's move) | 'thinking'
//                 (the engine's) | 'over' | 'failed'
//   game.synced   false after a take-back: the engine still holds the old
//                 position, and the next move rebuilds it with RESTART and
//                 a BOARD block (the engine has no take-back command)
'use strict';

(function () {
  const rules = window.mavikRules;
  const $ = (id) => document.getElementById(id);
  const boardElement = $('board');
  const statusElement = $('status');
  const takeBackButton = $('take-back');
  const moveLine = /^(\d+),(\d+)$/;
  // An iteration of the deep or the strong search: its depth, value, move,
  // nodes and time, " partial" for one stopped part-way, then (the strong
  // search) " win in N" or " loss in N" where proven and its principal
  // variation.
  const depthLine =
    /^Depth (\d+) value (-?\d+) move (\d+,\d+) nodes (\d+) time \d+ ms( partial)?(?: ((?:win|loss) in \d+))?(?: pv((?: \d+,\d+)*))?$/;
  const searchNames = { 0: 'the levels', 1: 'deep search', 2: 'strong search' };
  const renju = rules.renju;
  const strongSearch = '2';

  // The forbidden points are read by the engine's own test, from a copy of
  // the module on this thread: the game's engine is busy while it searches,
  // and the judge must answer at once. Made when a renju game first needs it.
  let judgeModule = null;
  function loadJudge() {
    if (!judgeModule) {
      judgeModule = createMavikModule().catch((error) => {
        judgeModule = null;
        throw error;
      });
    }
    return judgeModule;
  }

  let game = null;
  let worker = null;
  let nextRequest = 1;
  let pending = null; // { id, resolve } of the one command text the engine is answering
  let focus = { x: 0, y: 0 };

  // ---- The engine ---------------------------------------------------------

  function startWorker() {
    if (worker) worker.terminate();
    if (pending) pending.resolve({ out: [], err: [], status: null, dropped: true });
    pending = null;
    worker = new Worker('worker.js');
    worker.onmessage = (event) => {
      if (!pending || event.data.id !== pending.id) return;
      const done = pending.resolve;
      pending = null;
      done(event.data);
    };
    worker.onerror = (event) => {
      event.preventDefault();
      if (!pending) return;
      const done = pending.resolve;
      pending = null;
      done({ failure: event.message || 'the engine could not be loaded' });
    };
  }

  // Feeds whole lines to the engine; resolves with its answer.
  function ask(text) {
    return new Promise((resolve) => {
      pending = { id: nextRequest++, resolve };
      worker.postMessage({ id: pending.id, text });
    });
  }

  // ---- The game -----------------------------------------------------------

  function sideName(side) {
    return side === 1 ? 'black' : 'white';
  }

  function newGame() {
    fitSearchToRule();
    const size = Number($('size').value);
    const rule = Number($('rule').value);
    const deep = Number($('search').value);
    fitTimeToSearch();
    const time = Number($('time').value);
    const humanSide = $('first').value === 'human' ? 1 : 2;
    // A game in progress may have the engine searching: a fresh engine
    // answers at once, and the old one's reply is never read.
    if (!worker || (game && (game.phase === 'thinking' || game.phase === 'failed'))) startWorker();
    game = {
      size,
      rule,
      time,
      humanSide,
      board: new Array(size * size).fill(0),
      moves: [],
      phase: 'loading',
      result: null,
      five: null,
      verdict: null,
      judge: null,
      forbidden: new Set(),
      synced: true,
    };
    focus = { x: (size - 1) >> 1, y: (size - 1) >> 1 };
    clearNotices();
    buildBoard();
    render('Starting a new game…');
    const current = game;
    // The settings hold across games, so every one is sent for each. The page
    // keeps no match clock: the time per move alone bounds a deep search.
    // The engine takes renju only while the strong search is set, so its
    // rule comes after the search; another rule comes first, which leaves
    // renju before the search changes (and spares the notice that a search
    // other than the strong one has left renju).
    const settings = `INFO timeout_match 0\nINFO timeout_turn ${time}\nINFO deep_search ${deep}\n`;
    const setup =
      rule === renju
        ? `START ${size}\n${settings}INFO rule ${rule}\n`
        : `START ${size}\nINFO rule ${rule}\n${settings}`;
    const judged = rule === renju ? loadJudge().catch((error) => ({ error })) : null;
    Promise.all([ask(setup), judged]).then(([answer, judge]) => {
      if (game !== current || answer.dropped) return;
      if (!checkAnswer(answer, false)) return;
      if (judge && judge.error) {
        fail(`The forbidden points could not be read: ${judge.error.message || judge.error}.`);
        return;
      }
      game.judge = judge;
      if (humanSide === 1) {
        game.phase = 'human';
        const mode = (deep ? `, ${searchNames[deep]}` : '') + (rule === renju ? ', renju' : '');
        render(`New game on ${size} × ${size}${mode}. Your move: you play black.`);
      } else {
        engineMove('BEGIN\n');
      }
    });
  }

  function sideToMove() {
    return game.moves.length % 2 === 0 ? 1 : 2;
  }

  function place(x, y) {
    const side = sideToMove();
    game.board[y * game.size + x] = side;
    game.moves.push([x, y]);
    game.verdict = rules.verdict(game.board, game.size, x, y, game.rule, (board, size, fx, fy) =>
      game.judge.isForbidden(board, size, fx, fy),
    );
    game.five = game.verdict && game.verdict.five ? game.verdict.five : null;
    return side;
  }

  // The player's move on (x, y): ignored unless it is the player's turn and
  // the point is free; refused, with a word, on a forbidden point.
  function play(x, y) {
    if (!game || game.phase !== 'human' || game.board[y * game.size + x] !== 0) return;
    if (game.forbidden.has(y * game.size + x)) {
      render(`Forbidden point for black under renju: ${x},${y}. Choose another point.`);
      return;
    }
    place(x, y);
    if (finishIfOver()) return;
    let command = `TURN ${x},${y}\n`;
    if (!game.synced) {
      // RESTART makes the engine measure its speed again, so the time per
      // move is sent again after it (a time of 0 fixes level 0 only when it
      // comes after START or RESTART); the other settings, the search among
      // them, hold across it. The first stone listed belongs to the side that
      // moved first; the engine then moves for the side to move, its own.
      command =
        `RESTART\nINFO timeout_turn ${game.time}\nBOARD\n` +
        game.moves.map(([mx, my], i) => `${mx},${my},${i % 2 === 0 ? 1 : 2}\n`).join('') +
        'DONE\n';
      game.synced = true;
    }
    engineMove(command);
  }

  function engineMove(command) {
    game.phase = 'thinking';
    render('The engine is thinking…');
    const current = game;
    ask(command).then((answer) => {
      if (game !== current || answer.dropped) return;
      const notices = checkAnswer(answer, true);
      if (!notices) return;
      const [, x, y] = moveLine.exec(answer.out.filter((line) => moveLine.test(line))[0]);
      const mx = Number(x);
      const my = Number(y);
      if (mx >= game.size || my >= game.size || game.board[my * game.size + mx] !== 0) {
        fail(`The engine answered ${mx},${my}, which is not a free point.`);
        return;
      }
      place(mx, my);
      if (finishIfOver()) return;
      game.phase = 'human';
      const depth = notices.depth ? ` at depth ${notices.depth}` : '';
      const proof = notices.proof ? ` (a ${notices.proof} plies)` : '';
      render(`The engine played ${mx},${my}${depth}${proof}. Your move.`);
    });
  }

  // Takes the answer's notices and returns what addNotices read from them;
  // null (and the game stopped) when the engine failed, ended, or did not
  // answer as expected.
  function checkAnswer(answer, wantMove) {
    if (answer.failure) {
      fail(`The engine failed: ${answer.failure}`);
      return null;
    }
    const notes = [];
    for (const line of answer.out) {
      if (line.startsWith('MESSAGE ')) notes.push(line.slice(8));
    }
    const move = answer.out.find((line) => moveLine.test(line));
    const read = addNotices(move ? `Move ${game.moves.length + 1} at ${move}` : 'New game', notes);
    const errors = answer.out.filter((line) => line.startsWith('ERROR'));
    if (errors.length > 0) {
      fail(`The engine answered: ${errors.join(' ')}`);
      return null;
    }
    if (answer.status !== null) {
      fail(`The engine stopped (status ${answer.status}).`);
      return null;
    }
    if (wantMove && answer.out.filter((line) => moveLine.test(line)).length !== 1) {
      fail(`The engine did not answer with a move: ${answer.out.join(' ')}`);
      return null;
    }
    return read;
  }

  function fail(message) {
    game.phase = 'failed';
    render(`${message} Start a new game to play on.`);
  }

  function finishIfOver() {
    const [lx, ly] = game.moves[game.moves.length - 1];
    const side = game.board[ly * game.size + lx];
    if (game.verdict && game.verdict.forbidden) {
      // The page refuses the player's forbidden points, and the engine
      // never plays one; were it to, black would lose at once.
      game.phase = 'over';
      game.result = side === game.humanSide ? 'lost' : 'won';
      render(
        game.result === 'won'
          ? `You won: the engine played ${lx},${ly}, a forbidden point for black under renju.`
          : `You lost: ${lx},${ly} is a forbidden point for black under renju.`,
      );
      return true;
    }
    if (game.five) {
      game.phase = 'over';
      game.result = side === game.humanSide ? 'won' : 'lost';
      render(
        game.result === 'won'
          ? 'You won: five in a row.'
          : `You lost: the engine played ${lx},${ly} and made five in a row.`,
      );
      return true;
    }
    if (rules.isFull(game.board)) {
      game.phase = 'over';
      game.result = 'drawn';
      render('Drawn: the board is full.');
      return true;
    }
    return false;
  }

  // Takes back the player's last move and the engine's reply to it.
  function takeBack() {
    if (!canTakeBack()) return;
    const last = game.moves.length - 1;
    const lastSide = last % 2 === 0 ? 1 : 2;
    const count = lastSide === game.humanSide ? 1 : 2;
    for (let i = 0; i < count; ++i) {
      const [x, y] = game.moves.pop();
      game.board[y * game.size + x] = 0;
    }
    game.five = null;
    game.verdict = null;
    game.result = null;
    game.synced = false;
    game.phase = 'human';
    addNotices(`Took back ${count === 1 ? 'one move' : 'two moves'}`, []);
    render('Move taken back. Your move.');
  }

  function canTakeBack() {
    if (!game || (game.phase !== 'human' && game.phase !== 'over')) return false;
    // The player must have a stone to take back.
    const first = game.humanSide === 1 ? 0 : 1;
    return game.moves.length > first;
  }

  // ---- The board ----------------------------------------------------------

  function buildBoard() {
    const size = game.size;
    boardElement.style.setProperty('--size', size);
    boardElement.closest('.board-frame').style.setProperty('--size', size);
    boardElement.replaceChildren();
    boardElement.setAttribute('aria-label', `Board, ${size} by ${size}`);
    for (let y = 0; y < size; ++y) {
      const row = document.createElement('div');
      row.setAttribute('role', 'row');
      row.className = 'board-row';
      for (let x = 0; x < size; ++x) {
        const cell = document.createElement('div');
        cell.setAttribute('role', 'gridcell');
        cell.className = 'cell';
        const button = document.createElement('button');
        button.type = 'button';
        button.className = 'point';
        button.dataset.x = x;
        button.dataset.y = y;
        if (x === 0) button.classList.add('left');
        if (x === size - 1) button.classList.add('right');
        if (y === 0) button.classList.add('top');
        if (y === size - 1) button.classList.add('bottom');
        const stone = document.createElement('span');
        stone.className = 'stone';
        stone.setAttribute('aria-hidden', 'true');
        button.append(stone);
        cell.append(button);
        row.append(cell);
      }
      boardElement.append(row);
    }
    const labels = (element) => {
      element.replaceChildren();
      for (let i = 0; i < size; ++i) {
        const label = document.createElement('span');
        label.textContent = i;
        element.append(label);
      }
    };
    labels($('columns'));
    labels($('rows'));
  }

  function pointButton(x, y) {
    return boardElement.children[y].children[x].firstChild;
  }

  // Black's forbidden points, marked while black is to move under renju
  // (the player's move or the engine's).
  function readForbidden() {
    const blackToMove = game.phase === 'human' || game.phase === 'thinking';
    if (game.rule !== renju || !game.judge || !blackToMove || sideToMove() !== 1) return new Set();
    return new Set(game.judge.forbiddenPoints(game.board, game.size).map(([x, y]) => y * game.size + x));
  }

  function render(message) {
    const size = game.size;
    const last = game.moves[game.moves.length - 1];
    const inFive = new Set((game.five || []).map(([x, y]) => y * size + x));
    game.forbidden = readForbidden();
    for (let y = 0; y < size; ++y) {
      for (let x = 0; x < size; ++x) {
        const side = game.board[y * size + x];
        const button = pointButton(x, y);
        const forbidden = game.forbidden.has(y * size + x);
        let name = `${x},${y} `;
        if (side === 0) name += forbidden ? 'empty, forbidden for black' : 'empty';
        else name += `${sideName(side)}, ${side === game.humanSide ? 'yours' : "engine's"}`;
        const isLast = last && last[0] === x && last[1] === y;
        if (isLast) name += ', last move';
        if (inFive.has(y * size + x)) name += ', in the five';
        button.setAttribute('aria-label', name);
        button.classList.toggle('black', side === 1);
        button.classList.toggle('white', side === 2);
        button.classList.toggle('last', Boolean(isLast));
        button.classList.toggle('forbidden', forbidden);
        const usable = game.phase === 'human' && side === 0 && !forbidden;
        button.setAttribute('aria-disabled', usable ? 'false' : 'true');
        button.tabIndex = x === focus.x && y === focus.y ? 0 : -1;
      }
    }
    boardElement.setAttribute('aria-busy', game.phase === 'thinking' ? 'true' : 'false');
    boardElement.dataset.phase = game.phase;
    if (game.result) boardElement.dataset.result = game.result;
    else delete boardElement.dataset.result;
    drawFive();
    takeBackButton.disabled = !canTakeBack();
    $('move-count').textContent = game.moves.length;
    if (message) announce(message);
    // The analysis view may follow the game; it gets a copy.
    document.dispatchEvent(new CustomEvent('mavik-game', { detail: gameCopy() }));
  }

  function gameCopy() {
    return { size: game.size, rule: game.rule, moves: game.moves.map(([x, y]) => [x, y]) };
  }

  function announce(message) {
    statusElement.textContent = message;
    statusElement.dataset.phase = game ? game.phase : 'loading';
  }

  // A line drawn through the centres of the five's end stones.
  function drawFive() {
    const svg = $('five-line');
    svg.replaceChildren();
    if (!game.five) return;
    const size = game.size;
    svg.setAttribute('viewBox', `0 0 ${size} ${size}`);
    const [x1, y1] = game.five[0];
    const [x2, y2] = game.five[game.five.length - 1];
    const line = document.createElementNS('http://www.w3.org/2000/svg', 'line');
    line.setAttribute('x1', x1 + 0.5);
    line.setAttribute('y1', y1 + 0.5);
    line.setAttribute('x2', x2 + 0.5);
    line.setAttribute('y2', y2 + 0.5);
    svg.append(line);
  }

  // ---- Notices ------------------------------------------------------------

  function clearNotices() {
    $('notices').replaceChildren();
    $('level').textContent = '–';
    $('depth').textContent = '–';
    $('value').textContent = '–';
  }

  // One entry per answer of the engine: what it answered, with its notices
  // (the levels it searched at, the values of its searched moves). The deep
  // and the strong search write a line for each depth they complete, and one
  // marked partial for a depth stopped part-way that changed the move; the
  // notice keeps the last, which names the move played: "depth 7, value 12,
  // 123456 nodes" (the nodes of all its depths), "depth 8 (partial), ..."
  // for a partial one, with the strong search's win or loss where proven and
  // its principal variation ("win in 7, ..., pv 7,7 8,8"), and the move's
  // value after it only when that differs. Returns { depth, proof }: the
  // last depth and its "win in N" or "loss in N", or null.
  function addNotices(title, notes) {
    const list = $('notices');
    const texts = [];
    let deepest = null;
    let deepestAt = -1;
    for (const note of notes) {
      const level = /^Level\.\.\.(-?\d+)$/.exec(note);
      const value = /^Value\.\.\.(-?\d+)$/.exec(note);
      const depth = depthLine.exec(note);
      if (level) {
        $('level').textContent = level[1];
        texts.push(`level ${level[1]}`);
      } else if (depth) {
        const [, reached, depthValue, , nodes, partial, proof, pv] = depth;
        const shown = partial ? `${reached} (partial)` : reached;
        deepest = { depth: shown, value: depthValue, proof: proof || null };
        $('depth').textContent = shown;
        if (deepestAt < 0) deepestAt = texts.push('') - 1;
        texts[deepestAt] =
          `depth ${shown}, value ${depthValue}${proof ? `, ${proof}` : ''}, ${nodes} nodes` +
          (pv ? `, pv${pv}` : '');
      } else if (value) {
        const proof = deepest && deepest.value === value[1] ? deepest.proof : null;
        $('value').textContent = proof ? `${value[1]} (${proof})` : value[1];
        if (!deepest || deepest.value !== value[1]) texts.push(`value ${value[1]}`);
      } else {
        texts.push(note);
      }
    }
    const item = document.createElement('li');
    item.textContent = texts.length > 0 ? `${title}: ${texts.join(', ')}` : title;
    list.append(item);
    while (list.children.length > 200) list.firstChild.remove();
    list.scrollTop = list.scrollHeight;
    return { depth: deepest ? deepest.depth : null, proof: deepest ? deepest.proof : null };
  }

  // Renju is the strong search's alone. Choosing it chooses the strong
  // search; choosing another search then puts back the rule chosen before
  // renju, and the page says so.
  let plainRule = $('rule').value === String(renju) ? '1' : $('rule').value;

  function ruleChosen() {
    const note = $('rule-note');
    note.textContent = '';
    if ($('rule').value !== String(renju)) {
      plainRule = $('rule').value;
    } else if ($('search').value !== strongSearch) {
      $('search').value = strongSearch;
      fitTimeToSearch();
      note.textContent = 'Renju is played by the strong search: the search is now the strong search.';
    }
  }

  function searchChosen() {
    fitTimeToSearch();
    const note = $('rule-note');
    note.textContent = '';
    if ($('search').value !== strongSearch && $('rule').value === String(renju)) {
      $('rule').value = plainRule;
      const name = $('rule').selectedOptions[0].textContent.toLowerCase();
      note.textContent = `Renju is played by the strong search only: the rule is back to ${name}.`;
    }
  }

  // A form the browser filled in again on reload may hold renju with
  // another search: renju keeps the strong search.
  function fitSearchToRule() {
    if ($('rule').value === String(renju) && $('search').value !== strongSearch) {
      $('search').value = strongSearch;
    }
  }

  // Instant fixes the first of the levels and leaves the deep and the strong
  // search no time to search in: with either chosen it is disabled, and a
  // choice of one moves to the shortest time.
  function fitTimeToSearch() {
    const deep = $('search').value !== '0';
    const time = $('time');
    const instant = time.querySelector('option[value="0"]');
    instant.disabled = deep;
    if (deep && time.value === '0') time.value = instant.nextElementSibling.value;
  }

  // ---- Input --------------------------------------------------------------

  boardElement.addEventListener('click', (event) => {
    const button = event.target.closest('button.point');
    if (!button) return;
    const x = Number(button.dataset.x);
    const y = Number(button.dataset.y);
    focus = { x, y };
    play(x, y);
  });

  boardElement.addEventListener('keydown', (event) => {
    const button = event.target.closest('button.point');
    if (!button || !game) return;
    const moves = {
      ArrowLeft: [-1, 0],
      ArrowRight: [1, 0],
      ArrowUp: [0, -1],
      ArrowDown: [0, 1],
    };
    let { x, y } = { x: Number(button.dataset.x), y: Number(button.dataset.y) };
    if (moves[event.key]) {
      x = Math.min(game.size - 1, Math.max(0, x + moves[event.key][0]));
      y = Math.min(game.size - 1, Math.max(0, y + moves[event.key][1]));
    } else if (event.key === 'Home') {
      x = 0;
    } else if (event.key === 'End') {
      x = game.size - 1;
    } else {
      return;
    }
    event.preventDefault();
    pointButton(focus.x, focus.y).tabIndex = -1;
    focus = { x, y };
    const target = pointButton(x, y);
    target.tabIndex = 0;
    target.focus();
  });

  $('settings').addEventListener('submit', (event) => {
    event.preventDefault();
    newGame();
  });
  takeBackButton.addEventListener('click', takeBack);
  $('rule').addEventListener('change', ruleChosen);
  $('search').addEventListener('change', searchChosen);

  // The game in play, for the analysis view (a copy: it never changes the
  // game), and the judge of black's forbidden points under renju.
  window.mavikGameInPlay = () => (game ? gameCopy() : null);
  window.mavikJudge = loadJudge;

  newGame();
})();
