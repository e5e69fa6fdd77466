// Reviewing a finished game: reading its record and judging every move
// against the engine's own choice. Shared by the page (which reads records),
// its worker (which runs the review on the engine) and the tests under Node.
//
// A record is { size, rule, moves: [[x, y], ...], opening, format, games,
// game }, moves from 0 in the order played, black first; `opening` the number
// of moves from the first that the record marks as its opening (stones set
// before the game: shown, not judged). Three formats, told apart by their
// content:
//   SGF    as c-gomoku-cli writes it: (;FF[4]GM[4]...RU[1]SZ[20]...;B[kk];W[mm]...)
//          letters a.. for x then y; several games a file, one chosen by number;
//          of a game with variations, its main line (the first at each branch);
//          a move whose node has the comment C[opening move] is the opening's
//   PSQ    a "Piskvorky 20x20, 11:11, 0" header, then x,y,ms lines counted
//          from 1; the moves end at the first line that is not one
//   plain  x,y lines from 0, on a board of the size given (15 by default)
// A record without a rule is played under the rule given, 0 by default (five
// or more win; 1, exactly five).
//
// The review asks the engine, fresh for every question, in the strong search
// (the default) or the deep search, bounded by max_node: a position's value
// for the side to move S is the value of the engine's search, and a win or
// loss it proves is the "win in N" or "loss in N" of its last Depth line; a
// forced move (a five or a block, no search) is followed instead: a five for
// S is a win in 1, any other is worth minus the value of the position after
// it, for up to 40 forced plies (beyond, 0). Distances count plies from the
// position judged. Each search judges on its own scale (see scales).
(function (root) {
  'use strict';

  var minSize = 15;
  var maxSize = 20;
  var forcedPlies = 40;
  var openingComment = 'opening move';

  // The values of each search, from the side to move. The deep search writes
  // 1024 - d for a win found at depth d, static values well inside +-512; the
  // strong search 30000 - n for a win in n plies, static values on a scale
  // some ten times as fine. win - 1 is a five made this ply; a value at or
  // beyond +-won is proven; inaccuracy and mistake the most each loses;
  // static values are drawn within +-chart.
  var scales = {
    deep: { win: 1024, won: 512, inaccuracy: 20, mistake: 60, chart: 200, countsPlies: false },
    strong: { win: 30000, won: 29000, inaccuracy: 200, mistake: 600, chart: 2000, countsPlies: true },
  };
  var deepSearch = { deep: 1, strong: 2 };

  function RecordError(message) {
    var error = new Error(message);
    error.name = 'RecordError';
    return error;
  }

  // ---- Records -------------------------------------------------------------

  function checkSize(size, where) {
    if (!(size >= minSize && size <= maxSize)) {
      throw RecordError(where + ': the board is ' + size + ' × ' + size +
        '; the engine plays on ' + minSize + ' to ' + maxSize + ' lines.');
    }
  }

  // The games of an SGF file: the text of each top-level (...) group.
  function sgfGames(text) {
    var games = [];
    var depth = 0;
    var start = -1;
    var inValue = false;
    for (var i = 0; i < text.length; ++i) {
      var c = text[i];
      if (inValue) {
        if (c === '\\') ++i;
        else if (c === ']') inValue = false;
      } else if (c === '[') {
        inValue = true;
      } else if (c === '(') {
        if (depth === 0) start = i;
        ++depth;
      } else if (c === ')') {
        if (depth === 0) throw RecordError('SGF: a ")" closes no game.');
        --depth;
        if (depth === 0) games.push(text.slice(start + 1, i));
      }
    }
    if (inValue || depth !== 0) throw RecordError('SGF: the record ends inside a game.');
    return games;
  }

  // The nodes of one game's main line (the first variation at every
  // branch), each a list of [name, value] in order.
  function sgfNodes(game) {
    var nodes = [];
    var node = null;
    var name = '';
    var i = 0;
    while (i < game.length) {
      var c = game[i];
      if (c === ';') {
        node = [];
        nodes.push(node);
        name = '';
        ++i;
      } else if (c === '[') {
        var end = i + 1;
        var value = '';
        while (end < game.length && game[end] !== ']') {
          if (game[end] === '\\') ++end;
          value += game[end];
          ++end;
        }
        if (!node || !name) throw RecordError('SGF: a value without a property.');
        node.push([name, value]);
        i = end + 1;
      } else if (/[A-Za-z]/.test(c)) {
        if (!node) throw RecordError('SGF: a property before the first node.');
        name = '';
        while (i < game.length && /[A-Za-z]/.test(game[i])) name += game[i++];
      } else if (c === '(') {
        // The first variation goes on with the main line.
        ++i;
      } else if (c === ')') {
        // The end of the first variation: the main line ends, the other
        // variations are left aside.
        break;
      } else {
        ++i;
      }
    }
    return nodes;
  }

  function parseSgf(text, gameNumber, defaultRule) {
    var games = sgfGames(text);
    if (games.length === 0) throw RecordError('SGF: the file holds no game.');
    var number = gameNumber || 1;
    if (number < 1 || number > games.length) {
      throw RecordError('SGF: there is no game ' + number + '; the file holds ' + games.length +
        (games.length === 1 ? ' game.' : ' games.'));
    }
    var nodes = sgfNodes(games[number - 1]);
    var size = 15;
    var rule = defaultRule;
    var moves = [];
    var hasSize = false;
    nodes.forEach(function (node) {
      // The mark may stand before the node's move or after it.
      var marked = node.some(function (property) {
        return property[0] === 'C' && property[1].trim() === openingComment;
      });
      node.forEach(function (property) {
        var key = property[0];
        var value = property[1].trim();
        if (key === 'GM' && value !== '4') {
          throw RecordError('SGF: game type GM[' + value + '] is not gomoku (GM[4]).');
        } else if (key === 'SZ') {
          if (!/^\d+$/.test(value)) throw RecordError('SGF: the size SZ[' + value + '] is not a number.');
          size = Number(value);
          hasSize = true;
        } else if (key === 'RU') {
          if (value !== '0' && value !== '1') {
            throw RecordError('SGF: rule RU[' + value + '] is neither 0 (five or more) nor 1 (exactly five).');
          }
          rule = Number(value);
        } else if (key === 'B' || key === 'W') {
          moves.push({ colour: key, value: value, opening: marked });
        }
      });
    });
    checkSize(size, 'SGF' + (hasSize ? '' : ' (no SZ, so 15)'));
    var letters = 'abcdefghijklmnopqrstuvwxyz';
    var played = moves.map(function (move, i) {
      var expected = i % 2 === 0 ? 'B' : 'W';
      if (move.colour !== expected) {
        throw RecordError('SGF: move ' + (i + 1) + ' is ' + move.colour + ', but ' + expected +
          ' is to move (black moves first, the sides alternate).');
      }
      var v = move.value.toLowerCase();
      var x = letters.indexOf(v[0]);
      var y = letters.indexOf(v[1]);
      if (v.length !== 2 || x < 0 || y < 0) {
        throw RecordError('SGF: move ' + (i + 1) + ' ' + move.colour + '[' + move.value + '] is not a point.');
      }
      return [x, y];
    });
    var opening = 0;
    while (opening < moves.length && moves[opening].opening) ++opening;
    return { format: 'SGF', size: size, rule: rule, moves: played, opening: opening, games: games.length, game: number };
  }

  function parsePsq(lines, rule) {
    var header = /^\s*Piskvorky\s+(\d+)\s*x\s*(\d+)\s*,/i.exec(lines[0]);
    var width = Number(header[1]);
    var height = Number(header[2]);
    if (width !== height) throw RecordError('PSQ: the board is ' + width + ' × ' + height + '; only square boards are played.');
    checkSize(width, 'PSQ');
    var moves = [];
    for (var i = 1; i < lines.length; ++i) {
      var move = /^\s*(\d+)\s*,\s*(\d+)\s*(,\s*-?\d+\s*)?$/.exec(lines[i]);
      if (!move) break;
      var x = Number(move[1]);
      var y = Number(move[2]);
      if (x < 1 || y < 1) throw RecordError('PSQ: line ' + (i + 1) + ' "' + lines[i].trim() + '" is off the board (PSQ counts from 1).');
      moves.push([x - 1, y - 1]);
    }
    return { format: 'PSQ', size: width, rule: rule, moves: moves, opening: 0, games: 1, game: 1 };
  }

  function parsePlain(lines, size, rule) {
    checkSize(size, 'Move list');
    var moves = [];
    for (var i = 0; i < lines.length; ++i) {
      if (lines[i].trim() === '') continue;
      var move = /^\s*(\d+)\s*,\s*(\d+)\s*$/.exec(lines[i]);
      if (!move) {
        throw RecordError('Line ' + (i + 1) + ' "' + lines[i].trim().slice(0, 40) +
          '" is not a move x,y (nor is the record SGF or PSQ).');
      }
      moves.push([Number(move[1]), Number(move[2])]);
    }
    return { format: 'plain', size: size, rule: rule, moves: moves, opening: 0, games: 1, game: 1 };
  }

  // Reads a record; throws an error named RecordError, with a message for
  // the reader, when it cannot be reviewed. options: { game: the SGF game's
  // number from 1, size: the board of a plain list, rule: the rule of a
  // record that gives none }.
  function parseRecord(text, options) {
    options = options || {};
    var source = String(text).replace(/^\uFEFF/, '');
    if (source.trim() === '') throw RecordError('The record is empty.');
    var lines = source.split(/\r\n|\r|\n/);
    var first = 0;
    while (lines[first].trim() === '') ++first;
    var record;
    var rule = options.rule === 1 ? 1 : 0;
    if (/^\s*\(\s*;/.test(source)) record = parseSgf(source, options.game, rule);
    else if (/^\s*Piskvorky\s+\d+\s*x\s*\d+\s*,/i.test(lines[first])) record = parsePsq(lines.slice(first), rule);
    else record = parsePlain(lines, options.size || 15, rule);
    if (record.moves.length === 0) throw RecordError(record.format + ': the record has no moves.');
    var board = new Array(record.size * record.size).fill(0);
    record.moves.forEach(function (move, i) {
      var x = move[0];
      var y = move[1];
      if (x >= record.size || y >= record.size) {
        throw RecordError(record.format + ': move ' + (i + 1) + ' at ' + x + ',' + y + ' is off the ' +
          record.size + ' × ' + record.size + ' board.');
      }
      if (board[y * record.size + x] !== 0) {
        throw RecordError(record.format + ': move ' + (i + 1) + ' at ' + x + ',' + y + ' is on a taken point.');
      }
      board[y * record.size + x] = 1;
    });
    return record;
  }

  // ---- The review ----------------------------------------------------------

  function boardOf(size, moves) {
    var board = new Array(size * size).fill(0);
    moves.forEach(function (move, i) {
      board[move[1] * size + move[0]] = i % 2 === 0 ? 1 : 2;
    });
    return board;
  }

  // Whether the stone played on `move` after `moves` makes five.
  function completesFive(rules, size, rule, moves, move) {
    var board = boardOf(size, moves);
    board[move[1] * size + move[0]] = moves.length % 2 === 0 ? 1 : 2;
    return rules.fiveThrough(board, size, move[0], move[1], rule) !== null;
  }

  // The commands of one question: a fresh game, the review's settings (the
  // search, 'strong' or 'deep', and its node budget), the position; the
  // engine answers for the side to move.
  function question(size, rule, nodes, moves, search) {
    return 'START ' + size + '\nINFO rule ' + rule + '\nINFO deep_search ' + deepSearch[search || 'strong'] +
      '\nINFO max_node ' + nodes + '\nBOARD\n' + moves.map(function (move, i) {
        return move[0] + ',' + move[1] + ',' + (i % 2 === 0 ? 1 : 2) + '\n';
      }).join('') + 'DONE\n';
  }

  // Reads the engine's answer: { move: [x, y], value: its Value line's
  // number or null (a forced move), plies: the N of "win in N" or "loss in
  // N" in its last Depth line, 0 for none }.
  function readAnswer(lines) {
    var move = null;
    var value = null;
    var plies = 0;
    var errors = [];
    lines.forEach(function (line) {
      var m = /^(\d+),(\d+)$/.exec(line);
      var v = /^MESSAGE Value\.\.\.(-?\d+)$/.exec(line);
      if (m) {
        move = [Number(m[1]), Number(m[2])];
      } else if (v) {
        value = Number(v[1]);
      } else if (/^MESSAGE Depth /.test(line)) {
        var proof = / (?:win|loss) in (\d+)/.exec(line);
        plies = proof ? Number(proof[1]) : 0;
      } else if (/^ERROR/.test(line)) {
        errors.push(line);
      }
    });
    if (errors.length > 0) throw new Error('the engine answered: ' + errors.join(' '));
    if (!move) throw new Error('the engine did not answer with a move: ' + lines.join(' | '));
    return { move: move, value: value, plies: plies };
  }

  // A proven value seen one ply further from the five: a win or a loss one
  // weaker on a scale that counts plies.
  function farther(value, scale) {
    if (!scale.countsPlies || (value < scale.won && value > -scale.won)) return value;
    return value > 0 ? value - 1 : value + 1;
  }

  // A reviewer of one record. ask(text) feeds a question to the engine and
  // returns its output lines; search is 'strong' (by default) or 'deep'.
  // Positions are asked about once each.
  function Reviewer(record, ask, rules, nodes, search) {
    this.record = record;
    this.ask = ask;
    this.rules = rules;
    this.nodes = nodes;
    this.search = search || 'strong';
    this.scale = scales[this.search];
    this.known = new Map();
    this.questions = 0;
  }

  // { value, move, plies } of the position after `moves` for the side to
  // move; plies above 0: the value is a win or a loss that many plies away.
  Reviewer.prototype.value = function (moves, depth) {
    var key = moves.map(function (m) { return m[0] + ',' + m[1]; }).join(' ');
    var known = this.known.get(key);
    if (known) return known;
    var size = this.record.size;
    var rule = this.record.rule;
    var scale = this.scale;
    // A full board is drawn.
    if (moves.length === size * size) return { value: 0, move: null, plies: 0 };
    this.questions += 1;
    var answer = readAnswer(this.ask(question(size, rule, this.nodes, moves, this.search)));
    var m = answer.move;
    if (m[0] >= size || m[1] >= size || boardOf(size, moves)[m[1] * size + m[0]] !== 0) {
      throw new Error('the engine answered ' + m[0] + ',' + m[1] + ', which is not a free point');
    }
    var result;
    if (answer.value !== null) {
      // A proven value whose search wrote no distance tells it on a scale
      // that counts plies.
      var plies = answer.plies;
      if (plies === 0 && scale.countsPlies && Math.abs(answer.value) >= scale.won) {
        plies = scale.win - Math.abs(answer.value);
      }
      result = { value: answer.value, move: m, plies: plies };
    } else if (completesFive(this.rules, size, rule, moves, m)) {
      result = { value: scale.win - 1, move: m, plies: 1 };
    } else if (depth >= forcedPlies) {
      result = { value: 0, move: m, plies: 0 };
    } else {
      var next = this.value(moves.concat([m]), depth + 1);
      result = { value: -farther(next.value, scale), move: m, plies: next.plies > 0 ? next.plies + 1 : 0 };
    }
    this.known.set(key, result);
    return result;
  };

  // The review of move k (from 1): { number, side 'B'|'W', played, engine,
  // vp, vb, vpPlies, vbPlies, verdict } (plies to the five, counted from
  // before the move, of a proven value, else 0); an opening stone's is
  // { number, side, played, opening: true }.
  Reviewer.prototype.move = function (k) {
    var moves = this.record.moves;
    var before = moves.slice(0, k - 1);
    var played = moves[k - 1];
    var side = k % 2 === 1 ? 'B' : 'W';
    if (k <= (this.record.opening || 0)) return { number: k, side: side, played: played, opening: true };
    var choice = this.value(before, 0);
    var vb = choice.value;
    var vp;
    var vpPlies;
    var verdict;
    var same = choice.move[0] === played[0] && choice.move[1] === played[1];
    if (same) {
      vp = vb;
      vpPlies = choice.plies;
      verdict = 'engine';
    } else {
      if (completesFive(this.rules, this.record.size, this.record.rule, before, played)) {
        vp = this.scale.win - 1;
        vpPlies = 1;
      } else {
        var after = this.value(moves.slice(0, k), 0);
        vp = -farther(after.value, this.scale);
        vpPlies = after.plies > 0 ? after.plies + 1 : 0;
      }
      verdict = judge(vb, vp, this.scale);
    }
    return {
      number: k,
      side: side,
      played: played,
      engine: choice.move,
      vp: vp,
      vb: vb,
      vpPlies: vpPlies,
      vbPlies: choice.plies,
      verdict: verdict,
    };
  };

  // The verdict on a move from the value before it (vb, the engine's
  // choice) and after it (vp), on a search's scale (the deep search's by
  // default).
  function judge(vb, vp, scale) {
    scale = scale || scales.deep;
    if (vb >= scale.won && vp < scale.won) return 'missed win';
    if (vp <= -scale.won && vb > -scale.won) return 'lost';
    var loss = vb - vp;
    if (loss <= 0) return 'good';
    if (loss <= scale.inaccuracy) return 'inaccuracy';
    if (loss <= scale.mistake) return 'mistake';
    return 'blunder';
  }

  // "win in 7" or "loss in 4" for a proven value, '' for another.
  function proofText(value, plies) {
    if (!(plies > 0)) return '';
    return (value > 0 ? 'win in ' : 'loss in ') + plies;
  }

  // How many moves are reviewed: up to and with the first five.
  function reviewedCount(rules, record) {
    var board = new Array(record.size * record.size).fill(0);
    for (var i = 0; i < record.moves.length; ++i) {
      var x = record.moves[i][0];
      var y = record.moves[i][1];
      board[y * record.size + x] = i % 2 === 0 ? 1 : 2;
      if (rules.fiveThrough(board, record.size, x, y, record.rule)) return i + 1;
    }
    return record.moves.length;
  }

  // The value after a move from black's side.
  function blackValue(result) {
    return result.side === 'B' ? result.vp : -result.vp;
  }

  var verdicts = ['engine', 'good', 'inaccuracy', 'mistake', 'blunder', 'missed win', 'lost'];

  // Per side: how many judged moves of each verdict.
  function summary(results) {
    var sides = { B: {}, W: {} };
    ['B', 'W'].forEach(function (side) {
      verdicts.forEach(function (v) { sides[side][v] = 0; });
    });
    results.forEach(function (r) { if (!r.opening) sides[r.side][r.verdict] += 1; });
    return sides;
  }

  // The summary of a side ('B' or 'W') as the native review tool writes it:
  // its judged moves.
  function summaryLine(results, side) {
    var mine = results.filter(function (r) { return r.side === side && !r.opening; });
    var count = function (verdict) {
      return mine.filter(function (r) { return r.verdict === verdict; }).length;
    };
    var lost = mine.filter(function (r) { return r.verdict === 'lost'; })[0];
    return (side === 'B' ? 'black' : 'white') + ': ' + mine.length + ' moves, ' + count('engine') +
      ' engine, ' + count('good') + ' good, ' + count('inaccuracy') + ' inaccuracies, ' +
      count('mistake') + ' mistakes, ' + count('blunder') + ' blunders, ' + count('missed win') +
      ' missed wins' + (lost ? ', lost at move ' + lost.number : '');
  }

  function pointText(point) {
    return point[0] + ',' + point[1];
  }

  function pad(text, width) {
    text = String(text);
    while (text.length < width) text = ' ' + text;
    return text;
  }

  // The line of a move as the native review tool writes it: the verdict,
  // then ", win in N" (or loss) when the value after the move is proven and,
  // for a move other than the engine's, " (engine: win in N)" when the
  // engine's is.
  function resultLine(r) {
    var head = pad(r.number, 3) + ' ' + r.side + ' ' + pad(pointText(r.played), 5) + ' ';
    if (r.opening) return head + pad('-', 5) + ' ' + pad('-', 6) + ' ' + pad('-', 6) + ' ' + openingComment;
    var line = head + pad(pointText(r.engine), 5) + ' ' + pad(r.vp, 6) + ' ' + pad(r.vb, 6) + ' ' + r.verdict;
    if (r.vpPlies > 0) line += ', ' + proofText(r.vp, r.vpPlies);
    if (r.verdict !== 'engine' && r.vbPlies > 0) line += ' (engine: ' + proofText(r.vb, r.vbPlies) + ')';
    return line;
  }

  // The native review tool's note on the record's opening, or null.
  function openingNote(record) {
    var n = Math.min(record.opening || 0, record.moves.length);
    if (n === 0) return null;
    return (n === 1 ? 'move 1 is' : 'moves 1 to ' + n + ' are') + " the record's opening: not judged";
  }

  var review = {
    parseRecord: parseRecord,
    Reviewer: Reviewer,
    judge: judge,
    reviewedCount: reviewedCount,
    blackValue: blackValue,
    summary: summary,
    summaryLine: summaryLine,
    verdicts: verdicts,
    resultLine: resultLine,
    openingNote: openingNote,
    proofText: proofText,
    question: question,
    scales: scales,
    defaultNodes: 100000,
    defaultSearch: 'strong',
  };
  if (typeof module === 'object' && module.exports) module.exports = review;
  else root.mavikReview = review;
})(this);
