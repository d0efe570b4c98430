// What the page shows of a step: the drawing, played moment by moment by
// StepPlayer and drawn by ListDrawing, the list in words under it, the
// event's sentence, the cost line, the event counter, and the line of code
// that the event came from.
'use strict';

window.StepView = (function () {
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

  function walkTo(position, links) {
    return position === 2 ? 'constant time: the node before position 2 is the first node'
      : `a walk, O(position): ${links} towards the node before position ${position}`;
  }

  // The operation's order, in words, from what the line ran and the list it
  // ran on.
  function orderInWords(parsed, before, cost) {
    const links = window.Dom.plural(cost.links_followed, 'link');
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

  // `parts`: the page's elements; `onIdle`, told when a step stops playing.
  function create(parts, onIdle) {
    const {drawingBox, svg, words, eventText, costLine, counter, announcer} = parts;
    const sourceView = window.SourceView.create(parts.source, window.linkedListSource);
    let shownFrame = null;  // what the drawing shows now
    let previousPointers = new Map();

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
      if (parts.speed.value === 'instant') return;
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
      words.textContent = frame.words;
      counter.textContent = `Event ${index} of ${count - 2}`;
      if (frame.settled) counter.textContent = `${count - 2} events`;
      if (index === 0) counter.textContent = 'Before the step';
    }

    const player = window.StepPlayer.create({buttons: parts.buttons, speed: parts.speed,
      show: showFrame, onIdle});

    function showCost(cost, order) {
      costLine.replaceChildren();
      if (!cost) return;
      window.Dom.element('span', {class: 'cost-figures'}, costLine, costFigures(cost));
      if (order) {
        costLine.append(' ');
        window.Dom.element('span', {class: 'cost-order'}, costLine, order);
      }
    }

    // The list at rest, with no step playing: `cost` and `text` say what it
    // follows.
    function showList(list, cost = null, text = '') {
      player.clear();
      drawFrame({scene: window.ListDrawing.restingScene(list)}, false);
      words.textContent = window.ListDrawing.describe(list);
      sourceView.show(0);
      eventText.textContent = text;
      counter.textContent = '';
      showCost(cost, '');
    }

    new ResizeObserver(() => {
      if (shownFrame) drawFrame(shownFrame, false);
    }).observe(drawingBox);

    return {
      player,
      showList,
      // Plays the step that ran on the list `before`; `parsed` is its line as
      // the module reads it.
      showStep(step, before, parsed) {
        const frames = window.StepPlayer.moments(step, before);
        if (frames.length === 0) {
          showList(step.list);
        } else {
          player.load(frames, true);
        }
        const cost = summedCost(step);
        showCost(step.calls.length > 0 ? cost : null,
          step.calls.length > 0 ? orderInWords(parsed, before, cost) : '');
      },
      // A command of the past, read-only, from the session's history.
      showPast(entry, number) {
        showList(entry.list, entry.cost, `After command ${number}, ` +
          `${entry.line.trim() || '(blank)'}: read-only. Continue from here, or go back to now.`);
        drawingBox.classList.add('past');
      },
      leavePast() {
        drawingBox.classList.remove('past');
      },
      // Said once for each step through the polite live region, not at
      // every frame.
      announce(text) {
        announcer.textContent = text;
      },
      announceStep(line, step) {
        const error = step.lines.find((each) => each.kind === 'error');
        let text = step.outcome === 'rejected' ? (error ? error.text : '')
          : window.ListDrawing.describe(step.list);
        if (step.calls.length > 0) text += ' Cost: ' + costFigures(summedCost(step)) + '.';
        announcer.textContent = `${line.trim()}: ${text}`;
      },
      exportSvg: () => window.ListDrawing.standalone(svg),
    };
  }

  return {create, summedCost};
})();
