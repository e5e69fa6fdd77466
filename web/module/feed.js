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
