// The analysis view: the strong search thinks on a position of a game (the
// game in play, the game loaded for review, or a line tried on this board)
// in a worker of its own (worker.js, on an instance of the engine's module
// of its own), and the view shows what it thinks while it thinks: its best
// move and value, its next best moves, its principal variation as numbered
// stones on the board, the value as a bar and as a curve over the depths.
// Analysing never touches the game in play: the view keeps its own copy.
//
//   view.size, view.rule, view.moves   the game shown ([x, y] from the first)
//   view.at        the position: after move `at` (0, the empty board)
//   view.source    'game' (the game in play) | 'record' (the reviewed game)
//                  | 'tried' (either, with moves tried on this board)
//   run            the analysis of the position shown, or null:
//     id, state    'running' | 'done' | 'stopped' | 'failed'
//     report       the last report (see Module.analyse in feed.js)
//     depths       [{ depth, value (black's side), own (the side to move's),
//                  move }] of every completed depth
//     flag         the Int32Array the worker reads as its stop, or null
//     side         1 black, 2 white: the side to move
//
// Under renju black's forbidden points are marked while black is to move,
// as the page's judge reads them, and a move tried there is refused.
// A stop is at once: where the page may share memory with its worker
// (cross-origin isolated) the worker's search reads a shared flag and ends
// with its own last report; elsewhere the worker is ended and its last
// report stays shown. Stepping to another position while the engine thinks
// has it think on that one instead.
'use strict';

