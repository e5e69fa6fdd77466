// The page's own judge of a game: who has five in a row, and under renju
// whether black's stone stood on a forbidden point. The engine only answers
// moves; the page decides when a game is over.
//
// A board is an array of size * size cells, cell (x, y) at y * size + x,
// holding 0 (empty) or the number of the side whose stone stands there.
// Rule 0: five or more in a row win. Rule 1: exactly five win; six or more
// in a row do not count. Rule 4, renju: black (side 1, the side that moved
// first) wins with exactly five only, white with five or more; a black stone
// that makes no five on a forbidden point (an overline, two fours, two open
// threes) loses the game for black. The forbidden points are the engine's
// own reading: the WebAssembly module's isForbidden, handed to verdict.
(function (root) {
  'use strict';

  var renju = 4;
  var directions = [[1, 0], [0, 1], [1, 1], [1, -1]];

  // The cells of the run through (x, y) along (dx, dy), in order.
  function runThrough(board, size, x, y, dx, dy) {
    var side = board[y * size + x];
    var cells = [[x, y]];
    for (var sign = -1; sign <= 1; sign += 2) {
      var cx = x + sign * dx;
      var cy = y + sign * dy;
      while (cx >= 0 && cy >= 0 && cx < size && cy < size && board[cy * size + cx] === side) {
        if (sign < 0) cells.unshift([cx, cy]);
        else cells.push([cx, cy]);
        cx += sign * dx;
        cy += sign * dy;
      }
    }
    return cells;
  }

  // Whether six or more in a row win for `side` under `rule`.
  function overlineWins(rule, side) {
    return rule === 0 || (rule === renju && side === 2);
  }

  // The winning run made by the stone on (x, y), or null.
  function fiveThrough(board, size, x, y, rule) {
    var side = board[y * size + x];
    if (side === 0) return null;
    for (var i = 0; i < directions.length; ++i) {
      var run = runThrough(board, size, x, y, directions[i][0], directions[i][1]);
      if (run.length === 5 || (run.length > 5 && overlineWins(rule, side))) return run;
    }
    return null;
  }

  // The verdict on the stone just played on (x, y): { winner, five } for a
  // winning run, { winner: 2, forbidden: true } for a black stone on a
  // forbidden point under renju, null while the game goes on (a full board
  // is isFull's). isForbidden(board, size, x, y) tells whether black may
  // not play the empty point (x, y); it is asked under renju only, with the
  // stone taken off for the question and put back after it.
  function verdict(board, size, x, y, rule, isForbidden) {
    var side = board[y * size + x];
    var five = fiveThrough(board, size, x, y, rule);
    if (five) return { winner: side, five: five };
    if (rule === renju && side === 1) {
      board[y * size + x] = 0;
      var forbidden;
      try {
        forbidden = isForbidden(board, size, x, y);
      } finally {
        board[y * size + x] = side;
      }
      if (forbidden) return { winner: 2, forbidden: true };
    }
    return null;
  }

  function isFull(board) {
    for (var i = 0; i < board.length; ++i) {
      if (board[i] === 0) return false;
    }
    return true;
  }

  var rules = { renju: renju, fiveThrough: fiveThrough, verdict: verdict, isFull: isFull };
  if (typeof module === 'object' && module.exports) module.exports = rules;
  else root.mavikRules = rules;
})(this);
