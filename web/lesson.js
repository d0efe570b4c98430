// A lesson: a script whose comment lines are the teacher's words for the
// command after them, stepped through one command at a time
// (index.html#lesson=<the script, percent-encoded>, or a file opened with
// "Step through a file"). What each line is, and its words, come from the
// module's page_parse_line; a challenge line runs in the session as a line,
// and its words are part of the step's. The page tallies the answers of
// "Ask me first" and how each challenge ended, and offers the tally as a
// JSON file. ?embed shows only the drawing, the words and the step's
// controls; ?present (or the Presenter view toggle) shows them larger.
'use strict';

(function () {
  const tallyFileName = 'lesson-tally.json';
  const {element} = window.Dom;

  // The lesson's steps: each the words of its comment lines (one paragraph
  // per run of lines, line by line as written, an empty comment between
  // two), the lines that the
  // session runs (its challenge lines, then its command) and the command.
  // Words after the last command make a last step, which runs only its
  // challenge lines.
  function stepsOf(lines, parseLine) {
    const steps = [];
    let step = {paragraphs: [[]], run: [], command: null};
    const hasContent = () => step.run.length > 0 ||
      step.paragraphs.some((paragraph) => paragraph.length > 0);
    for (const line of lines) {
      const parsed = parseLine(line);
      if (!parsed) break;
      if (parsed.words !== undefined) {
        const paragraph = step.paragraphs[step.paragraphs.length - 1];
        if (parsed.kind === 'challenge' || parsed.kind === 'error') {
          // A challenge (or a line that fails as one) runs, and stands apart.
          step.run.push(line);
          step.paragraphs.push([{words: parsed.words, challenge: true}], []);
        } else if (parsed.words === '') {
          if (paragraph.length > 0) step.paragraphs.push([]);
        } else {
          paragraph.push({words: parsed.words});
        }
        continue;
      }
      if (parsed.kind === 'skip') continue;  // a blank line
      step.run.push(line);
      step.command = line.trim();
      steps.push(step);
      step = {paragraphs: [[]], run: [], command: null};
    }
    if (hasContent()) steps.push(step);
    for (const each of steps) each.paragraphs = each.paragraphs.filter((p) => p.length > 0);
    return steps;
  }

  function start(page) {
    const search = new URLSearchParams(location.search);
    const body = document.body;
    if (search.has('embed')) {
      body.classList.add('embed');
      // The page's heading stays, for screen readers only.
      document.querySelector('h1').classList.add('visually-hidden');
    }

    const panel = document.getElementById('lesson');
    const title = element('h3', {id: 'lesson-title', class: 'lesson-title'}, panel);
    const counter = element('p', {class: 'lesson-counter', 'aria-live': 'polite'}, panel);
    const wordsBox = element('div', {class: 'lesson-words'}, panel);
    const commandLine = element('p', {class: 'lesson-command'}, panel);
    const challengeLine = element('p', {class: 'lesson-challenge', role: 'status'}, panel);
    const controls = element('div', {class: 'lesson-controls', role: 'group',
      'aria-label': 'Lesson steps'}, panel);
    const previousButton = element('button', {type: 'button',
      'aria-keyshortcuts': 'ArrowLeft PageUp'}, controls, 'Previous');
    const nextButton = element('button', {type: 'button',
      'aria-keyshortcuts': 'ArrowRight Space PageDown'}, controls, 'Next');
    const tallyButton = element('button', {type: 'button'}, controls, 'Show tally');
    const linkButton = element('button', {type: 'button'}, controls, 'Copy lesson link');
    const presentButton = element('button', {type: 'button', 'aria-pressed': 'false'},
      controls, 'Presenter view');
    const linkField = element('input', {type: 'text', readonly: '', class: 'lesson-link',
      'aria-label': 'The lesson link, to copy by hand'}, panel);
    linkField.hidden = true;
    const tallyBox = element('div', {class: 'lesson-tally', role: 'region',
      'aria-labelledby': 'lesson-tally-heading'}, panel);
    element('h4', {id: 'lesson-tally-heading'}, tallyBox, 'Tally');
    const tallyList = element('ul', {}, tallyBox);
    const downloadButton = element('button', {type: 'button'}, tallyBox, 'Download tally');
    tallyBox.hidden = true;

    // "Step through a file", beside the page's other ways to open a script.
    const openBox = document.getElementById('lesson-open');
    const openButton = element('button', {type: 'button'}, openBox, 'Step through a file');
    const fileInput = element('input', {type: 'file', accept: '.txt,text/plain',
      'aria-label': 'Lesson file to step through'}, openBox);
    fileInput.hidden = true;

    let text = '';
    let steps = [];
    let done = 0;  // the steps run
    let tallyShown = false;
    let moving = Promise.resolve();  // Previous's replays, one after another

    // The tally, kept as the session goes: the answers that "Ask me first"
    // counted, and each challenge by its words, as it stands now (set again
    // after Previous, it is open again).
    const challenges = new Map();
    let open = null;  // the words of the challenge that is open

    function setPresent(on) {
      body.classList.toggle('present', on);
      presentButton.setAttribute('aria-pressed', String(on));
    }

    // The lesson's title: the first line of its words, unless that is a
    // challenge, which stands apart.
    function titleLine() {
      const first = steps.length > 0 && steps[0].paragraphs[0];
      return first && !first[0].challenge ? first[0].words : null;
    }

    function render() {
      const shown = steps[Math.max(done, 1) - 1];
      counter.textContent = steps.length === 0 ? 'This lesson has no steps.'
        : `Step ${Math.max(done, 1)} of ${steps.length}` + (done === 0 ? ', not run yet' : '');
      wordsBox.replaceChildren();
      for (const [index, paragraph] of (shown ? shown.paragraphs : []).entries()) {
        // The heading shows the title: the first step's words go on after it.
        const lines = shown === steps[0] && index === 0 && titleLine() !== null
          ? paragraph.slice(1) : paragraph;
        if (lines.length === 0) continue;
        element('p', {class: lines[0].challenge ? 'lesson-challenge-words' : ''}, wordsBox,
          lines.map((line) => line.words).join('\n'));
      }
      commandLine.replaceChildren();
      if (shown && shown.command) {
        commandLine.append(done === 0 ? 'Next runs ' : 'Ran ');
        element('code', {}, commandLine, shown.command);
      }
      const following = steps[done];
      if (done > 0 && following && following.command) {
        commandLine.append(commandLine.childNodes.length ? '; next: ' : 'Next: ');
        element('code', {}, commandLine, following.command);
      }
      previousButton.disabled = done === 0;
      nextButton.disabled = done >= steps.length;
      if (done >= steps.length && steps.length > 0) tallyShown = true;
      renderTally();
    }

    // The tally as a file. Its fields, written only here:
    //   lesson      the lesson's first words (its title)
    //   questions   {asked: the answers that "Ask me first" counted,
    //                right: how many of them were right}
    //   challenges  [{target: the challenge's words,
    //                 result: "solved" | "solved_over_budget" | "not_solved"
    //                         (not solved yet counts as not solved),
    //                 links: the links followed from its line to its end,
    //                        null while it is open}]
    function tally() {
      const quiz = page.quizTally ? page.quizTally() : {asked: 0, right: 0};
      return {
        lesson: titleLine() || '',
        questions: {asked: quiz.asked, right: quiz.right},
        challenges: [...challenges.values()].map((each) => ({target: each.target,
          result: each.result || 'not_solved', links: each.links})),
      };
    }

    function renderTally() {
      tallyBox.hidden = !tallyShown;
      tallyButton.disabled = tallyShown;
      if (!tallyShown) return;
      const now = tally();
      tallyList.replaceChildren();
      element('li', {}, tallyList, now.questions.asked === 0 ? 'No questions answered.'
        : `Questions: ${now.questions.right} of ${now.questions.asked} right.`);
      for (const each of now.challenges) {
        element('li', {}, tallyList, `${each.target}: ${each.result.replace(/_/g, ' ')}` +
          (each.links === null ? '' : `, ${window.Dom.plural(each.links, 'link')} followed`));
      }
    }

    // How the challenge ended, as the session's line says it; a challenge
    // set is in the step's words already.
    function showChallenge(step) {
      const line = step.lines.find((each) => each.kind === 'challenge');
      const ended = step.challenge.end !== 'none';
      challengeLine.textContent = ended && line ? line.text : '';
      challengeLine.className = 'lesson-challenge lesson-challenge-' + step.challenge.end;
    }

    page.onStep((entry, step) => {
      if (!step.challenge) return;
      const {set, end} = step.challenge;
      if (end !== 'none' && open !== null) {
        Object.assign(challenges.get(open), {result: end, links: step.challenge.links});
        open = null;
      }
      if (set) {
        const parsed = page.parseLine(entry.line);
        open = parsed ? parsed.words : entry.line;
        challenges.delete(open);
        challenges.set(open, {target: open, result: null, links: null});
      }
      if (set || end !== 'none') {
        showChallenge(step);
        renderTally();
      }
    });

    function begin(script, source) {
      text = script;
      steps = stepsOf(window.Dom.linesOf(script), page.parseLine);
      done = 0;
      tallyShown = false;
      challenges.clear();
      open = null;
      challengeLine.textContent = '';
      const lessonTitle = titleLine();
      title.textContent = 'Lesson' + (lessonTitle !== null ? ': ' + lessonTitle : '');
      panel.hidden = false;
      body.classList.add('lesson-mode');
      render();
      page.setStatus(`Opened ${source}: ${window.Dom.plural(steps.length, 'step')}; ` +
        'Next (or the Right arrow key) runs the first.');
    }

    function next() {
      if (done >= steps.length) return;
      const step = steps[done];
      done += 1;
      render();
      page.submit(step.run);
    }

    // Back one step: the lesson's lines up to the step before, replayed in a
    // fresh session.
    function previous() {
      if (done === 0) return;
      done -= 1;
      render();
      const lines = steps.slice(0, done).flatMap((step) => step.run);
      if (open !== null && !challenges.get(open).result) challenges.delete(open);
      open = null;
      challengeLine.textContent = '';
      moving = moving.then(() => page.replay(lines)).then(() => {
        page.setStatus(`Back to step ${Math.max(done, 1)} of ${steps.length}.`);
      });
    }

    async function copyLink() {
      const {linkStatus, lessonLink} = window.ShareLinks;
      const url = lessonLink(text);
      linkField.hidden = true;
      try {
        await navigator.clipboard.writeText(url);
        page.setStatus(linkStatus('Copied the lesson link: it opens this lesson at its first step.'));
      } catch (error) {
        linkField.value = url;
        linkField.hidden = false;
        linkField.focus();
        linkField.select();
        page.setStatus(linkStatus('The browser did not let the page copy the lesson link; ' +
          'it is selected in the field, to copy by hand.'));
      }
    }

    // Opens the lesson of a #lesson= address, which stays in the address
    // (share.js leaves it), so that reloading the page opens it again.
    function openFragment() {
      const script = window.ShareLinks.lessonInAddress();
      if (script === null) return false;
      moving = moving.then(() => page.replay([])).then(() => begin(script, 'the lesson'));
      return true;
    }

    previousButton.addEventListener('click', previous);
    nextButton.addEventListener('click', next);
    tallyButton.addEventListener('click', () => {
      tallyShown = true;
      renderTally();
    });
    downloadButton.addEventListener('click', () => {
      window.Dom.download(tallyFileName, JSON.stringify(tally(), null, 2) + '\n',
        'application/json');
      page.setStatus('Downloaded ' + tallyFileName + '.');
    });
    linkButton.addEventListener('click', copyLink);
    presentButton.addEventListener('click', () => setPresent(!body.classList.contains('present')));
    openButton.addEventListener('click', () => fileInput.click());
    fileInput.addEventListener('change', async () => {
      const file = fileInput.files[0];
      fileInput.value = '';
      if (!file) return;
      const script = await file.text();
      // The address no longer opens the lesson that it may name.
      if (window.ShareLinks.lessonInAddress() !== null) {
        history.replaceState(history.state, '', window.ShareLinks.pageAddress());
      }
      moving = moving.then(() => page.replay([])).then(() => begin(script, file.name));
    });

    // Right, Space and PageDown (a presentation clicker's) go on; Left and
    // PageUp go back; not while the focus is in a field, nor Space on a
    // control, which it presses.
    document.addEventListener('keydown', (event) => {
      if (panel.hidden || event.altKey || event.ctrlKey || event.metaKey ||
        event.shiftKey) return;
      const target = event.target;
      if (target.closest('input, textarea, select, [contenteditable]')) return;
      const forward = ['ArrowRight', 'PageDown', ' '].includes(event.key);
      const back = ['ArrowLeft', 'PageUp'].includes(event.key);
      if (!forward && !back) return;
      if (event.key === ' ' && target.closest('button, summary, a')) return;
      event.preventDefault();
      if (forward) next();
      else previous();
    });
    window.addEventListener('hashchange', openFragment);

    setPresent(search.has('present'));
    if (openFragment()) page.focusFirst = () => nextButton.focus();
  }

  (window.playgroundFeatures = window.playgroundFeatures || []).push(start);
})();
