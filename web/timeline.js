// The session's commands as a timeline: choosing one shows the list as it was
// after it, read-only; "Play this step" plays it again; "Continue from here"
// makes that the session again.
// However long the session, it draws a slider and a few commands around the
// chosen one, so that a step costs the same after 10 commands or 10,000.
'use strict';

window.SessionTimeline = (function () {
  const around = 4;  // commands listed on each side of the chosen one

  function create(container, {history, showPast, showNow, continueFrom, playPast}) {
    container.innerHTML = `
      <p id="timeline-position" class="timeline-position"></p>
      <div class="timeline-controls">
        <label for="timeline-range">Show the list after command</label>
        <input id="timeline-range" type="range" min="0" max="0" value="0" step="1"
               aria-describedby="timeline-position" disabled>
      </div>
      <ol id="timeline-commands" class="timeline-commands" aria-label="Commands near the chosen one"></ol>
      <pre id="timeline-picture" class="timeline-picture" hidden></pre>
      <div class="buttons">
        <button id="timeline-now" type="button" disabled>Back to now</button>
        <button id="timeline-play" type="button" disabled>Play this step</button>
        <button id="timeline-continue" type="button" disabled>Continue from here</button>
      </div>`;
    const position = container.querySelector('#timeline-position');
    const range = container.querySelector('#timeline-range');
    const list = container.querySelector('#timeline-commands');
    // The chosen command's list as the terminal pictures it, beside the
    // slider, where a narrow screen shows no drawing.
    const picture = container.querySelector('#timeline-picture');
    const nowButton = container.querySelector('#timeline-now');
    const continueButton = container.querySelector('#timeline-continue');
    const playButton = container.querySelector('#timeline-play');
    let chosen = 0;  // 0: now, the newest command

    function describe(number) {
      const entry = history[number - 1];
      return `Command ${number} of ${history.length}: ${entry.line.trim() || '(blank line)'}`;
    }

    function render() {
      const count = history.length;
      const shown = chosen || count;
      range.max = String(count);
      range.min = String(Math.min(1, count));
      range.value = String(shown);
      range.disabled = count === 0;
      range.setAttribute('aria-valuetext', count === 0 ? 'no commands' : describe(shown));
      position.textContent = count === 0 ? 'No commands yet.'
        : chosen ? `Showing the list after ${describe(chosen).toLowerCase()}; read-only.`
          : `Now: after ${describe(count).toLowerCase()}.`;
      picture.hidden = !chosen;
      picture.textContent = chosen ? history[chosen - 1].list.picture.join('\n') : '';
      nowButton.disabled = !chosen;
      continueButton.disabled = !chosen;
      // A past step plays again while its record is kept.
      playButton.disabled = !chosen || !history[chosen - 1].step;
      const items = [];
      for (let number = Math.max(1, shown - around); number <= Math.min(count, shown + around);
        number += 1) {
        const item = window.Dom.element('li');
        const text = `${number}  ${history[number - 1].line.trim() || '(blank)'}`;
        const button = window.Dom.element('button', {type: 'button', class: 'timeline-command',
          'data-number': number}, item, text);
        if (number === shown) button.setAttribute('aria-current', 'step');
        if (history[number - 1].outcome === 'rejected') button.classList.add('rejected');
        items.push(item);
      }
      list.replaceChildren(...items);
    }

    function choose(number) {
      const count = history.length;
      if (count === 0) return;
      const next = number >= count ? 0 : Math.max(1, number);
      if (next === chosen) return;
      chosen = next;
      render();
      if (chosen) showPast(history[chosen - 1], chosen);
      else showNow();
    }

    range.addEventListener('input', () => choose(Number(range.value)));
    list.addEventListener('click', (event) => {
      const button = event.target.closest('button[data-number]');
      if (button) choose(Number(button.dataset.number));
    });
    nowButton.addEventListener('click', () => {
      choose(history.length);
      range.focus();
    });
    playButton.addEventListener('click', () => {
      if (chosen) playPast(history[chosen - 1]);
    });
    continueButton.addEventListener('click', () => {
      const number = chosen;
      chosen = 0;
      continueFrom(number);
    });

    render();
    return {
      render,
      // Leaves the past, if the timeline shows it, without drawing anything.
      leave() {
        chosen = 0;
        render();
      },
      get viewing() {
        return chosen;
      },
    };
  }

  return {create};
})();
