// The log of what the program printed: each step's lines with the kinds that
// the session gives them, newest last. It keeps the last steps only, within
// a bound on steps and one on lines, so that a step costs the same however
// long the session has run and however much the steps before it printed.
'use strict';

window.SessionLog = (function () {
  const maxSteps = 1000;
  const maxLines = 20000;
  // Taking out the oldest step then moves one block's steps, not all of them.
  const blockSteps = 50;
  // One line is the notice of the steps taken out.
  const linesForSteps = maxLines - 1;
  // A longer step is cut, so that it leaves room for the steps after it.
  const maxStepLines = maxLines / 2;

  const count = (number) => number.toLocaleString('en');

  // A kind that the page has no style for is shown as plain text.
  const className = (kind) => 'line line-' + (/^[a-z][a-z_]*$/.test(kind) ? kind : 'other');

  function addLine(parent, text, kind) {
    const line = document.createElement('div');
    line.className = className(kind);
    line.textContent = text;
    parent.appendChild(line);
    return line;
  }

  // A step as the log keeps it: its lines and how many the log shows. A
  // step of more than maxStepLines lines is cut in the middle, so that both
  // its first lines and its last (the list, an error) are shown.
  function entryOf(prompt, outcome, lines, note) {
    const own = (prompt === null ? 0 : 1) + (note === null ? 0 : 1);
    let first = lines;
    let last = [];
    let hidden = 0;
    if (own + lines.length > maxStepLines) {
      const room = maxStepLines - own - 1;
      first = lines.slice(0, Math.ceil(room / 2));
      last = lines.slice(lines.length - Math.floor(room / 2));
      hidden = lines.length - first.length - last.length;
    }
    return {prompt, outcome, first, last, hidden, note,
      lineCount: own + first.length + last.length + (hidden > 0 ? 1 : 0)};
  }

  function elementOf(entry) {
    const element = document.createElement('div');
    element.className = 'step';
    if (entry.prompt !== null) {
      addLine(element, entry.prompt, 'prompt').dataset.outcome = entry.outcome;
    }
    for (const line of entry.first) addLine(element, line.text, line.kind);
    if (entry.hidden > 0) {
      addLine(element, `(${count(entry.hidden)} more lines of this step are not shown here: ` +
        `the log shows at most ${count(maxStepLines)} lines of a step)`, 'page');
    }
    for (const line of entry.last) addLine(element, line.text, line.kind);
    if (entry.note !== null) addLine(element, entry.note, 'page');
    return element;
  }

  function create(log) {
    // The steps kept: those in the log, oldest first, then those held back
    // while a replay runs, which are laid out only if they are still kept at
    // its end.
    const shownLineCounts = [];
    let held = [];
    let holding = false;
    let keptLines = 0;
    let trimmedSteps = 0;
    let trimmedNotice = null;

    const keptSteps = () => shownLineCounts.length + held.length;

    function appendElement(element) {
      let block = log.lastElementChild;
      if (!block || block === trimmedNotice || block.childElementCount >= blockSteps) {
        block = document.createElement('div');
        block.className = 'log-block';
        log.appendChild(block);
      }
      block.appendChild(element);
    }

    function dropOldest() {
      if (shownLineCounts.length > 0) {
        const oldest = trimmedNotice ? trimmedNotice.nextElementSibling : log.firstElementChild;
        oldest.firstElementChild.remove();
        if (oldest.childElementCount === 0) oldest.remove();
        keptLines -= shownLineCounts.shift();
      } else {
        keptLines -= held.shift().lineCount;
      }
      trimmedSteps += 1;
    }

    function showTrimmed() {
      if (trimmedSteps === 0) return;
      if (!trimmedNotice) {
        trimmedNotice = document.createElement('div');
        trimmedNotice.className = 'line line-page trimmed';
        log.prepend(trimmedNotice);
      }
      trimmedNotice.textContent = `${count(trimmedSteps)} earlier steps were trimmed: the log ` +
        `keeps the last ${count(maxSteps)} steps, in at most ${count(maxLines)} lines. The ` +
        'timeline and Download script keep the whole session.';
    }

    function add(entry) {
      if (holding) {
        held.push(entry);
      } else {
        appendElement(elementOf(entry));
        shownLineCounts.push(entry.lineCount);
      }
      keptLines += entry.lineCount;
      while (keptSteps() > maxSteps || keptLines > linesForSteps) dropOldest();
      if (!holding) showTrimmed();
    }

    return {
      // The line typed and the module's record of its step; `note`, a line
      // of the page's own after the step's, or null.
      addStep(typed, step, note = null) {
        add(entryOf('> ' + typed, step.outcome, step.lines, note));
      },
      addNote(text) {
        add(entryOf(null, null, [], text));
      },
      clear() {
        log.replaceChildren();
        shownLineCounts.length = 0;
        held = [];
        keptLines = 0;
        trimmedSteps = 0;
        trimmedNotice = null;
      },
      // Until release(), steps are kept aside and not laid out: a replay's
      // steps that later ones push out of the log are never drawn.
      hold() {
        holding = true;
      },
      release() {
        holding = false;
        for (const entry of held) {
          appendElement(elementOf(entry));
          shownLineCounts.push(entry.lineCount);
        }
        held = [];
        showTrimmed();
      },
      scrollToEnd() {
        log.scrollTop = log.scrollHeight;
      },
    };
  }

  return {create};
})();
