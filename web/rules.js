// The page's own judge of a game: who has five in a row. The engine only
// answers moves; the page decides when a game is over.
//
// A board is an array of size * size cells, cell (x, y) at y * size + x,
// holding 0 (empty) or the number of the side whose stone stands there.
// Rule 0: five or more in a row win. Rule 1: exactly five win; six or more
// in a row do not count.
(function (root) {
  'use strict';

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

  // The winning run made by the stone on (x, y), or null.
  function fiveThrough(board, size, x, y, rule) {
    if (board[y * size + x] === 0) return null;
    for (var i = 0; i < directions.length; ++i) {
      var run = runThrough(board, size, x, y, directions[i][0], directions[i][1]);
      if (run.length === 5 || (rule === 0 && run.length > 5)) return run;
    }
    return null;
  }

  function isFull(board) {
    for (var i = 0; i < board.length; ++i) {
      if (board[i] === 0) return false;
    }
    return true;
  }

  var rules = { fiveThrough: fiveThrough, isFull: isFull };
  if (typeof module === 'object' && module.exports) module.exports = rules;
  else root.mavikRules = rules;
})(this);
