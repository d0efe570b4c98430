// The log of what the program printed: each step's lines with the kinds that
// the session gives them, newest last, kept in view unless the learner has
// scrolled up. It keeps the last steps only, within a bound on steps and one
// on lines, so that a step costs the same however long the session has run
// and however much the steps before it printed.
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

  const {element, count} = window.Dom;

  // A kind that the page has no style for is shown as plain text.
  const className = (kind) => 'line line-' + (/^[a-z][a-z_]*$/.test(kind) ? kind : 'other');

  const addLine = (parent, text, kind) => element('div', {class: className(kind)}, parent, text);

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
    const step = element('div', {class: 'step'});
    if (entry.prompt !== null) {
      addLine(step, entry.prompt, 'prompt').dataset.outcome = entry.outcome;
    }
    for (const line of entry.first) addLine(step, line.text, line.kind);
    if (entry.hidden > 0) {
      addLine(step, `(${count(entry.hidden)} more lines of this step are not shown here: ` +
        `the log shows at most ${count(maxStepLines)} lines of a step)`, 'page');
    }
    for (const line of entry.last) addLine(step, line.text, line.kind);
    if (entry.note !== null) addLine(step, entry.note, 'page');
    return step;
  }

  // `newest`: the button that brings the log back to its newest output,
  // shown while the learner has scrolled up in it.
  function create(log, newest) {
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

    // The log follows its newest output unless the learner has scrolled up.
    // Blocks off screen are not laid out, so the log's height is only known
    // once they are: it goes to its end again whenever a block's size
    // changes, and at most once a frame, after the page is laid out.
    let following = true;
    let placed = 0;  // the scrollTop that the log last gave itself
    let endPending = false;
    const atEnd = () => log.scrollHeight - log.scrollTop - log.clientHeight < 2;

    function setFollowing(on) {
      following = on;
      newest.hidden = on;
    }

    function goToEnd() {
      endPending = false;
      if (!following) return;
      log.scrollTop = log.scrollHeight;
      placed = log.scrollTop;
    }

    function followLater() {
      if (!following || endPending) return;
      endPending = true;
      requestAnimationFrame(goToEnd);
    }

    const blockSizes = new ResizeObserver(followLater);
    // A scroll while the log is about to go to its end comes from the log's
    // own change (a trimmed step, a block laid out), not from the learner.
    log.addEventListener('scroll', () => {
      if (atEnd()) setFollowing(true);
      else if (!endPending && log.scrollTop < placed - 1) setFollowing(false);
    });
    newest.addEventListener('click', () => {
      setFollowing(true);
      goToEnd();
    });

    function appendElement(step) {
      let block = log.lastElementChild;
      if (!block || block === trimmedNotice || block.childElementCount >= blockSteps) {
        block = element('div', {class: 'log-block'}, log);
        blockSizes.observe(block);
      }
      block.appendChild(step);
    }

    function dropOldest() {
      if (shownLineCounts.length > 0) {
        const oldest = trimmedNotice ? trimmedNotice.nextElementSibling : log.firstElementChild;
        oldest.firstElementChild.remove();
        if (oldest.childElementCount === 0) {
          blockSizes.unobserve(oldest);
          oldest.remove();
        }
        keptLines -= shownLineCounts.shift();
      } else {
        keptLines -= held.shift().lineCount;
      }
      trimmedSteps += 1;
    }

    function showTrimmed() {
      if (trimmedSteps === 0) return;
      if (!trimmedNotice) {
        trimmedNotice = element('div', {class: 'line line-page trimmed'});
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
      if (!holding) {
        showTrimmed();
        followLater();
      }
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
      // A fresh log, which follows its newest output again.
      clear() {
        blockSizes.disconnect();
        log.replaceChildren();
        shownLineCounts.length = 0;
        held = [];
        keptLines = 0;
        trimmedSteps = 0;
        trimmedNotice = null;
        placed = 0;
        setFollowing(true);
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
        followLater();
      },
    };
  }

  return {create};
})();
