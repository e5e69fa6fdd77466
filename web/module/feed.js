// Module.feed(input, options): hands the engine command text (a string, or a
// Uint8Array of bytes) and returns what it wrote in answer:
//   { out: [lines of its standard output], err: [lines of its standard error],
//     outBytes, errBytes: the same as bytes,
//     status: null while the engine waits for more, its exit status once it has ended }
// options.end marks the end of the engine's input: it then ends with status 0
// as the native engine does at the end of its standard input. Feed whole
// lines; a line without its line end waits for the rest, and a BOARD block
// runs once its DONE line has come.
Module['feed'] = function (input, options) {
  var end = !!(options && options.end);
  var bytes = typeof input === 'string' ? new TextEncoder().encode(input) : input;
  var address = _malloc(bytes.length + 1);
  HEAPU8.set(bytes, address);
  var answer = _mavik_feed(address, bytes.length, end ? 1 : 0) >> 2;
  _free(address);
  // Read the heap views only now: the call may have grown the memory.
  var ended = HEAP32[answer] !== 0;
  var status = HEAP32[answer + 1];
  var outBytes = HEAPU8.slice(HEAP32[answer + 2], HEAP32[answer + 2] + HEAP32[answer + 3]);
  var errBytes = HEAPU8.slice(HEAP32[answer + 4], HEAP32[answer + 4] + HEAP32[answer + 5]);
  return {
    out: mavikLines(outBytes),
    err: mavikLines(errBytes),
    outBytes: outBytes,
    errBytes: errBytes,
    status: ended ? status : null,
  };
};

function mavikLines(bytes) {
  var text = new TextDecoder('utf-8').decode(bytes);
  var lines = text.split('\n');
  if (lines[lines.length - 1] === '') lines.pop();
  return lines;
}

// Module.forbiddenPoints(board, size): black's forbidden points under renju,
// as the strong search reads them, [[x, y], ...] row by row (y, then x).
// Module.isForbidden(board, size, x, y): whether black may not play (x, y);
// false on a stone and off the board. `board` holds size * size cells (size
// 1 to 20), cell (x, y) at y * size + x: 0 empty, 1 black (the side that
// moved first), 2 white, as the page keeps its game.
Module['forbiddenPoints'] = function (board, size) {
  return mavikWithGrid(board, size, function (grid) {
    var points = [];
    for (var y = 0; y < size; ++y) {
      for (var x = 0; x < size; ++x) {
        if (board[y * size + x] === 0 && _mavik_forbidden(grid, size, x, y) !== 0) points.push([x, y]);
      }
    }
    return points;
  });
};

Module['isForbidden'] = function (board, size, x, y) {
  return mavikWithGrid(board, size, function (grid) {
    return _mavik_forbidden(grid, size, x, y) !== 0;
  });
};

// Runs use(address) on the engine's game grid of `board`: 20 x 20 cells,
// cell (x, y) at x * 20 + y, +1 black, -1 white, 0 empty.
function mavikWithGrid(board, size, use) {
  if (!Number.isInteger(size) || size < 1 || size > 20 || board.length !== size * size) {
    throw new RangeError('a board of size * size cells, size 1 to 20, was expected');
  }
  var address = _malloc(400 * 4);
  // Read the heap view only now: the allocation may have grown the memory.
  var cells = HEAP32.subarray(address >> 2, (address >> 2) + 400);
  cells.fill(0);
  for (var y = 0; y < size; ++y) {
    for (var x = 0; x < size; ++x) {
      var side = board[y * size + x];
      cells[x * 20 + y] = side === 1 ? 1 : side === 2 ? -1 : 0;
    }
  }
  try {
    return use(address);
  } finally {
    _free(address);
  }
}

