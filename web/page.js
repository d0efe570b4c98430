// Runs the playground session, compiled to WebAssembly, one line at a time:
// the lines of each step go to the log, marked with the kinds that the
// session gives them, and the list is drawn after every step.
'use strict';

(function () {
  const svgNamespace = 'http://www.w3.org/2000/svg';

  const form = document.getElementById('command-form');
  const input = document.getElementById('command');
  const controls = [input, document.getElementById('run-button'),
    document.getElementById('demo-button'), document.getElementById('clear-button')];
  const status = document.getElementById('status');
  const log = document.getElementById('log');
  const drawingBox = document.getElementById('drawing');
  const drawing = document.getElementById('list-drawing');

  const readyText = 'Ready: type a command, or run the demo.';
  const encoder = new TextEncoder();

  let session = null;
  let lineBuffer = 0;  // in the module's heap, taken once: a line needs no malloc
  let lineBufferBytes = 0;
  let shownList = null;
  const history = [];
  let historyIndex = 0;
  let draft = '';

  function addLogLine(parent, text, kind) {
    const line = document.createElement('div');
    line.className = 'line line-' + kind;
    line.textContent = text;
    parent.appendChild(line);
    return line;
  }

  function logStep(typed, step) {
    const entry = document.createElement('div');
    entry.className = 'step';
    addLogLine(entry, '> ' + typed, 'prompt').dataset.outcome = step.outcome;
    for (const line of step.lines) addLogLine(entry, line.text, line.kind);
    if (step.outcome === 'quit') {
      addLogLine(entry, 'The session has ended; a new one starts with line 1.', 'page');
    }
    log.appendChild(entry);
    log.scrollTop = log.scrollHeight;
  }

  // The module's answer as an object; null when it has none, which happens
  // only when memory is too short for its session to start.
  function parseAnswer(address) {
    return address === 0 ? null : JSON.parse(session.UTF8ToString(address));
  }

  // Passes the line as UTF-8 bytes with their count, so that the session
  // sees every byte that was typed, as the terminal program would. A line
  // longer than the buffer is cut to its size, one byte more than the
  // session takes, so that it is rejected as too long all the same.
  function runInSession(text) {
    const bytes = encoder.encode(text).subarray(0, lineBufferBytes);
    // Read anew each time: the view is replaced when the memory grows.
    session.HEAPU8.set(bytes, lineBuffer);
    return parseAnswer(session._page_run_line(lineBuffer, bytes.length));
  }

  function callModule(name) {
    return parseAnswer(session[name]());
  }

  function showOutcome(step) {
    if (step.outcome !== 'out_of_memory') {
      if (status.dataset.outOfMemory) {
        delete status.dataset.outOfMemory;
        status.textContent = readyText;
      }
      return;
    }
    status.dataset.outOfMemory = 'true';
    const unchanged = JSON.stringify(step.list) === JSON.stringify(shownList);
    status.textContent = (unchanged ? 'Memory ran out, so nothing changed.'
      : 'Memory ran out part of the way: the log says which steps ran.') +
      ' Type clear to release the list and free its memory.';
  }

  function run(text) {
    const step = runInSession(text);
    if (!step) {
      for (const control of controls) control.disabled = true;
      status.textContent = 'The WebAssembly module could not answer; reload the page.';
      return;
    }
    logStep(text, step);
    showOutcome(step);
    // Out of memory, the list is the one drawn already (or, in demo, as its
    // last whole step left it): the drawing always shows the session's list.
    draw(step.list);
  }

  function svgElement(name, attributes, parent) {
    const element = document.createElementNS(svgNamespace, name);
    for (const [key, value] of Object.entries(attributes)) element.setAttribute(key, value);
    if (parent) parent.appendChild(element);
    return element;
  }

  function svgText(parent, x, y, text, className, anchor) {
    const element = svgElement('text', {x, y, class: className, 'text-anchor': anchor || 'middle'},
      parent);
    element.textContent = text;
    return element;
  }

  const charWidth = 9.1;  // of the drawing's 15px monospace font
  const boxHeight = 40;
  const nextWidth = 16;   // the box's `next` field, where its arrow starts
  const gap = 36;         // the room for an arrow between two boxes
  const top = 48;         // the room for the head label
  const rowPitch = boxHeight + 84;
  const left = 12;
  const wrapIndent = 24;  // the room for the arrow that comes down from the row above

  // Places the boxes left to right, wrapping them into rows of the width
  // that the page gives the drawing.
  function layout(list, width) {
    const items = list.values.map((value, index) => ({
      kind: 'node', text: String(value), position: index + 1}));
    if (list.more > 0) items.push({kind: 'more', text: '(' + list.more + ' more)'});
    items.push({kind: 'null', text: 'null'});

    const longestValue = Math.max(2, ...list.values.map((value) => String(value).length));
    let x = left;
    let row = 0;
    for (const item of items) {
      if (item.kind === 'node') item.width = longestValue * charWidth + 20 + nextWidth;
      else if (item.kind === 'more') item.width = item.text.length * charWidth + 20;
      else item.width = item.text.length * charWidth + 10;
      if (x > left + wrapIndent && x + item.width > width - left) {
        row += 1;
        x = left + wrapIndent;
      }
      item.x = x;
      item.y = top + row * rowPitch;
      x += item.width + gap;
    }
    return {items, height: top + (row + 1) * rowPitch - 16};
  }

  function drawLink(group, from, to) {
    const y = from.y + boxHeight / 2;
    const startX = from.x + from.width - nextWidth / 2;
    svgElement('circle', {cx: startX, cy: y, r: 3, class: 'link-start'}, group);
    let path;
    if (to.y === from.y) {
      path = `M${startX},${y} H${to.x - 2}`;
    } else {
      // Down past the row's tail label, back to the left, then into the next row.
      const turnX = from.x + from.width + 12;
      const below = from.y + boxHeight + 68;
      const toY = to.y + boxHeight / 2;
      path = `M${startX},${y} H${turnX} V${below} H${left + 6} V${toY} H${to.x - 2}`;
    }
    svgElement('path', {d: path, class: 'link', 'marker-end': 'url(#arrow)'}, group);
  }

  function drawItem(group, item, list) {
    const itemGroup = svgElement('g', {class: item.kind}, group);
    if (item.kind === 'node') {
      itemGroup.dataset.position = item.position;
      if (item.position === list.tail) itemGroup.classList.add('tail-node');
      svgElement('rect', {x: item.x, y: item.y, width: item.width, height: boxHeight, rx: 5,
        class: 'box'}, itemGroup);
      const nextX = item.x + item.width - nextWidth;
      svgElement('line', {x1: nextX, y1: item.y, x2: nextX, y2: item.y + boxHeight,
        class: 'divider'}, itemGroup);
      svgText(itemGroup, item.x + (item.width - nextWidth) / 2, item.y + boxHeight / 2 + 5,
        item.text, 'value');
    } else if (item.kind === 'more') {
      svgElement('rect', {x: item.x, y: item.y, width: item.width, height: boxHeight, rx: 5,
        class: 'box'}, itemGroup);
      svgText(itemGroup, item.x + item.width / 2, item.y + boxHeight / 2 + 5, item.text, 'label');
    } else {
      svgText(itemGroup, item.x + item.width / 2, item.y + boxHeight / 2 + 5, item.text, 'label');
    }
  }

  // Where a handle's arrow meets an item: the middle of a node's value.
  function handleX(target) {
    return target.x + (target.width - (target.kind === 'node' ? nextWidth : 0)) / 2;
  }

  function drawHead(group, target) {
    const x = handleX(target);
    const head = svgElement('g', {class: 'handle head-label'}, group);
    head.dataset.target = target.kind === 'node' ? String(target.position) : target.kind;
    svgText(head, x, target.y - 32, 'head', 'handle-name');
    svgElement('path', {d: `M${x},${target.y - 26} V${target.y - 3}`, class: 'handle-arrow',
      'marker-end': 'url(#arrow)'}, head);
  }

  function drawTail(group, target, list, width) {
    const stale = list.tail !== 0 && !list.tail_on_last;
    const tail = svgElement('g', {class: 'handle tail-label' + (stale ? ' stale' : '')}, group);
    tail.dataset.target = target.kind === 'node' ? String(target.position) : target.kind;
    const x = handleX(target);
    const bottom = target.y + boxHeight;
    svgElement('path', {d: `M${x},${bottom + 26} V${bottom + 3}`,
      class: 'handle-arrow', 'marker-end': stale ? 'url(#arrow-stale)' : 'url(#arrow)'}, tail);
    svgText(tail, x, bottom + 40, 'tail', 'handle-name');
    let detail = '';
    if (target.kind === 'more') detail = `node ${list.tail}: [${list.tail_value}]`;
    if (stale) detail += (detail ? ', ' : '') + 'not the last node';
    if (detail) {
      const half = detail.length * 3.6;
      let anchor = 'middle';
      let detailX = x;
      if (x + half > width - 4) [anchor, detailX] = ['end', width - 4];
      else if (x - half < 4) [anchor, detailX] = ['start', 4];
      svgText(tail, detailX, bottom + 56, detail, 'handle-detail', anchor);
    }
  }

  function draw(list) {
    shownList = list;
    const width = Math.max(drawingBox.clientWidth, 240);
    const {items, height} = layout(list, width);
    drawing.replaceChildren();
    drawing.setAttribute('viewBox', `0 0 ${width} ${height}`);
    drawing.setAttribute('width', width);
    drawing.setAttribute('height', height);
    // The terminal's own picture names what the drawing shows.
    drawing.setAttribute('aria-label', list.picture.join('; '));

    const defs = svgElement('defs', {}, drawing);
    for (const id of ['arrow', 'arrow-stale']) {
      const marker = svgElement('marker', {id, viewBox: '0 0 10 10', refX: 9, refY: 5,
        markerWidth: 7, markerHeight: 7, orient: 'auto-start-reverse'}, defs);
      svgElement('path', {d: 'M0,0 L10,5 L0,10 z'}, marker);
    }

    const links = svgElement('g', {class: 'links'}, drawing);
    for (let index = 0; index + 1 < items.length; index += 1) {
      drawLink(links, items[index], items[index + 1]);
    }
    const nodes = svgElement('g', {class: 'nodes'}, drawing);
    for (const item of items) drawItem(nodes, item, list);

    const handles = svgElement('g', {class: 'handles'}, drawing);
    drawHead(handles, items[0]);
    const nodeItems = items.filter((item) => item.kind === 'node');
    let tailTarget = items[items.length - 1];
    if (list.tail > nodeItems.length) tailTarget = items.find((item) => item.kind === 'more');
    else if (list.tail > 0) tailTarget = nodeItems[list.tail - 1];
    drawTail(handles, tailTarget, list, width);
  }

  function showHistoryEntry(index) {
    historyIndex = index;
    input.value = index === history.length ? draft : history[index];
    input.setSelectionRange(input.value.length, input.value.length);
  }

  input.addEventListener('keydown', (event) => {
    if (event.key === 'ArrowUp' && historyIndex > 0) {
      if (historyIndex === history.length) draft = input.value;
      showHistoryEntry(historyIndex - 1);
      event.preventDefault();
    } else if (event.key === 'ArrowDown' && historyIndex < history.length) {
      showHistoryEntry(historyIndex + 1);
      event.preventDefault();
    }
  });

  form.addEventListener('submit', (event) => {
    event.preventDefault();
    const text = input.value;
    if (text !== '' && text !== history[history.length - 1]) history.push(text);
    historyIndex = history.length;
    draft = '';
    input.value = '';
    run(text);
  });

  document.getElementById('demo-button').addEventListener('click', () => run('demo'));
  document.getElementById('clear-button').addEventListener('click', () => run('clear'));

  new ResizeObserver(() => {
    if (shownList) draw(shownList);
  }).observe(drawingBox);

  // The help's table of commands, from the session's own table.
  function fillHelp(commands) {
    const body = document.getElementById('command-table');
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

  function start(module) {
    session = module;
    // Kept reachable for the browser test, which fills the module's heap to
    // see how the page behaves when memory runs out.
    window.playgroundModule = module;
    lineBufferBytes = module._page_line_bytes();
    lineBuffer = module._malloc(lineBufferBytes);
    const list = callModule('_page_list');
    if (lineBuffer === 0 || !list) {
      status.textContent = 'The WebAssembly module has too little memory to start.';
      return;
    }
    fillHelp(callModule('_page_commands') || []);
    draw(list);
    performance.mark('first-draw');
    for (const control of controls) control.disabled = false;
    status.textContent = readyText;
    document.body.dataset.ready = 'true';
    input.focus();
  }

  if (typeof createPlaygroundModule !== 'function') {
    status.textContent = 'The WebAssembly module playground_module.js could not be loaded.';
    return;
  }
  createPlaygroundModule().then(start, (error) => {
    status.textContent = 'The WebAssembly module failed to start: ' + error;
  });
})();
