// The engine's own thread: the WebAssembly engine runs here, so that the
// page stays responsive while it searches. Each message { id, text } feeds
// the engine command text; the answer { id, out, err, status } carries its
// output lines and, once it has ended, its exit status.
'use strict';

importScripts('mavik.js');

let engine = createMavikModule();
// Messages are answered one at a time, in the order they came.
let queue = engine;

self.onmessage = (event) => {
  const { id, text } = event.data;
  queue = queue
    .then(() => engine)
    .then((module) => {
      const answer = module.feed(text);
      self.postMessage({ id, out: answer.out, err: answer.err, status: answer.status });
    })
    .catch((error) => {
      self.postMessage({ id, failure: String(error && error.message ? error.message : error) });
    });
};
