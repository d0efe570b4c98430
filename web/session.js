// The playground's session, compiled to WebAssembly, and the lines waiting to
// run in it, as one state machine:
//   idle       no line waits
//   running    a line runs, and its step is shown
//   asking     a line waits for the gate's answer ("Ask me first")
//   playing    a step plays to its end before the next queued line runs
//   replaying  a script runs in a fresh session, a slice at a time
//   failed     the module could not answer; nothing runs any more
// Every step goes to the log and into the session's history; the page is
// told through its hooks.
'use strict';

window.PlaygroundSession = (function () {
  const replaySliceMs = 12;  // of work between two looks at the page's events
  // A replay's progress is told no more often: each showing has the page
  // drawn anew, which slowed a long replay down by half.
  const replayProgressMs = 100;
  const playPollMs = 50;
  const quitNote = 'The session has ended; a new one starts with line 1.';
  // The newest entries of the history keep their whole step, so that it
  // can be played again; older ones keep only what the timeline shows.
  const keptSteps = 1000;
  const encoder = new TextEncoder();

  // Lets the page take its events and draw between two slices of work, and
  // goes on at once: setTimeout waits 4 ms or more each time, and Chromium
  // runs what follows scheduler.yield() before it draws.
  const yieldChannel = new MessageChannel();
  const yielded = [];
  yieldChannel.port1.onmessage = () => yielded.shift()();
  function yieldToPage() {
    return new Promise((resolve) => {
      yielded.push(resolve);
      yieldChannel.port2.postMessage(null);
    });
  }

  const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

  // How many lines a replay passed to the session, and how many of them the
  // session rejected or refused (memory ran out, so nothing changed).
  function replaySummary(total, notRun) {
    const rejected = notRun.filter((entry) => entry.outcome === 'rejected').length;
    const refused = notRun.length - rejected;
    const parts = [`${window.Dom.plural(total, 'line')} run`];
    if (rejected > 0 || refused === 0) parts.push(`${window.Dom.count(rejected)} rejected`);
    if (refused > 0) parts.push(`${window.Dom.count(refused)} refused: out of memory`);
    return parts.join(', ');
  }

  // The session of the loaded module, or null when the module has too little
  // memory to start one. `hooks`: state(state), beforeLine(), ran(line, step,
  // before), beforeReplay(), progress(done, total), replayed(list, summary),
  // failed(); `stepPlayed()` says whether the step shown has played to its end.
  function start(module, log, stepPlayed, hooks) {
    // In the module's heap, taken once: passing a line needs no malloc.
    const lineBufferBytes = module._page_line_bytes();
    const lineBuffer = module._malloc(lineBufferBytes);

    // The module's answer as an object; null when it has none, which happens
    // only when memory is too short for its session to start.
    function parseAnswer(address) {
      return address === 0 ? null : JSON.parse(module.UTF8ToString(address));
    }

    // Passes the line as UTF-8 bytes with their count, so that the session
    // sees every byte that was typed, as the terminal program would. A line
    // longer than the buffer is cut to its size, one byte more than the
    // session takes, so that it is rejected as too long all the same.
    function passLine(text, exported) {
      // Read anew each time: the view is replaced when the memory grows.
      const heap = module.HEAPU8;
      let {read, written} = encoder.encodeInto(text, heap.subarray(lineBuffer,
        lineBuffer + lineBufferBytes));
      if (read < text.length) {
        // encodeInto stops before a character that does not fit whole.
        const bytes = encoder.encode(text).subarray(0, lineBufferBytes);
        heap.set(bytes, lineBuffer);
        written = bytes.length;
      }
      return parseAnswer(module[exported](lineBuffer, written));
    }

    let list = lineBuffer === 0 ? null : parseAnswer(module._page_list());
    if (!list) return null;

    let state = 'idle';
    let gate = null;
    const queue = [];  // {line, play, done}, or {lines(), play, done}
    let current = null;  // the queued line that runs or plays
    // {line, outcome, list, cost_text, order, before: the list it ran on,
    // step: its record, or null once keptSteps newer ones follow} of each
    // line since the last quit
    const history = [];
    const stepListeners = [];

    function setState(next) {
      if (state === 'failed') return;
      state = next;
      hooks.state(state);
    }

    function fail() {
      setState('failed');
      hooks.failed();
    }

    // Keeps the step in the history (a quit starts it afresh) and tells the
    // listeners.
    function record(line, step) {
      let entry = null;
      if (step.outcome === 'quit') {
        history.length = 0;
      } else {
        entry = {line, outcome: step.outcome, list: step.list, cost_text: step.cost_text,
          order: step.order, before: list, step};
        history.push(entry);
        if (history.length > keptSteps) history[history.length - keptSteps - 1].step = null;
      }
      list = step.list;
      for (const listener of stepListeners) listener(entry, step);
    }

    function logStep(line, step) {
      log.addStep(line, step, step.outcome === 'quit' ? quitNote : null);
    }

    // One queued line: the gate's question first, then the step.
    async function runLine(line) {
      hooks.beforeLine();
      let afterStep = null;
      if (gate) {
        setState('asking');
        afterStep = await gate(line, list);
        setState('running');
      }
      const before = list;
      const step = passLine(line, '_page_run_line');
      if (!step) {
        fail();
        return;
      }
      logStep(line, step);
      record(line, step);
      hooks.ran(line, step, before);
      if (afterStep) afterStep(step);
    }

    // Until the step has played to its end (a pause holds the next line
    // back), or the learner hurries the queue.
    async function played(entry) {
      while (entry.play && !stepPlayed()) await pause(playPollMs);
    }

    async function drain() {
      while (queue.length > 0 && state !== 'failed') {
        current = queue.shift();
        if (current.lines) {
          // Lines that the module gives when their turn comes: the demo's.
          const {lines, play, done} = current;
          const entries = lines().map((line) => ({line, play, done: () => {}}));
          if (entries.length === 0) done();
          else entries[entries.length - 1].done = done;
          queue.unshift(...entries);
          continue;
        }
        setState('running');
        await runLine(current.line);
        if (current.play && queue.length > 0 && state !== 'failed') {
          setState('playing');
          await played(current);
        }
        current.done();
      }
      current = null;
      // A failed module leaves the lines after it unrun, but answered.
      for (const entry of queue.splice(0)) entry.done();
      setState('idle');
    }

    // `play`: each step plays to its end before the next runs, as the
    // demo's steps do; otherwise the next line ends the step that plays.
    function submit(lines, {play = false} = {}) {
      const runs = lines.map((line) => new Promise((done) => queue.push({line, play, done})));
      if (state === 'idle') drain();
      return Promise.all(runs).then(() => undefined);
    }

    // The demo's lines as the module gives them when the demo's turn comes,
    // each a step that plays to its end.
    function submitDemo() {
      const lines = () => parseAnswer(module._page_demo()) || [];
      const run = new Promise((done) => queue.push({lines, play: true, done}));
      if (state === 'idle') drain();
      return run;
    }

    async function whenIdle() {
      while (state !== 'idle' && state !== 'failed') await pause(0);
    }

    // Starts a fresh session and runs the lines in it, a slice at a time, so
    // that the page stays responsive; the log lays out only the steps that
    // it keeps, and the list is the module's own at the end. Gives the lines
    // not run (their number, outcome and error) and the summary, or null
    // when the module could not answer.
    async function replay(lines, {onProgress} = {}) {
      await whenIdle();
      if (state === 'failed') return null;
      setState('replaying');
      hooks.beforeReplay();
      let answered = passLine('quit', '_page_run_line') !== null;
      history.length = 0;
      log.clear();
      log.hold();
      const notRun = [];
      let done = 0;
      let progressShown = -Infinity;
      while (answered && done < lines.length) {
        const sliceStart = performance.now();
        while (done < lines.length && performance.now() - sliceStart < replaySliceMs) {
          const line = lines[done];
          const step = passLine(line, '_page_run_line');
          if (!step) {
            answered = false;
            break;
          }
          logStep(line, step);
          if (step.outcome === 'rejected' || step.outcome === 'out_of_memory') {
            const error = step.lines.find((each) => each.kind === 'error');
            notRun.push({number: done + 1, outcome: step.outcome, text: error ? error.text : ''});
          }
          record(line, step);
          done += 1;
        }
        if (performance.now() - progressShown >= replayProgressMs) {
          progressShown = performance.now();
          hooks.progress(done, lines.length);
          if (onProgress) onProgress(done, lines.length);
        }
        await yieldToPage();
      }
      log.release();
      const final = answered ? parseAnswer(module._page_list()) : null;
      if (!final) {
        fail();
        return null;
      }
      list = final;
      const summary = replaySummary(lines.length, notRun);
      setState('idle');
      hooks.replayed(list, summary);
      // Lines typed while the script replayed run after it.
      if (queue.length > 0) drain();
      return {notRun, summary};
    }

    return {
      submit,
      submitDemo,
      replay,
      whenIdle,
      // The queued lines play no more: each runs as soon as the one before.
      hurry() {
        for (const entry of queue) entry.play = false;
        if (current) current.play = false;
      },
      // gate(line, list) resolves once the line may run, with a function to
      // call with its step, or null.
      setGate(next) {
        gate = next;
      },
      onStep(listener) {
        stepListeners.push(listener);
      },
      parseLine: (text) => passLine(text, '_page_parse_line'),
      // The step that the line would make, run on a copy of the session,
      // which stays as it is.
      tryLine: (text) => passLine(text, '_page_try_line'),
      commands: () => parseAnswer(module._page_commands()) || [],
      scriptLines: () => history.map((entry) => entry.line),
      history,
      get list() {
        return list;
      },
      get state() {
        return state;
      },
    };
  }

  return {start};
})();
