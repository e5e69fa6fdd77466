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
// thinks on the position of `board` (as for forbiddenPoints) under `rule`
// (0 five or more, 1 exactly five, 4 renju) until a bound of `limits`
// ({ nodes, timeMs, memoryBytes }, each 0 or absent for none) or its last
// depth, and calls onReport(report) for every report it makes, as it makes
// it; returns the last. The side to move is black when both sides have as
// many stones, white when black has one more (limits.side, 1 or 2, says
// otherwise). A report:
//   { event: 'depth' (a depth completed) | 'partial' (the move changed
//       part-way through a depth) | 'tick' (a running depth) | 'done',
//     depth, value (for the side to move: the strong search's scale, a win
//       in n plies 30000 - n), move: [x, y] or null, pv: [[x, y], ...],
//     nodes, ms (since it began),
//     outcome (on 'done'): 'limit' | 'complete' | 'decided' (no search:
//       forced moves decided it) | 'over' (a five on the board, or no empty
//       point) }
// It leaves the game of Module.feed as it was.
var mavikEvents = ['depth', 'partial', 'tick', 'done'];
var mavikOutcomes = ['running', 'limit', 'complete', 'decided', 'over'];

Module['analyse'] = function (board, size, rule, limits, onReport) {
  limits = limits || {};
  if (!Number.isInteger(size) || size < 15 || size > 20) throw new RangeError('the strong search plays on 15 to 20 lines');
  if (rule !== 0 && rule !== 1 && rule !== 4) throw new RangeError('the rule is 0, 1 or 4');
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
  var bound = function (value, name) {
    var number = value === undefined || value === null ? 0 : Number(value);
    if (!(number >= 0) || !isFinite(number)) throw new RangeError(name + ' must be a number from 0');
    return Math.floor(number);
  };
  var nodes = bound(limits.nodes, 'nodes');
  var time = bound(limits.timeMs, 'timeMs');
  var memory = bound(limits.memoryBytes, 'memoryBytes');
  var last = null;
  return mavikWithGrid(board, size, function (grid) {
    Module['onAnalysisReport'] = function (event, depth, value, x, y, pv, nodeCount, ms, outcome) {
      last = {
        event: mavikEvents[event],
        depth: depth,
        value: value,
        move: x >= 0 ? [x, y] : null,
        pv: pv,
        nodes: nodeCount,
        ms: ms,
        outcome: mavikOutcomes[outcome],
      };
      if (onReport) onReport(last);
    };
    try {
      _mavik_analyse(grid, size, rule, side === 1 ? 1 : -1, nodes, time, memory);
    } finally {
      Module['onAnalysisReport'] = null;
    }
    return last;
  });
};
