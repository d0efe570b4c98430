// Runs the playground session, compiled to WebAssembly, one line at a time:
// each step's lines go to the log (log.js), the step is played on the drawing
// beside the code it ran, and the session is kept as a timeline. The features
// (share.js, quiz.js) get the page object made here.
'use strict';

(function () {
  const byId = (id) => document.getElementById(id);
  const form = byId('command-form');
  const input = byId('command');
  const commandError = byId('command-error');
  const controls = [input, byId('run-button'), byId('demo-button'), byId('clear-button')];
  const status = byId('status');
  const sessionLog = window.SessionLog.create(byId('log'));
  const drawingBox = byId('drawing');
  const svg = byId('list-drawing');
  const drawingWords = byId('drawing-words');
  const eventText = byId('event-text');
  const costText = byId('cost');
  const counter = byId('event-counter');
  const announcer = byId('announcer');
  const speed = byId('speed');
  const playerButtons = {play: byId('play-button'), pause: byId('pause-button'),
    back: byId('back-button'), forward: byId('forward-button')};

  const readyText = 'Ready: type a command, or run the demo.';
  const quitNote = 'The session has ended; a new one starts with line 1.';
  const replaySliceMs = 12;  // of work between two looks at the page's events
  // A replay's progress is shown no more often: each showing has the page
  // drawn anew, which slowed a long replay down by half.
  const replayProgressMs = 100;
  const encoder = new TextEncoder();

  let module = null;
  let lineBuffer = 0;  // in the module's heap, taken once: a line needs no malloc
  let lineBufferBytes = 0;
  let sessionList = null;  // the session's list after its last step
  let shownFrame = null;   // what the drawing shows now
  let previousPointers = new Map();
  let gate = null;
  let processing = false;
  let asking = false;
  let hurry = false;  // a line typed while queued steps play: play no more of them
  let replaying = false;
  const queue = [];
  const stepListeners = [];
  const history = [];
  const typedLines = [];
  let typedIndex = 0;
  let draft = '';

  // Whether the page is at work: running lines, playing a step or replaying.
  // The browser tests wait for it to end.
  function updateBusy() {
    if ((processing && !asking) || replaying || player.playing) {
      document.body.dataset.busy = 'true';
    } else {
      delete document.body.dataset.busy;
    }
  }

  // ---- The module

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

  function moduleFailed() {
    for (const control of controls) control.disabled = true;
    status.textContent = 'The WebAssembly module could not answer; reload the page.';
  }

  // ---- The drawing

  function drawingWidth() {
    return Math.max(drawingBox.clientWidth, 240);
  }

  function pointerPlaces() {
    const places = new Map();
    for (const pointer of svg.querySelectorAll('.pointer')) {
      const box = pointer.getBBox();
      places.set(pointer.dataset.name, {x: box.x, y: box.y});
    }
    return places;
  }

  // A pointer that moved glides from where it was, unless steps play at once.
  function glide() {
    if (speed.value === 'instant') return;
    for (const pointer of svg.querySelectorAll('.pointer')) {
      const was = previousPointers.get(pointer.dataset.name);
      if (!was) continue;
      const box = pointer.getBBox();
      const [dx, dy] = [was.x - box.x, was.y - box.y];
      if (dx === 0 && dy === 0) continue;
      pointer.style.transform = `translate(${dx}px, ${dy}px)`;
      requestAnimationFrame(() => {
        pointer.classList.add('gliding');
        pointer.style.transform = '';
      });
    }
  }

  function drawFrame(frame, animate) {
    previousPointers = animate ? pointerPlaces() : new Map();
    shownFrame = frame;
    window.ListDrawing.draw(svg, frame.scene, drawingWidth());
    if (animate) glide();
  }

  function showFrame(frame, index, count) {
    drawFrame(frame, true);
    sourceView.show(frame.line);
    eventText.textContent = frame.text;
    drawingWords.textContent = frame.words;
    counter.textContent = `Event ${index} of ${count - 2}`;
    if (frame.settled) counter.textContent = `${count - 2} events`;
    if (index === 0) counter.textContent = 'Before the step';
  }

  function showResting(list) {
    drawFrame({scene: window.ListDrawing.restingScene(list)}, false);
    drawingWords.textContent = window.ListDrawing.describe(list);
  }

  // ---- The cost of a step

  function summedCost(step) {
    const cost = {links_followed: 0, nodes_allocated: 0, nodes_released: 0};
    for (const call of step.calls) {
      for (const key of Object.keys(cost)) cost[key] += call.cost[key];
    }
    return cost;
  }

  function costFigures(cost) {
    return `links followed ${cost.links_followed} · nodes allocated ${cost.nodes_allocated} · ` +
      `released ${cost.nodes_released}`;
  }

  const plural = (count, word) =>
    `${count.toLocaleString('en')} ${word}${count === 1 ? '' : 's'}`;

  function walkTo(position, links) {
    return position === 2 ? 'constant time: the node before position 2 is the first node'
      : `a walk, O(position): ${links} towards the node before position ${position}`;
  }

  // The operation's order, in words, from what the line ran and the list it
  // ran on.
  function orderInWords(parsed, before, cost) {
    const links = plural(cost.links_followed, 'link');
    switch (parsed && parsed.command) {
      case 'head':
        return 'constant time: a head insertion follows no link';
      case 'tail':
        if (before.length === 0) return 'nothing to do: the tail handle is null';
        return before.tail_on_last ? 'constant time: the tail handle is on the last node'
          : `a walk, O(n): the tail handle followed ${links} to the last node`;
      case 'at':
        if (parsed.position === 1) return 'constant time: a head insertion follows no link';
        return walkTo(parsed.position, links);
      case 'delete':
        if (parsed.position === 1) return 'constant time: the first node is unlinked from the head';
        return walkTo(parsed.position, links);
      case 'display':
        return `a walk, O(n): ${links}, one for each node`;
      case 'clear':
        return `a walk, O(n): every node released, ${links} followed`;
      default:
        return 'the sum of its steps';
    }
  }

  function showCost(cost, order) {
    costText.replaceChildren();
    if (!cost) return;
    const figures = document.createElement('span');
    figures.className = 'cost-figures';
    figures.textContent = costFigures(cost);
    costText.appendChild(figures);
    if (order) {
      const words = document.createElement('span');
      words.className = 'cost-order';
      words.textContent = order;
      costText.append(' ', words);
    }
  }

  // ---- Running lines

  // What the features are given.
  const page = {
    commands: [],
    demoLines: [],
    parseLine: (text) => passLine(text, '_page_parse_line'),
    scriptLines: () => history.map((entry) => entry.line),
    replay,
    setGate(next) {
      gate = next;
    },
    onStep(listener) {
      stepListeners.push(listener);
    },
    exportSvg: () => window.ListDrawing.standalone(svg),
    setStatus(text) {
      status.textContent = text;
    },
  };

  function errorLine(step) {
    const error = step.lines.find((line) => line.kind === 'error');
    return error ? error.text : '';
  }

  // Keeps the step in the session's history (a quit starts it afresh) and
  // tells the features.
  function record(line, step) {
    let entry = null;
    if (step.outcome === 'quit') {
      history.length = 0;
    } else {
      entry = {line, outcome: step.outcome, list: step.list, cost: summedCost(step)};
      history.push(entry);
    }
    sessionList = step.list;
    for (const listener of stepListeners) listener(entry, step);
  }

  // A rejected line's error stays beside the command line until the next
  // line is typed, so that a pasted script's bad line is seen too.
  function showLineError(step) {
    if (step.outcome === 'rejected') {
      const error = errorLine(step);
      commandError.textContent = error;
      commandError.hidden = false;
      input.setAttribute('aria-invalid', 'true');
      input.setAttribute('aria-describedby', 'command-error command-hint');
      status.textContent = 'That line was not run: ' +
        error.replace(/^list_playground: line \d+: /, '');
    } else if (step.outcome === 'out_of_memory') {
      status.dataset.outOfMemory = 'true';
      const unchanged = JSON.stringify(step.list) === JSON.stringify(sessionList);
      status.textContent = (unchanged ? 'Memory ran out, so nothing changed.'
        : 'Memory ran out part of the way: the log says which steps ran.') +
        ' Type clear to release the list and free its memory.';
    } else if (status.dataset.outOfMemory) {
      delete status.dataset.outOfMemory;
      status.textContent = readyText;
    }
  }

  function clearLineError() {
    if (commandError.hidden) return;
    status.textContent = readyText;
    commandError.hidden = true;
    commandError.textContent = '';
    input.removeAttribute('aria-invalid');
    input.setAttribute('aria-describedby', 'command-hint');
  }

  function announce(line, step, cost) {
    let words = step.outcome === 'rejected' ? errorLine(step)
      : window.ListDrawing.describe(step.list);
    if (cost && step.calls.length > 0) words += ' Cost: ' + costFigures(cost) + '.';
    announcer.textContent = `${line.trim()}: ${words}`;
  }

  // Runs one line as typed: the gate's question first, then the step, played.
  async function runTyped(line) {
    if (timeline.viewing) showNow();
    player.finish();
    const parsed = page.parseLine(line);
    let afterStep = null;
    if (gate && parsed && parsed.kind === 'command') {
      asking = true;
      updateBusy();
      afterStep = await gate(line, parsed, sessionList);
      asking = false;
      updateBusy();
    }
    const before = sessionList;
    const step = passLine(line, '_page_run_line');
    if (!step) {
      moduleFailed();
      return;
    }
    // Drawn first, so that the drawing measures the page before the log
    // grows; the log is scrolled when the frame is laid out anyway.
    const frames = window.StepPlayer.moments(step, before);
    if (frames.length === 0) {
      player.clear();
      showResting(step.list);
      sourceView.show(0);
      eventText.textContent = '';
      counter.textContent = '';
    } else {
      player.load(frames, true);
    }
    sessionLog.addStep(line, step, step.outcome === 'quit' ? quitNote : null);
    requestAnimationFrame(sessionLog.scrollToEnd);
    showLineError(step);
    record(line, step);
    timeline.render();
    const cost = summedCost(step);
    showCost(step.calls.length > 0 ? cost : null,
      step.calls.length > 0 ? orderInWords(parsed, before, cost) : '');
    announce(line, step, cost);
    if (afterStep) afterStep(step);
  }

  // Until the step has played to its end (a pause holds the next step back),
  // or the learner types a line of their own.
  async function waitForPlay() {
    while (!player.atEnd && !hurry) await new Promise((resolve) => setTimeout(resolve, 50));
  }

  async function processQueue() {
    if (processing) return;
    processing = true;
    updateBusy();
    while (queue.length > 0) {
      const {line, play, done} = queue.shift();
      await runTyped(line);
      if (play && queue.length > 0) await waitForPlay();
      done();
    }
    hurry = false;
    processing = false;
    updateBusy();
  }

  // `play`: each step plays to its end before the next runs, as the demo's
  // steps do; otherwise the next line ends the step that plays.
  function submit(lines, {play = false} = {}) {
    const runs = lines.map((line) => new Promise((done) => queue.push({line, play, done})));
    processQueue();
    return Promise.all(runs).then(() => undefined);
  }

  const nextTask = () => new Promise((resolve) => setTimeout(resolve, 0));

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

  async function waitForQueue() {
    while (processing || replaying) await nextTask();
  }

  // How many lines a replay passed to the session, and how many of them the
  // session rejected or refused (memory ran out, so nothing changed).
  function replaySummary(count, notRun) {
    const rejected = notRun.filter((entry) => entry.outcome === 'rejected').length;
    const refused = notRun.length - rejected;
    const parts = [`${plural(count, 'line')} run`];
    if (rejected > 0 || refused === 0) parts.push(`${rejected.toLocaleString('en')} rejected`);
    if (refused > 0) parts.push(`${refused.toLocaleString('en')} refused: out of memory`);
    return parts.join(', ');
  }

  // Starts a fresh session and runs the lines in it, a slice at a time, so
  // that the page stays responsive; the log lays out only the steps that it
  // keeps, and the list is drawn once, at the end, as the module has it.
  // Gives the lines not run (their number, outcome and error) and the
  // summary, or null when the module could not answer.
  async function replay(lines, {onProgress} = {}) {
    await waitForQueue();
    replaying = true;
    updateBusy();
    player.clear();
    if (timeline.viewing) timeline.leave();
    clearLineError();
    let answered = passLine('quit', '_page_run_line') !== null;
    history.length = 0;
    sessionLog.clear();
    sessionLog.hold();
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
        sessionLog.addStep(line, step, step.outcome === 'quit' ? quitNote : null);
        if (step.outcome === 'rejected' || step.outcome === 'out_of_memory') {
          notRun.push({number: done + 1, outcome: step.outcome, text: errorLine(step)});
        }
        record(line, step);
        done += 1;
      }
      if (performance.now() - progressShown >= replayProgressMs) {
        progressShown = performance.now();
        status.textContent = `Replaying the script: ${done.toLocaleString('en')} of ` +
          `${lines.length.toLocaleString('en')} lines run.`;
        if (onProgress) onProgress(done, lines.length);
      }
      await yieldToPage();
    }
    sessionLog.release();
    const list = answered ? parseAnswer(module._page_list()) : null;
    replaying = false;
    if (!list) {
      moduleFailed();
      updateBusy();
      return null;
    }
    sessionLog.scrollToEnd();
    sessionList = list;
    showResting(list);
    sourceView.show(0);
    eventText.textContent = '';
    counter.textContent = '';
    const last = history[history.length - 1];
    showCost(last ? last.cost : null, '');
    timeline.render();
    const summary = replaySummary(lines.length, notRun);
    status.textContent = `Replayed the script: ${summary}.`;
    announcer.textContent = status.textContent + ' ' + window.ListDrawing.describe(list);
    updateBusy();
    return {notRun, summary};
  }

  // ---- The timeline

  function showPast(entry, number) {
    player.clear();
    showResting(entry.list);
    sourceView.show(0);
    eventText.textContent = `After command ${number}, ${entry.line.trim() || '(blank)'}: ` +
      'read-only. Continue from here, or go back to now.';
    counter.textContent = '';
    showCost(entry.cost, '');
    drawingBox.classList.add('past');
  }

  function showNow() {
    timeline.leave();
    drawingBox.classList.remove('past');
    showResting(sessionList);
    eventText.textContent = '';
    const last = history[history.length - 1];
    showCost(last ? last.cost : null, '');
  }

  async function continueFrom(number) {
    drawingBox.classList.remove('past');
    const lines = page.scriptLines().slice(0, number);
    const result = await replay(lines);
    if (!result) return;
    sessionLog.addNote(`Continued from command ${number}; the commands after it were dropped.`);
    // Refused or rejected commands were not replayed, and the status says so.
    status.textContent = `Continued from command ${number}: ` +
      (result.notRun.length === 0 ? `${plural(lines.length, 'command')} replayed`
        : result.summary) + '; the later ones dropped.';
  }

  // ---- The controls

  const sourceView = window.SourceView.create(byId('source'), window.linkedListSource);
  const timeline = window.SessionTimeline.create(byId('timeline'),
    {history, showPast, showNow, continueFrom});
  const player = window.StepPlayer.create({
    buttons: playerButtons,
    speed,
    show: showFrame,
    onIdle: updateBusy,
  });

  const enabled = (button) => button.getAttribute('aria-disabled') !== 'true';
  playerButtons.play.addEventListener('click', () => {
    if (enabled(playerButtons.play)) player.play();
    updateBusy();
  });
  playerButtons.pause.addEventListener('click', () => {
    if (enabled(playerButtons.pause)) player.pause();
  });
  playerButtons.back.addEventListener('click', () => player.back());
  playerButtons.forward.addEventListener('click', () => player.forward());

  // Steps play at once for those who ask for less motion, unless they choose a speed.
  if (window.matchMedia('(prefers-reduced-motion: reduce)').matches) speed.value = 'instant';
  else speed.value = 'normal';
  speed.addEventListener('change', () => {
    if (speed.value === 'instant') player.finish();
  });

  document.addEventListener('keydown', (event) => {
    if (event.altKey && !event.ctrlKey && !event.metaKey) {
      const actions = {
        KeyP: () => (player.playing ? player.pause() : player.play()),
        Comma: () => player.back(),
        Period: () => player.forward(),
      };
      const action = actions[event.code];
      if (action) {
        event.preventDefault();
        action();
        updateBusy();
      }
    } else if (event.key === 'Escape') {
      if (player.playing) player.finish();
      else if (timeline.viewing) showNow();
    }
  });

  function showTypedLine(index) {
    typedIndex = index;
    input.value = index === typedLines.length ? draft : typedLines[index];
    input.setSelectionRange(input.value.length, input.value.length);
  }

  input.addEventListener('keydown', (event) => {
    if (event.key === 'ArrowUp' && typedIndex > 0) {
      if (typedIndex === typedLines.length) draft = input.value;
      showTypedLine(typedIndex - 1);
      event.preventDefault();
    } else if (event.key === 'ArrowDown' && typedIndex < typedLines.length) {
      showTypedLine(typedIndex + 1);
      event.preventDefault();
    }
  });

  // Typing the next command ends the step that plays.
  input.addEventListener('input', () => {
    player.finish();
    clearLineError();
  });

  function remember(text) {
    if (text !== '' && text !== typedLines[typedLines.length - 1]) typedLines.push(text);
    typedIndex = typedLines.length;
    draft = '';
  }

  // A pasted script runs line by line, where a text field would join its lines.
  input.addEventListener('paste', (event) => {
    const pasted = event.clipboardData.getData('text');
    if (!/[\r\n]/.test(pasted)) return;
    event.preventDefault();
    const text = input.value.slice(0, input.selectionStart) + pasted +
      input.value.slice(input.selectionEnd);
    const lines = text.split(/\r\n|\r|\n/);
    if (lines[lines.length - 1] === '') lines.pop();
    if (processing) hurry = true;
    input.value = '';
    for (const line of lines) remember(line);
    submit(lines);
  });

  form.addEventListener('submit', (event) => {
    event.preventDefault();
    if (processing) hurry = true;
    const text = input.value;
    remember(text);
    input.value = '';
    submit([text]);
  });

  // The demo's steps, each a step of its own, after clearing the list as
  // `demo` does.
  byId('demo-button').addEventListener('click', () => {
    const pending = queue.length > 0 || processing ? null : sessionList;
    submit((pending && pending.length === 0 ? [] : ['clear']).concat(page.demoLines),
      {play: true});
  });
  byId('clear-button').addEventListener('click', () => submit(['clear']));

  new ResizeObserver(() => {
    if (shownFrame) drawFrame(shownFrame, false);
  }).observe(drawingBox);

  // The help's table of commands, from the session's own table.
  function fillHelp(commands) {
    const body = byId('command-table');
    for (const command of commands) {
      const row = document.createElement('tr');
      for (const text of [command.usage, command.description]) {
        const cell = document.createElement('td');
        const code = document.createElement('code');
        code.textContent = text;
        cell.appendChild(code);
        row.appendChild(cell);
      }
      body.appendChild(row);
    }
  }

  function start(loaded) {
    module = loaded;
    // Kept reachable for the browser tests, which fill the module's heap to
    // see how the page behaves when memory runs out.
    window.playgroundModule = module;
    lineBufferBytes = module._page_line_bytes();
    lineBuffer = module._malloc(lineBufferBytes);
    const list = parseAnswer(module._page_list());
    if (lineBuffer === 0 || !list) {
      status.textContent = 'The WebAssembly module has too little memory to start.';
      return;
    }
    sessionList = list;
    page.commands = parseAnswer(module._page_commands()) || [];
    page.demoLines = parseAnswer(module._page_demo()) || [];
    fillHelp(page.commands);
    showResting(list);
    performance.mark('first-draw');
    player.clear();
    for (const control of controls) control.disabled = false;
    status.textContent = readyText;
    for (const feature of window.playgroundFeatures || []) feature(page);
    input.focus();
    // Ready once what the features began as they started (a link's replay)
    // has run.
    setTimeout(() => waitForQueue().then(() => {
      document.body.dataset.ready = 'true';
    }), 0);
  }

  if (typeof createPlaygroundModule !== 'function') {
    status.textContent = 'The WebAssembly module playground_module.js could not be loaded.';
    return;
  }
  createPlaygroundModule().then(start, (error) => {
    status.textContent = 'The WebAssembly module failed to start: ' + error;
  });
})();
