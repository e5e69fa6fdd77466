// The engine's own thread: the WebAssembly engine runs here, so that the
// page stays responsive while it searches. Each message { id, text } feeds
// the engine command text; the answer { id, out, err, status } carries its
// output lines and, once it has ended, its exit status.
//
// Reviews run here too, on an engine of their own (a second instance of the
// same module), so that a review leaves the game's engine and its settings
// as they were; the page gives them a worker of their own, so that a new
// game, which may replace the game's worker, leaves a review running. Each
// engine is made when it is first needed. { review: id, record, nodes, search }
// (search 'strong' or 'deep') starts one and cancels any other; it is answered with { review: id, result } for every reviewed move
// in order, then { review: id, done: true, questions }, or { review: id,
// failure }. { cancelReview: id } stops it between two moves.
//
// Analyses run here too, on an engine of their own (a third instance), and
// the page gives them a worker of their own as well. { analyse: id, board,
// size, rule, nodes, timeMs, stop } has the strong search think on the
// position (see Module.analyse in feed.js) and is answered with { analysis:
// id, report } for every report as the search makes it, then { analysis: id,
// report, done: true } with the last, or { analysis: id, failure }. The
// search holds the worker until it ends: a message cannot reach it meanwhile.
// `stop`, a SharedArrayBuffer of one Int32 where the page may share memory
// (a cross-origin isolated page), stops it once the page sets it to 1;
// elsewhere the page stops an analysis by ending the worker.
'use strict';

importScripts('mavik.js', 'rules.js', 'review.js');

let engine = null;
// Messages are answered one at a time, in the order they came.
let queue = Promise.resolve();

let reviewEngine = null;
let activeReview = null;

let analysisEngine = null;
// The table of the analysis's search: a quarter of the engine's default.
const analysisMemoryBytes = 128 << 20;
// The search reports at least this often while it thinks (and looks at the
// page's stop as often).
const analysisTickMs = 100;

async function runAnalysis(data) {
  const { analyse: id, board, size, rule, nodes, timeMs, stop } = data;
  try {
    if (!analysisEngine) analysisEngine = createMavikModule();
    const module = await analysisEngine;
    const flag = stop ? new Int32Array(stop) : null;
    const last = module.analyse(
      board,
      size,
      rule,
      {
        nodes,
        timeMs,
        memoryBytes: analysisMemoryBytes,
        tickMs: analysisTickMs,
        shouldStop: flag ? () => Atomics.load(flag, 0) !== 0 : null,
      },
      (report) => {
        if (report.event !== 'done') self.postMessage({ analysis: id, report });
      },
    );
    self.postMessage({ analysis: id, report: last, done: true });
  } catch (error) {
    // An engine that failed inside a call may hold a broken state.
    analysisEngine = null;
    self.postMessage({ analysis: id, failure: String(error && error.message ? error.message : error) });
  }
}

// Lets the worker read its messages (a cancel, a game's command) between two
// reviewed moves.
const pause = () => new Promise((resolve) => setTimeout(resolve, 0));

async function runReview(id, record, nodes, search) {
  activeReview = id;
  try {
    if (!reviewEngine) reviewEngine = createMavikModule();
    const module = await reviewEngine;
    // Every question starts with START, which sets a new game; the settings
    // it does not reset (rule, deep_search, max_node) each question sends.
    const ask = (text) => {
      const answer = module.feed(text);
      if (answer.status !== null) {
        reviewEngine = null;
        throw new Error(`the engine stopped (status ${answer.status})`);
      }
      return answer.out;
    };
    const reviewer = new mavikReview.Reviewer(record, ask, mavikRules, nodes, search);
    const count = mavikReview.reviewedCount(mavikRules, record);
    for (let k = 1; k <= count; ++k) {
      await pause();
      if (activeReview !== id) return;
      self.postMessage({ review: id, result: reviewer.move(k) });
    }
    self.postMessage({ review: id, done: true, questions: reviewer.questions });
  } catch (error) {
    // An engine that failed inside a call may hold a broken state.
    reviewEngine = null;
    self.postMessage({ review: id, failure: String(error && error.message ? error.message : error) });
  } finally {
    if (activeReview === id) activeReview = null;
  }
}

self.onmessage = (event) => {
  if (event.data.analyse !== undefined) {
    queue = queue.then(() => runAnalysis(event.data));
    return;
  }
  if (event.data.review !== undefined) {
    runReview(event.data.review, event.data.record, event.data.nodes, event.data.search);
    return;
  }
  if (event.data.cancelReview !== undefined) {
    if (activeReview === event.data.cancelReview) activeReview = null;
    return;
  }
  const { id, text } = event.data;
  queue = queue
    .then(() => {
      if (!engine) engine = createMavikModule();
      return engine;
    })
    .then((module) => {
      const answer = module.feed(text);
      self.postMessage({ id, out: answer.out, err: answer.err, status: answer.status });
    })
    .catch((error) => {
      self.postMessage({ id, failure: String(error && error.message ? error.message : error) });
    });
};