// Module.analyse(board, size, rule, limits, onReport): the strong search
// thinks on the position of `board` (as for forbiddenPoints, 15 to 20
// lines) under `rule` (0 five or more, 1 exactly five, 4 renju) until a
// bound of `limits` ({ nodes, timeMs, memoryBytes }, each 0 or absent for
// none), limits.shouldStop() returns true (asked every few hundred nodes),
// or its last depth, and calls onReport(report) for every report as it
// makes it: each depth completed, a tick every limits.tickMs (250 by
// default; 0 for none) within a depth, and the last; returns the last. The
// side to move is black when both sides have as many stones, white when
// black has one more (limits.side, 1 or 2, says otherwise). A report:
//   { event: 'depth' | 'tick' | 'done',
//     depth: the last depth completed (0: the threat search or the moves
//       followed decided, or none yet),
//     searching: the depth running (0: none), rootIndex of rootCount: the
//       root move it is at (from 0; -1 between two),
//     value: for the side to move, on the strong search's scale (a win in n
//       plies 30000 - n, a loss -(30000 - n)),
//     move: [x, y] or null, pv: [[x, y], ...] from it,
//     lines: the best move so far, then the next root moves in the search's
//       order as the last completed depth left them, [{ move, value, depth,
//       bound }]: bound 'exact', 'at most' (the search only read that the
//       move is worth no more than `value` at that depth) or 'at least' (it
//       rose above the window and is not yet searched again),
//     nodes, ms (since it began),
//     outcome: 'running', and on 'done' 'limit' | 'complete' | 'stopped' |
//       'decided' (no search: forced moves decided it) | 'over' (a five on
//       the board, or no empty point) }
// Moves that leave no choice (the first stone, a five, the block of a
// five) are followed rather than searched: they lead the line. It leaves
// the game of Module.feed as it was.
var mavikEvents = ['depth', 'tick', 'done'];
var mavikBounds = ['exact', 'at most', 'at least'];
var mavikOutcomes = ['running', 'limit', 'complete', 'decided', 'over', 'stopped'];
// The running analysis's listener and stop, or null.
var mavikAnalysisListener = null;
var mavikAnalysisStop = null;

function mavikAnalysisReport(numbers, pvLength, lineCount, nodes, ms) {
  if (!mavikAnalysisListener) return;
  var at = numbers >> 2;
  var take = function () {
    return HEAP32[at++];
  };
  var report = {
    event: mavikEvents[take()],
    depth: take(),
    searching: take(),
    rootIndex: take(),
    rootCount: take(),
    value: take(),
    move: null,
    pv: [],
    lines: [],
    nodes: nodes,
    ms: ms,
  };
  var x = take();
  var y = take();
  if (x >= 0) report.move = [x, y];
  report.outcome = mavikOutcomes[take()];
  for (var i = 0; i < pvLength; ++i) report.pv.push([take(), take()]);
  for (var k = 0; k < lineCount; ++k) {
    report.lines.push({ move: [take(), take()], value: take(), depth: take(), bound: mavikBounds[take()] });
  }
  mavikAnalysisListener(report);
}

function mavikAnalysisStopAsked() {
  return mavikAnalysisStop && mavikAnalysisStop() ? 1 : 0;
}

Module['analyse'] = function (board, size, rule, limits, onReport) {
  limits = limits || {};
  if (!Number.isInteger(size) || size < 15 || size > 20) throw new RangeError('the strong search plays on 15 to 20 lines');
  if (rule !== 0 && rule !== 1 && rule !== 4) throw new RangeError('the rule is 0, 1 or 4');
  if (board.length !== size * size) throw new RangeError('a board of size * size cells was expected');
  var black = 0;
  var white = 0;
  for (var i = 0; i < board.length; ++i) {
    if (board[i] === 1) ++black;
    else if (board[i] === 2) ++white;
  }
  var side = limits.side;
  if (side === undefined) {
    if (black !== white && black !== white + 1) {
      throw new RangeError('black has ' + black + ' stones and white ' + white + ': whose move is it?');
    }
    side = black === white ? 1 : 2;
  } else if (side !== 1 && side !== 2) {
    throw new RangeError('the side to move is 1 (black) or 2 (white)');
  }
  var bound = function (value, name, otherwise) {
    var number = value === undefined || value === null ? otherwise : Number(value);
    if (!(number >= 0) || !isFinite(number)) throw new RangeError(name + ' must be a number from 0');
    return Math.floor(number);
  };
  var nodes = bound(limits.nodes, 'nodes', 0);
  var time = bound(limits.timeMs, 'timeMs', 0);
  var memory = bound(limits.memoryBytes, 'memoryBytes', 0);
  var tick = bound(limits.tickMs, 'tickMs', 250);
  var last = null;
  return mavikWithGrid(board, size, function (grid) {
    mavikAnalysisListener = function (report) {
      last = report;
      if (onReport) onReport(report);
    };
    mavikAnalysisStop = typeof limits.shouldStop === 'function' ? limits.shouldStop : null;
    try {
      _mavik_analyse(grid, size, rule, side === 1 ? 1 : -1, nodes, time, memory, tick);
    } finally {
      mavikAnalysisListener = null;
      mavikAnalysisStop = null;
    }
    return last;
  });
};
