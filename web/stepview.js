// What the page shows of a step: the drawing, played moment by moment by
// StepPlayer and drawn by ListDrawing, the list in words under it, the
// event's sentence, the cost line, the event counter, and the line of code
// that the event came from.
'use strict';

window.StepView = (function () {
  // `parts`: the page's elements; `onIdle`, told when a step stops playing.
  function create(parts, onIdle) {
    const {drawingBox, svg, words, eventText, costLine, counter, announcer} = parts;
    const sourceView = window.SourceView.create(parts.source, window.linkedListSource);
    let shownFrame = null;  // what the drawing shows now
    let shownWidth = 0;     // the width it was drawn at
    let shownStep = null;   // the step that plays, for its cost
    let previousPointers = new Map();

    function drawingWidth() {
      return Math.max(drawingBox.clientWidth, 240);
    }

    function pointerPlaces() {
      const places = new Map();
      for (const pointer of svg.querySelectorAll('.pointer')) {
        const box = pointer.getBBox();
        places.set(pointer.dataset.name + ' ' + pointer.dataset.whose, {x: box.x, y: box.y});
      }
      return places;
    }

    // A pointer that moved glides from where it was, unless steps play at once.
    function glide() {
      if (parts.speed.value === 'instant') return;
      for (const pointer of svg.querySelectorAll('.pointer')) {
        const was = previousPointers.get(pointer.dataset.name + ' ' + pointer.dataset.whose);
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
      shownWidth = drawingWidth();
      window.ListDrawing.draw(svg, frame.scene, shownWidth);
      if (animate) glide();
    }

    function showFrame(frame, index, count) {
      drawFrame(frame, true);
      // While the step plays, its cost so far; once it has ended, the whole.
      if (!frame.settled && frame.cost_text !== undefined) showCost(frame.cost_text, '');
      else if (shownStep) showCost(shownStep.cost_text, shownStep.order);
      sourceView.show(frame.line);
      eventText.textContent = frame.text;
      words.textContent = frame.words;
      counter.textContent = `Event ${index} of ${count - 2}`;
      if (frame.settled) counter.textContent = `${count - 2} events`;
      if (index === 0) counter.textContent = 'Before the step';
    }

    const player = window.StepPlayer.create({buttons: parts.buttons, speed: parts.speed,
      show: showFrame, onIdle});

    // The cost's figures and its order in words, as the module gives them;
    // nothing for a step that called no list operation.
    function showCost(figures, order) {
      costLine.replaceChildren();
      if (!figures) return;
      window.Dom.element('span', {class: 'cost-figures'}, costLine, figures);
      if (order) {
        costLine.append(' ');
        window.Dom.element('span', {class: 'cost-order'}, costLine, order);
      }
    }

    // The list at rest, with no step playing, after the step `entry` of the
    // session's history, if any; `text` says what it shows.
    function showList(list, entry = null, text = '') {
      shownStep = null;
      player.clear();
      drawFrame({scene: window.ListDrawing.restingScene(list)}, false);
      words.textContent = window.ListDrawing.describe(list);
      sourceView.show(0);
      eventText.textContent = text;
      counter.textContent = '';
      showCost(entry ? entry.cost_text : '', entry ? entry.order : '');
    }

    // Drawn again only at a new width: the observer also reports the box's
    // first size, after the page's first layout, and every height that a
    // drawing gives the box.
    new ResizeObserver(() => {
      if (shownFrame && drawingWidth() !== shownWidth) drawFrame(shownFrame, false);
    }).observe(drawingBox);

    return {
      player,
      showList,
      // Plays the step that ran on the list `before`.
      showStep(step, before) {
        const frames = window.StepPlayer.moments(step, before);
        if (frames.length === 0) {
          showList(step.list, step);
        } else {
          shownStep = step;
          player.load(frames, true);
        }
      },
      // A command of the past, read-only, from the session's history.
      showPast(entry, number) {
        showList(entry.list, entry, `After command ${number}, ` +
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
        if (step.cost_text) text += ' Cost: ' + step.cost_text + '.';
        announcer.textContent = `${line.trim()}: ${text}`;
      },
      exportSvg: () => window.ListDrawing.standalone(svg),
    };
  }

  return {create};
})();