(function () {
  const rules = window.mavikRules;
  const $ = (id) => document.getElementById(id);
  const section = $('analysis');
  const boardElement = $('analysis-board');
  const curve = $('analysis-curve');
  const svgNS = 'http://www.w3.org/2000/svg';
  // The strong search's scale: a win in n plies is win - n; beyond won a
  // value is proven; values are drawn within +-chart.
  const scale = { win: 30000, won: 29000, chart: 2000 };
  const pvShown = 15;
  const sharedStop = typeof SharedArrayBuffer === 'function' && self.crossOriginIsolated === true;

  let worker = null;
  let nextId = 1;
  // Under renju, the module that tells black's forbidden points (the page's
  // judge, made by app.js), once loaded.
  let judge = null;
  let view = { size: 15, rule: 1, moves: [], at: 0, source: 'game' };
  let run = null;
  let renderQueued = false;
  // The board's one point in the tab order; the arrow keys move it.
  let focus = { x: 7, y: 7 };

  // ---- The worker ----------------------------------------------------------

  function analysisWorker() {
    if (worker) return worker;
    worker = new Worker('worker.js');
    worker.onmessage = (event) => {
      const data = event.data;
      if (!run || data.analysis !== run.id) return;
      if (data.failure) {
        if (run.state === 'running') run.state = 'failed';
        run.failure = data.failure;
        queueRender();
        return;
      }
      take(data.report);
      if (data.done && run.state === 'running') {
        run.state = data.report.outcome === 'stopped' ? 'stopped' : 'done';
      }
      queueRender();
    };
    worker.onerror = (event) => {
      event.preventDefault();
      worker = null;
      if (!run || run.state !== 'running') return;
      run.state = 'failed';
      run.failure = event.message || 'the engine could not be loaded';
      queueRender();
    };
    return worker;
  }

  // A report of the running analysis: the latest is shown, and each
  // completed depth adds to the curve.
  function take(report) {
    run.report = report;
    run.reports += 1;
    if (report.event === 'depth' || (report.event === 'done' && report.move)) {
      const entry = {
        depth: report.depth,
        value: run.side === 1 ? report.value : -report.value,
        own: report.value,
        move: report.move,
      };
      const last = run.depths[run.depths.length - 1];
      if (last && last.depth === report.depth) run.depths[run.depths.length - 1] = entry;
      else if (!last || report.depth > last.depth) run.depths.push(entry);
    }
  }

  // ---- The position --------------------------------------------------------

  function boardAt(at) {
    const board = new Array(view.size * view.size).fill(0);
    view.moves.slice(0, at).forEach(([x, y], i) => {
      board[y * view.size + x] = i % 2 === 0 ? 1 : 2;
    });
    return board;
  }

  // The five a move up to `at` made, or null: the game ended there.
  function fiveUpTo(at) {
    const board = new Array(view.size * view.size).fill(0);
    for (let i = 0; i < at; ++i) {
      const [x, y] = view.moves[i];
      board[y * view.size + x] = i % 2 === 0 ? 1 : 2;
      const five = rules.fiveThrough(board, view.size, x, y, view.rule);
      if (five) return { at: i + 1, five };
    }
    return null;
  }

  // Black's forbidden points in the position shown, while black is to move
  // under renju (a cell y * size + x each).
  function forbiddenPoints() {
    if (view.rule !== rules.renju || view.at % 2 !== 0) return new Set();
    if (!judge) {
      loadJudge();
      return new Set();
    }
    return new Set(judge.forbiddenPoints(boardAt(view.at), view.size).map(([x, y]) => y * view.size + x));
  }

  let judgeAsked = false;
  function loadJudge() {
    if (judgeAsked || !window.mavikJudge) return;
    judgeAsked = true;
    window.mavikJudge().then(
      (module) => {
        judge = module;
        queueRender();
      },
      () => {
        judgeAsked = false;
      },
    );
  }

  function showGame(game, source) {
    if (!game) return false;
    view = {
      size: game.size,
      rule: game.rule,
      moves: game.moves.map(([x, y]) => [x, y]),
      at: game.at === undefined ? game.moves.length : game.at,
      source,
    };
    buildBoard();
    positionChanged();
    return true;
  }

  // The position shown changed: a running analysis moves to it, another's
  // results go.
  function positionChanged() {
    const thinking = run && run.state === 'running';
    if (thinking) halt();
    run = null;
    if (thinking) start();
    render();
  }

  function go(at) {
    const target = Math.max(0, Math.min(view.moves.length, at));
    if (target === view.at) return;
    view.at = target;
    positionChanged();
  }

  // A move tried on this board: the moves after the position shown give way
  // to it.
  function tryMove(x, y) {
    const board = boardAt(view.at);
    if (board[y * view.size + x] !== 0) return;
    if (fiveUpTo(view.at) || rules.isFull(board)) {
      showError('The game is over in this position: no move can be tried.');
      return;
    }
    if (forbiddenPoints().has(y * view.size + x)) {
      showError(`Forbidden point for black under renju: ${x},${y}. Choose another point.`);
      return;
    }
    showError('');
    view.moves = view.moves.slice(0, view.at).concat([[x, y]]);
    view.at += 1;
    view.source = 'tried';
    positionChanged();
  }

  // ---- Starting and stopping -------------------------------------------------

  function showError(message) {
    $('analysis-error').textContent = message;
  }

  // The limit chosen, as Module.analyse takes it; null (and a word) when a
  // number is wrong.
  function readLimits() {
    const kind = $('analysis-limit').value;
    if (kind === 'time') {
      const seconds = Number($('analysis-seconds').value);
      if (!(seconds > 0) || !Number.isFinite(seconds)) {
        showError('The seconds must be a number above 0.');
        return null;
      }
      return { nodes: 0, timeMs: Math.max(1, Math.round(seconds * 1000)) };
    }
    if (kind === 'nodes') {
      const nodes = Number($('analysis-nodes').value);
      if (!Number.isInteger(nodes) || nodes < 1) {
        showError('The nodes must be a whole number from 1.');
        return null;
      }
      return { nodes, timeMs: 0 };
    }
    return { nodes: 0, timeMs: 0 };
  }

  function start() {
    const limits = readLimits();
    if (!limits) return;
    showError('');
    if (run && run.state === 'running') halt();
    const flag = sharedStop ? new Int32Array(new SharedArrayBuffer(4)) : null;
    run = {
      id: nextId++,
      state: 'running',
      report: null,
      reports: 0,
      depths: [],
      flag,
      side: view.at % 2 === 0 ? 1 : 2,
      limits,
    };
    analysisWorker().postMessage({
      analyse: run.id,
      board: boardAt(view.at),
      size: view.size,
      rule: view.rule,
      nodes: limits.nodes,
      timeMs: limits.timeMs,
      stop: flag ? flag.buffer : null,
    });
    render();
  }

  // Ends the running analysis's search: through the shared flag, or by
  // ending its worker.
  function halt() {
    if (run.flag) {
      Atomics.store(run.flag, 0, 1);
    } else if (worker) {
      worker.terminate();
      worker = null;
    }
  }

  function stop() {
    if (!run || run.state !== 'running') return;
    halt();
    run.state = 'stopped';
    render();
  }

  // ---- The board -------------------------------------------------------------

  function buildBoard() {
    const size = view.size;
    focus = { x: (size - 1) >> 1, y: (size - 1) >> 1 };
    boardElement.style.setProperty('--size', size);
    boardElement.closest('.board-frame').style.setProperty('--size', size);
    boardElement.replaceChildren();
    boardElement.setAttribute('aria-label', `Analysed position, ${size} by ${size}`);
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
        button.tabIndex = -1;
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
    for (const id of ['analysis-columns', 'analysis-rows']) {
      const element = $(id);
      element.replaceChildren();
      for (let i = 0; i < size; ++i) {
        const label = document.createElement('span');
        label.textContent = i;
        element.append(label);
      }
    }
  }

  const pointText = (point) => `${point[0]},${point[1]}`;
  const sideName = (side) => (side === 1 ? 'black' : 'white');

  // A value for the side to move, with a proven result's distance.
  function valueText(value) {
    if (value >= scale.won) return `win in ${scale.win - value}`;
    if (value <= -scale.won) return `loss in ${scale.win + value}`;
    return value > 0 ? `+${value}` : value < 0 ? `−${-value}` : '0';
  }

  function lineText(line) {
    const value = valueText(line.value);
    const bound = line.bound === 'at most' ? 'at most ' : line.bound === 'at least' ? 'at least ' : '';
    return `${bound}${value}`;
  }

  function renderBoard() {
    const { size, at } = view;
    const board = boardAt(at);
    const last = at > 0 ? view.moves[at - 1] : null;
    const report = run && run.report && run.report.move ? run.report : null;
    const pv = new Map();
    if (report) {
      report.pv.slice(0, pvShown).forEach(([x, y], i) => {
        if (board[y * size + x] === 0 && !pv.has(y * size + x)) pv.set(y * size + x, i);
      });
    }
    const lines = new Map();
    if (report) report.lines.forEach((line, i) => lines.set(line.move[1] * size + line.move[0], { line, rank: i + 1 }));
    const usable = !fiveUpTo(at);
    const forbidden = usable ? forbiddenPoints() : new Set();
    for (let y = 0; y < size; ++y) {
      for (let x = 0; x < size; ++x) {
        const button = boardElement.children[y].children[x].firstChild;
        const side = board[y * size + x];
        const isLast = last && last[0] === x && last[1] === y;
        const isForbidden = forbidden.has(y * size + x);
        let name = `${x},${y} ${side === 0 ? 'empty' : sideName(side)}`;
        if (isForbidden) name += ', forbidden for black';
        if (isLast) name += ', last move';
        button.classList.toggle('forbidden', isForbidden);
        button.classList.toggle('black', side === 1);
        button.classList.toggle('white', side === 2);
        button.classList.toggle('last', Boolean(isLast));
        let pvStone = button.querySelector('.pv-stone');
        const ply = pv.get(y * size + x);
        if (ply !== undefined) {
          if (!pvStone) {
            pvStone = document.createElement('span');
            pvStone.setAttribute('aria-hidden', 'true');
            button.append(pvStone);
          }
          const mover = (run.side + ply) % 2 === 1 ? 1 : 2;
          pvStone.className = `pv-stone ${sideName(mover)}${ply === 0 ? ' first' : ''}`;
          pvStone.textContent = ply + 1;
          name += `, line move ${ply + 1} (${sideName(mover)})`;
        } else if (pvStone) {
          pvStone.remove();
        }
        let tag = button.querySelector('.line-value');
        const listed = lines.get(y * size + x);
        if (listed && side === 0) {
          if (!tag) {
            tag = document.createElement('span');
            tag.className = 'line-value';
            tag.setAttribute('aria-hidden', 'true');
            button.append(tag);
          }
          const text = lineText(listed.line);
          tag.textContent = text.replace('at most ', '≤').replace('at least ', '≥');
          name += `, best move ${listed.rank}: ${text}`;
        } else if (tag) {
          tag.remove();
        }
        button.setAttribute('aria-label', name);
        button.setAttribute('aria-disabled', usable && side === 0 && !isForbidden ? 'false' : 'true');
        button.tabIndex = x === focus.x && y === focus.y ? 0 : -1;
      }
    }
    boardElement.dataset.at = at;
  }

  // ---- The thinking ------------------------------------------------------------

  const count = (n) => Math.round(n).toLocaleString('en');

  function statusText() {
    if (!run) {
      if (fiveUpTo(view.at)) return 'The game is over in this position: there is nothing to analyse.';
      return 'Press Analyse to have the engine think on the position shown.';
    }
    const report = run.report;
    if (run.state === 'failed') return `The analysis failed: ${run.failure}`;
    if (!report) return run.state === 'stopped' ? 'Stopped before the first depth.' : 'Starting the engine…';
    const reached = report.depth > 0 ? `depth ${report.depth}` : 'no depth yet';
    if (run.state === 'running') {
      const searching = report.searching > 0
        ? `, searching depth ${report.searching}` +
          (report.rootIndex >= 0 ? ` (move ${report.rootIndex + 1} of ${report.rootCount})` : '')
        : '';
      return `Thinking: ${reached}${searching}.`;
    }
    if (run.state === 'stopped') return `Stopped at ${reached}. The last result stays shown.`;
    const endings = {
      limit: `Done: the limit was reached at ${reached}.`,
      complete: report.depth > 0
        ? `Done: the search has read all it reads, to ${reached}.`
        : 'Done: the threat search decided the position.',
      decided: 'Done: forced moves decide the position; there was nothing to search.',
      over: 'The game is over in this position: there is nothing to analyse.',
      stopped: `Stopped at ${reached}. The last result stays shown.`,
    };
    return endings[report.outcome] || `Done at ${reached}.`;
  }

  function renderThinking() {
    const report = run && run.report && run.report.move ? run.report : null;
    const state = run ? run.state : 'idle';
    section.dataset.state = state;
    section.dataset.reports = run ? run.reports : 0;
    section.setAttribute('aria-busy', state === 'running' ? 'true' : 'false');
    const status = $('analysis-status');
    const text = statusText();
    if (status.textContent !== text) status.textContent = text;
    $('analysis-stop').disabled = state !== 'running';
    $('analysis-best').textContent = report ? `${sideName(run.side)} ${pointText(report.move)}` : '–';
    // A best move that rose above the window mid-depth has a bound for its
    // value until it is searched again.
    const first = report && report.lines.length > 0 ? report.lines[0] : null;
    $('analysis-value').textContent = report
      ? first && first.bound !== 'exact' ? lineText(first) : valueText(report.value)
      : '–';
    $('analysis-depth').textContent = report
      ? `${report.depth}${report.searching > 0 ? ` (searching ${report.searching})` : ''}`
      : '–';
    $('analysis-nodes-searched').textContent = report ? count(report.nodes) : '–';
    $('analysis-time').textContent = report
      ? `${(report.ms / 1000).toFixed(1)} s` + (report.ms > 0 ? `, ${count(report.nodes / (report.ms / 1000))} nodes/s` : '')
      : '–';
    const list = $('analysis-lines');
    list.replaceChildren();
    if (report) {
      for (const line of report.lines) {
        const item = document.createElement('li');
        item.textContent = `${pointText(line.move)}: ${lineText(line)} (depth ${line.depth})`;
        item.dataset.bound = line.bound;
        list.append(item);
      }
      // A move the engine plays without a search (the first stone, a five,
      // the block of a five) has no others beside it.
      if (report.lines.length === 0) {
        const item = document.createElement('li');
        item.textContent = `${pointText(report.move)}: the only move the engine considers; the search starts after it`;
        item.dataset.bound = 'forced';
        list.append(item);
      }
    }
    // The search's choice depth by depth, the deepest first.
    const history = $('analysis-depths');
    history.replaceChildren();
    for (const entry of (run ? run.depths : []).slice(-12).reverse()) {
      const item = document.createElement('li');
      item.textContent = `depth ${entry.depth}: ${pointText(entry.move)}, ${valueText(entry.own)}`;
      history.append(item);
    }
    $('analysis-pv').textContent = report
      ? report.pv.map((move, i) => `${i + 1}. ${pointText(move)}`).join('  ')
      : '–';
    renderBar(report);
    renderCurve();
  }

  // Values as drawn, from black's side: proven wins at the edges, the rest
  // inside them.
  function plotted(value) {
    if (value >= scale.won) return 1;
    if (value <= -scale.won) return -1;
    return 0.8 * Math.max(-1, Math.min(1, value / scale.chart));
  }

  function renderBar(report) {
    const bar = $('analysis-bar');
    const black = report ? (run.side === 1 ? report.value : -report.value) : 0;
    $('analysis-bar-black').style.height = `${50 + 50 * plotted(black)}%`;
    bar.dataset.value = report ? black : '';
    bar.setAttribute(
      'aria-label',
      report
        ? `Value bar, from black's side: ${valueText(black)} (${black > 0 ? 'black better' : black < 0 ? 'white better' : 'even'})`
        : 'Value bar: no value yet',
    );
  }

  function renderCurve() {
    const width = 400;
    const height = 160;
    const depths = run ? run.depths : [];
    const deepest = Math.max(4, ...depths.map((d) => d.depth));
    const xOf = (depth) => (depth / deepest) * width;
    const yOf = (value) => height / 2 - plotted(value) * (height / 2 - 6);
    const element = (name, attributes) => {
      const e = document.createElementNS(svgNS, name);
      for (const [key, value] of Object.entries(attributes)) e.setAttribute(key, value);
      return e;
    };
    curve.replaceChildren();
    curve.append(element('line', { x1: 0, y1: height / 2, x2: width, y2: height / 2, class: 'axis' }));
    if (depths.length > 0) {
      const points = depths.map((d) => `${xOf(d.depth)},${yOf(d.value)}`);
      curve.append(element('polyline', { points: points.join(' '), class: 'values' }));
      const last = depths[depths.length - 1];
      curve.append(element('circle', { cx: xOf(last.depth), cy: yOf(last.value), r: 4, class: 'marker' }));
      curve.setAttribute(
        'aria-label',
        `Value by depth, from black's side, ${depths.length} depths; at depth ${last.depth}, ${valueText(last.value)}`,
      );
    } else {
      curve.setAttribute('aria-label', 'Value by depth: none yet');
    }
  }

  function renderPosition() {
    const { at, moves } = view;
    const sources = { game: 'the game in play', record: 'the reviewed game', tried: 'a line tried on this board' };
    const side = at % 2 === 0 ? 'black' : 'white';
    const where = at === 0 ? 'The empty board' : `After move ${at} of ${moves.length}, ${pointText(moves[at - 1])}`;
    const over = fiveUpTo(at);
    const text = `${where} (${sources[view.source]}): ${over ? 'a five ends the game here' : `${side} to move`}.`;
    const element = $('analysis-position');
    if (element.textContent !== text) element.textContent = text;
    // aria-disabled, not disabled: a button at an end keeps the focus, and
    // with it the arrow keys.
    const ends = { 'analysis-first': 0, 'analysis-previous': 0, 'analysis-next': moves.length, 'analysis-last': moves.length };
    for (const [id, end] of Object.entries(ends)) $(id).setAttribute('aria-disabled', at === end ? 'true' : 'false');
  }

  function render() {
    renderQueued = false;
    renderPosition();
    renderBoard();
    renderThinking();
  }

  // Reports may come faster than the page draws: one render a frame.
  function queueRender() {
    if (renderQueued) return;
    renderQueued = true;
    requestAnimationFrame(render);
  }

  // ---- Input -----------------------------------------------------------------

  function limitChosen() {
    const kind = $('analysis-limit').value;
    $('analysis-seconds').disabled = kind !== 'time';
    $('analysis-nodes').disabled = kind !== 'nodes';
  }

  $('analysis-form').addEventListener('submit', (event) => {
    event.preventDefault();
    start();
  });
  $('analysis-stop').addEventListener('click', stop);
  $('analysis-limit').addEventListener('change', limitChosen);
  $('analysis-take-game').addEventListener('click', () => {
    showError('');
    showGame(window.mavikGameInPlay && window.mavikGameInPlay(), 'game');
  });
  $('analysis-take-record').addEventListener('click', () => {
    if (showGame(window.mavikReviewedGame && window.mavikReviewedGame(), 'record')) showError('');
    else showError('No game is loaded under Review: paste or choose a record there first.');
  });
  $('analysis-first').addEventListener('click', () => go(0));
  $('analysis-previous').addEventListener('click', () => go(view.at - 1));
  $('analysis-next').addEventListener('click', () => go(view.at + 1));
  $('analysis-last').addEventListener('click', () => go(view.moves.length));
  $('analysis-view').addEventListener('keydown', (event) => {
    if (event.target.closest('#analysis-board')) return;
    const steps = { ArrowLeft: -1, ArrowUp: -1, ArrowRight: 1, ArrowDown: 1 };
    if (steps[event.key]) go(view.at + steps[event.key]);
    else if (event.key === 'Home') go(0);
    else if (event.key === 'End') go(view.moves.length);
    else return;
    event.preventDefault();
  });
  boardElement.addEventListener('click', (event) => {
    const button = event.target.closest('button.point');
    if (!button) return;
    focus = { x: Number(button.dataset.x), y: Number(button.dataset.y) };
    tryMove(focus.x, focus.y);
  });
  boardElement.addEventListener('keydown', (event) => {
    const button = event.target.closest('button.point');
    const moves = { ArrowLeft: [-1, 0], ArrowRight: [1, 0], ArrowUp: [0, -1], ArrowDown: [0, 1] };
    if (!button || !moves[event.key]) return;
    event.preventDefault();
    const x = Math.min(view.size - 1, Math.max(0, Number(button.dataset.x) + moves[event.key][0]));
    const y = Math.min(view.size - 1, Math.max(0, Number(button.dataset.y) + moves[event.key][1]));
    boardElement.children[focus.y].children[focus.x].firstChild.tabIndex = -1;
    focus = { x, y };
    const target = boardElement.children[y].children[x].firstChild;
    target.tabIndex = 0;
    target.focus();
  });

  // The view follows the game in play while it shows the game's last
  // position: a new move, a take-back or a new game show here too, and an
  // analysis running goes on with the new position.
  document.addEventListener('mavik-game', (event) => {
    if (view.source !== 'game' || view.at !== view.moves.length) return;
    const game = event.detail;
    const same =
      game.size === view.size &&
      game.rule === view.rule &&
      game.moves.length === view.moves.length &&
      game.moves.every(([x, y], i) => view.moves[i][0] === x && view.moves[i][1] === y);
    if (same) return;
    const rebuild = game.size !== view.size;
    view = { size: game.size, rule: game.rule, moves: game.moves, at: game.moves.length, source: 'game' };
    if (rebuild) buildBoard();
    positionChanged();
  });

  limitChosen();
  if (!showGame(window.mavikGameInPlay && window.mavikGameInPlay(), 'game')) {
    buildBoard();
    render();
  }
})();
