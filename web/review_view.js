// The review view: reads a record (pasted or from a file) with review.js,
// has it reviewed in a worker of its own (worker.js, on a second instance
// of the engine's module) by the search chosen and shows the game move by
// move: the position, the move played and the engine's choice, the verdict
// with both values and the win distances proven, and the curve of the values
// after every move. The record's opening stones are shown, not judged.
//
//   view.record    the record read (see review.js)
//   view.search    'strong' or 'deep'; view.scale its values' scale
//   view.results   the reviewed moves so far, results[k - 1] for move k
//   view.count     how many moves are reviewed: all, or up to the first five
//   view.at        the position shown: after move `at` (0, the empty board)
//   view.state     'idle' | 'running' | 'done' | 'stopped' | 'failed'
'use strict';

(function () {
  const review = window.mavikReview;
  const rules = window.mavikRules;
  const $ = (id) => document.getElementById(id);
  const section = $('review');
  const boardElement = $('review-board');
  const curve = $('review-curve');
  const svgNS = 'http://www.w3.org/2000/svg';

  const verdictNames = {
    engine: "the engine's choice",
    good: 'good',
    inaccuracy: 'an inaccuracy',
    mistake: 'a mistake',
    blunder: 'a blunder',
    'missed win': 'a missed win',
    lost: 'the losing move',
  };

  let worker = null;
  let nextReview = 1;
  let view = { record: null, results: [], count: 0, at: 0, state: 'idle', id: 0 };

  // ---- The worker ----------------------------------------------------------

  function reviewWorker() {
    if (worker) return worker;
    worker = new Worker('worker.js');
    worker.onmessage = (event) => {
      const data = event.data;
      if (data.review !== view.id || view.state !== 'running') return;
      if (data.result) {
        view.results.push(data.result);
        // The view follows the review while it shows its last move.
        if (view.at === view.results.length - 1) view.at = view.results.length;
        render();
      } else if (data.done) {
        view.state = 'done';
        render();
      } else if (data.failure) {
        view.state = 'failed';
        showError(`The review failed: ${data.failure}`);
        render();
      }
    };
    worker.onerror = (event) => {
      event.preventDefault();
      worker = null;
      if (view.state !== 'running') return;
      view.state = 'failed';
      showError(`The review failed: ${event.message || 'the engine could not be loaded'}`);
      render();
    };
    return worker;
  }

  // ---- Loading -------------------------------------------------------------

  function showError(message) {
    $('review-error').textContent = message;
  }

  // Reads the record in the text field and starts its review; a record that
  // cannot be read is reported and the view stays as it was.
  function startReview() {
    const nodes = Number($('review-nodes').value);
    const search = $('review-search').value;
    const game = Number($('record-game').value);
    if (!Number.isInteger(nodes) || nodes < 1) {
      showError('The nodes a search must be a whole number from 1.');
      return;
    }
    if (!Number.isInteger(game) || game < 1) {
      showError('The game number must be a whole number from 1.');
      return;
    }
    let record;
    try {
      record = review.parseRecord($('record-text').value, {
        game,
        size: Number($('record-size').value),
        rule: Number($('record-rule').value),
      });
    } catch (error) {
      showError(error.name === 'RecordError' ? error.message : `The record could not be read: ${error.message}`);
      return;
    }
    showError('');
    stopReview();
    const id = nextReview++;
    view = {
      record,
      results: [],
      count: review.reviewedCount(rules, record),
      at: 0,
      state: 'running',
      id,
      nodes,
      search,
      scale: review.scales[search],
    };
    buildBoard();
    render();
    reviewWorker().postMessage({
      review: id,
      record: { size: record.size, rule: record.rule, moves: record.moves, opening: record.opening },
      nodes,
      search,
    });
  }

  function stopReview() {
    if (view.state !== 'running') return;
    if (worker) worker.postMessage({ cancelReview: view.id });
    view.state = 'stopped';
    render();
  }

  // ---- The board -----------------------------------------------------------

  function buildBoard() {
    const size = view.record.size;
    boardElement.style.setProperty('--size', size);
    boardElement.closest('.board-frame').style.setProperty('--size', size);
    boardElement.replaceChildren();
    boardElement.setAttribute('aria-label', `Reviewed position, ${size} by ${size}`);
    for (let y = 0; y < size; ++y) {
      const row = document.createElement('div');
      row.setAttribute('role', 'row');
      row.className = 'board-row';
      for (let x = 0; x < size; ++x) {
        const cell = document.createElement('div');
        cell.setAttribute('role', 'gridcell');
        cell.className = 'cell';
        const point = document.createElement('span');
        point.className = 'point';
        point.setAttribute('aria-hidden', 'true');
        if (x === 0) point.classList.add('left');
        if (x === size - 1) point.classList.add('right');
        if (y === 0) point.classList.add('top');
        if (y === size - 1) point.classList.add('bottom');
        const stone = document.createElement('span');
        stone.className = 'stone';
        point.append(stone);
        cell.append(point);
        row.append(cell);
      }
      boardElement.append(row);
    }
    for (const id of ['review-columns', 'review-rows']) {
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
  const sideName = (side) => (side === 'B' ? 'black' : 'white');

  function renderBoard() {
    const { record, at } = view;
    const size = record.size;
    const stones = new Map();
    record.moves.slice(0, at).forEach(([x, y], i) => stones.set(y * size + x, i % 2 === 0 ? 'black' : 'white'));
    const played = at > 0 ? record.moves[at - 1] : null;
    const result = at > 0 ? view.results[at - 1] : null;
    const engine = result && !result.opening ? result.engine : null;
    const opening = new Set(record.moves.slice(0, Math.min(at, record.opening)).map(([x, y]) => y * size + x));
    for (let y = 0; y < size; ++y) {
      for (let x = 0; x < size; ++x) {
        const cell = boardElement.children[y].children[x];
        const colour = stones.get(y * size + x);
        const isPlayed = played && played[0] === x && played[1] === y;
        const isEngine = engine && engine[0] === x && engine[1] === y;
        let name = `${x},${y} ${colour || 'empty'}`;
        if (colour && opening.has(y * size + x)) name += ', opening stone';
        if (isPlayed) name += `, move ${at}`;
        if (isEngine) name += ", engine's choice";
        cell.setAttribute('aria-label', name);
        const point = cell.firstChild;
        point.classList.toggle('black', colour === 'black');
        point.classList.toggle('white', colour === 'white');
        point.classList.toggle('last', Boolean(isPlayed));
        point.classList.toggle('engine-choice', Boolean(isEngine));
        point.classList.toggle('opening', Boolean(colour && opening.has(y * size + x)));
      }
    }
    boardElement.dataset.at = at;
  }

  // ---- The current move ----------------------------------------------------

  function describe() {
    const { record, at } = view;
    if (at === 0) return { line: `Before the first move: ${record.moves.length} moves to step through.` };
    const side = at % 2 === 1 ? 'B' : 'W';
    const played = pointText(record.moves[at - 1]);
    const head = `Move ${at}, ${sideName(side)} ${played}`;
    if (at > view.count) return { line: `${head}: not reviewed, it comes after the five of move ${view.count}.` };
    const result = view.results[at - 1];
    if (!result) return { line: `${head}: not reviewed yet.` };
    if (result.opening) return { result, line: `${head}: a stone of the record's opening, not judged.` };
    if (result.verdict === 'engine') {
      return { result, line: `${head}: the engine's choice. Value ${valueText(result.vp, result.vpPlies)}.` };
    }
    return {
      result,
      line:
        `${head}: ${verdictNames[result.verdict]}. The engine chose ${pointText(result.engine)}. ` +
        `Value played ${valueText(result.vp, result.vpPlies)}, of the engine's move ` +
        `${valueText(result.vb, result.vbPlies)}.`,
    };
  }

  // A value with its win distance where one is proven: "29993 (win in 7)".
  function valueText(value, plies) {
    const proof = review.proofText(value, plies);
    return proof ? `${value} (${proof})` : String(value);
  }

  function renderDetails() {
    const { record, at } = view;
    const { result, line } = describe();
    const verdict = $('review-verdict');
    if (verdict.textContent !== line) verdict.textContent = line;
    verdict.dataset.verdict = result ? result.verdict : '';
    $('review-move').textContent = at === 0 ? `0 of ${record.moves.length}` : `${at} of ${record.moves.length}`;
    $('review-played').textContent = at > 0 ? `${sideName(at % 2 === 1 ? 'B' : 'W')} ${pointText(record.moves[at - 1])}` : '–';
    const judged = result && !result.opening ? result : null;
    $('review-engine').textContent = judged ? pointText(judged.engine) : '–';
    $('review-verdict-text').textContent = judged ? judged.verdict : result ? 'opening move' : '–';
    $('review-vp').textContent = judged ? valueText(judged.vp, judged.vpPlies) : '–';
    $('review-vb').textContent = judged ? valueText(judged.vb, judged.vbPlies) : '–';
    // aria-disabled, not disabled: a button at an end keeps the focus, and
    // with it the arrow keys.
    const ends = { 'review-first': 0, 'review-previous': 0, 'review-next': record.moves.length, 'review-last': record.moves.length };
    for (const [id, end] of Object.entries(ends)) {
      $(id).disabled = false;
      $(id).setAttribute('aria-disabled', at === end ? 'true' : 'false');
    }
  }

  // ---- The curve -----------------------------------------------------------

  // Values as drawn, on the search's scale: wins found by force at the
  // edges, the rest clamped inside them.
  function plotted(value) {
    const { won, chart } = view.scale;
    if (value >= won) return 1;
    if (value <= -won) return -1;
    return 0.8 * Math.max(-1, Math.min(1, value / chart));
  }

  function renderCurve() {
    const width = 400;
    const height = 160;
    const n = Math.max(view.record.moves.length, 1);
    const xOf = (k) => (k / n) * width;
    const yOf = (v) => height / 2 - plotted(v) * (height / 2 - 6);
    const element = (name, attributes) => {
      const e = document.createElementNS(svgNS, name);
      for (const [key, value] of Object.entries(attributes)) e.setAttribute(key, value);
      return e;
    };
    curve.replaceChildren();
    const opening = Math.min(view.record.opening, view.record.moves.length);
    if (opening > 0) {
      curve.append(element('rect', { x: 0, y: 0, width: xOf(opening), height, class: 'opening' }));
    }
    curve.append(element('line', { x1: 0, y1: height / 2, x2: width, y2: height / 2, class: 'axis' }));
    if (view.count < view.record.moves.length) {
      curve.append(element('rect', {
        x: xOf(view.count), y: 0, width: width - xOf(view.count), height, class: 'unreviewed',
      }));
    }
    const points = [`${xOf(opening)},${yOf(0)}`];
    for (const result of view.results) {
      if (!result.opening) points.push(`${xOf(result.number)},${yOf(review.blackValue(result))}`);
    }
    curve.append(element('polyline', { points: points.join(' '), class: 'values' }));
    curve.append(element('line', { x1: xOf(view.at), y1: 0, x2: xOf(view.at), y2: height, class: 'current' }));
    const result = view.at > 0 ? view.results[view.at - 1] : null;
    const judged = view.results.filter((r) => !r.opening).length;
    let label = `Value curve of ${judged} reviewed moves, from black's side`;
    if (opening > 0) label += `, after the opening of ${opening} ${opening === 1 ? 'stone' : 'stones'}`;
    if (result && result.opening) {
      label += `; move ${view.at} is the opening's`;
    } else if (result) {
      const value = review.blackValue(result);
      curve.append(element('circle', { cx: xOf(view.at), cy: yOf(value), r: 4, class: 'marker' }));
      label += `; after move ${view.at}, ${value}`;
    }
    curve.setAttribute('aria-label', label);
  }

  // ---- Progress and summary ------------------------------------------------

  function renderProgress() {
    const { record, results, count, state } = view;
    const progress = $('review-progress');
    progress.hidden = false;
    progress.max = count;
    progress.value = results.length;
    const after = record.moves.length - count;
    const rest = after > 0
      ? ` The game was won at move ${count}: the ${after === 1 ? 'move' : `${after} moves`} after the five ${after === 1 ? 'is' : 'are'} not reviewed.`
      : '';
    const game = record.games > 1 ? `, game ${record.game} of ${record.games}` : '';
    const what = `${record.format}${game}, ${record.size} × ${record.size}, rule ${record.rule}, ${record.moves.length} moves`;
    const messages = {
      running: `Reviewing (${what}): ${results.length} of ${count} moves…`,
      done: `Reviewed ${count} moves (${what}).${rest}`,
      stopped: `Stopped after ${results.length} of ${count} moves (${what}).`,
      failed: `Failed after ${results.length} of ${count} moves (${what}).`,
    };
    const status = $('review-status');
    status.textContent = messages[state];
    section.dataset.state = state;
    section.setAttribute('aria-busy', state === 'running' ? 'true' : 'false');
    $('review-stop').disabled = state !== 'running';
  }

  // Per side: the moves of each verdict, and the losing move.
  function renderSummary() {
    const holder = $('review-summary');
    holder.replaceChildren();
    if (view.results.length === 0) return;
    const title = document.createElement('h3');
    title.id = 'review-summary-title';
    title.textContent = view.state === 'done' ? 'Verdicts' : 'Verdicts so far';
    const list = document.createElement('ul');
    list.setAttribute('aria-labelledby', title.id);
    for (const side of ['B', 'W']) {
      const item = document.createElement('li');
      item.dataset.side = side;
      item.textContent = review.summaryLine(view.results, side);
      list.append(item);
    }
    holder.append(title, list);
    const note = review.openingNote(view.record);
    if (note) {
      const paragraph = document.createElement('p');
      paragraph.className = 'opening-note';
      paragraph.textContent = `${note[0].toUpperCase()}${note.slice(1)}.`;
      holder.append(paragraph);
    }
  }

  function render() {
    if (!view.record) return;
    renderBoard();
    renderDetails();
    renderCurve();
    renderProgress();
    renderSummary();
  }

  function go(at) {
    if (!view.record) return;
    view.at = Math.max(0, Math.min(view.record.moves.length, at));
    render();
  }

  // The game loaded for review and the position shown, for the analysis
  // view (a copy).
  window.mavikReviewedGame = () =>
    view.record
      ? { size: view.record.size, rule: view.record.rule, moves: view.record.moves.map(([x, y]) => [x, y]), at: view.at }
      : null;

  // ---- Input ---------------------------------------------------------------

  $('review-form').addEventListener('submit', (event) => {
    event.preventDefault();
    startReview();
  });
  $('review-stop').addEventListener('click', stopReview);
  $('record-file').addEventListener('change', () => {
    const file = $('record-file').files[0];
    if (!file) return;
    file.text().then(
      (text) => {
        $('record-text').value = text;
        startReview();
      },
      (error) => showError(`The file could not be read: ${error.message}`),
    );
  });
  $('review-first').addEventListener('click', () => go(0));
  $('review-previous').addEventListener('click', () => go(view.at - 1));
  $('review-next').addEventListener('click', () => go(view.at + 1));
  $('review-last').addEventListener('click', () => go(view.record.moves.length));
  $('review-view').addEventListener('keydown', (event) => {
    if (!view.record) return;
    const steps = { ArrowLeft: -1, ArrowUp: -1, ArrowRight: 1, ArrowDown: 1 };
    if (steps[event.key]) go(view.at + steps[event.key]);
    else if (event.key === 'Home') go(0);
    else if (event.key === 'End') go(view.record.moves.length);
    else return;
    event.preventDefault();
  });
})();
