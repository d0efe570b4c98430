// "Ask me first": before a line that changes the list runs, the page asks
// what it will do; the line runs once answered, and the answer is marked
// against what the step did, with a tally for the session.
'use strict';

(function () {
  const {element, plural} = window.Dom;

  // The commands that change the list (or may, given their position).
  const changingCommands = new Set(['head', 'tail', 'at', 'delete', 'clear', 'demo']);

  const prompts = {
    list: 'What will the list be?',
    released: 'Which value will be released?',
    links: 'How many links will the walk follow?',
    change: 'Will anything change?',
  };

  const hints = {
    list: 'The values head first, with spaces, commas or arrows between them, as in ' +
      '10 20 30 or [10] -> [20] -> [30]. Leave it blank, or type empty, for an empty list.',
    released: 'One whole number: the value of the node that is freed.',
    links: 'One whole number: the next pointers that insert_at_tail follows to reach the last node.',
  };

  const formatErrors = {
    list: 'Type the values as whole numbers, head first, or leave it empty for an empty list.',
    released: 'Type one whole number.',
    links: 'Type one whole number, 0 or more.',
  };

  // Which question a line asks before it runs, from what it would run and
  // the list before it; null when it asks none.
  function chooseQuestion(parsed, list) {
    if (!parsed || parsed.kind !== 'command' || !changingCommands.has(parsed.command)) return null;
    const length = list.length;
    const position = parsed.position;
    switch (parsed.command) {
    case 'delete':
      return position >= 1 && position <= length ? 'released' : 'change';
    case 'at':
      if (position < 1 || position > length + 1) return 'change';
      break;
    case 'tail':
      if (length > 0 && !list.tail_on_last) return 'links';
      break;
    case 'clear':
    case 'demo':
      // Their list afterwards does not hang on the one before.
      return 'list';
    default:
      break;
    }
    // A list cut short in the drawing cannot be told in full: no question.
    return list.more > 0 ? null : 'list';
  }

  // The whole numbers of an answer, or null when it holds anything else.
  // Arrows, commas, brackets and a closing null between them are allowed.
  function parseNumbers(text) {
    const words = text.replace(/->|→/g, ' ').replace(/[[\](){},;|]/g, ' ')
      .trim().split(/\s+/).filter((word) => word !== '');
    if (words.length === 1 && /^(empty|null|nullptr)$/i.test(words[0])) return [];
    if (words.length > 0 && /^(null|nullptr)$/i.test(words[words.length - 1])) words.pop();
    if (!words.every((word) => /^[+-]?\d+$/.test(word))) return null;
    return words.map(Number);
  }

  function sameList(before, after) {
    return before.length === after.length && before.more === after.more &&
      before.values.length === after.values.length &&
      before.values.every((value, index) => value === after.values[index]);
  }

  function describeValues(values) {
    return values.length === 0 ? 'empty' : values.join(' ');
  }

  function describeList(list) {
    if (list.length === 0) return 'empty';
    return list.more > 0 ? list.values.join(' ') + ' and ' + list.more + ' more'
      : list.values.join(' ');
  }

  function releasedValue(step) {
    for (const call of step.calls) {
      const event = call.events.find((candidate) => candidate.kind === 'released');
      if (event && event.node) return event.node.value;
    }
    const prefix = ' memory is free for node with data ';
    const line = step.lines.find((candidate) => candidate.kind === 'release' &&
      candidate.text.startsWith(prefix));
    return line ? Number(line.text.slice(prefix.length)) : null;
  }

  function linksFollowed(step) {
    return step.calls.reduce((sum, call) => sum + call.cost.links_followed, 0);
  }

  // What the step did, for the question asked: {truth, matches(answer)};
  // null when the step cannot say (it ran out of memory, say).
  function rightAnswer(kind, step, listBefore) {
    if (step.outcome !== 'valid') return null;
    const list = step.list;
    switch (kind) {
    case 'list': {
      // Past the values drawn only their count is known: the values drawn
      // must match, and the answer must be as long as the list.
      const matches = (values) => values.length === list.length &&
        list.values.every((value, index) => value === values[index]);
      return {said: describeValues, matches,
        right: () => 'Right: ' + (list.length === 0 ? 'the list is empty' : describeList(list)),
        wrong: (said) => 'Not quite: the list is ' + describeList(list) + '; you said ' + said};
    }
    case 'released': {
      const value = releasedValue(step);
      if (value === null) return null;
      return {said: (values) => String(values[0]), matches: (values) => values[0] === value,
        right: () => 'Right: ' + value + ' is released',
        wrong: (said) => 'Not quite: ' + value + ' is released; you said ' + said};
    }
    case 'links': {
      const links = linksFollowed(step);
      return {said: (values) => String(values[0]), matches: (values) => values[0] === links,
        right: () => 'Right: the walk follows ' + plural(links, 'link'),
        wrong: (said) => 'Not quite: the walk follows ' + plural(links, 'link') + '; you said ' + said};
    }
    default: {
      const changed = !sameList(listBefore, list);
      const truth = changed ? 'the list changes' : 'nothing changes';
      return {said: (yes) => (yes ? 'Yes' : 'No'), matches: (yes) => yes === changed,
        right: () => 'Right: ' + truth,
        wrong: (said) => 'Not quite: ' + truth + '; you said ' + said};
    }
    }
  }

  function shownWithoutAnswer(kind, step, listBefore) {
    const answer = rightAnswer(kind, step, listBefore);
    const right = answer ? answer.right().replace(/^Right: /, '') : 'the step did not run in full';
    return 'Shown without an answer, not counted: ' + right;
  }

  function addQuiz(page) {
    const container = document.getElementById('quiz');
    const commandLine = document.getElementById('command');
    if (!container) return;

    const toggleRow = element('div', {class: 'quiz-toggle'}, container);
    const toggle = element('input', {type: 'checkbox', id: 'quiz-toggle',
      'aria-describedby': 'quiz-toggle-hint'}, toggleRow);
    element('label', {for: 'quiz-toggle'}, toggleRow, 'Ask me first');
    element('p', {id: 'quiz-toggle-hint', class: 'quiz-hint'}, container,
      'Before a command changes the list, say what it will do; then it runs.');
    const questionSlot = element('div', {class: 'quiz-question-slot'}, container);
    const result = element('div', {class: 'quiz-result', 'aria-live': 'polite',
      'aria-atomic': 'true'}, container);
    const verdict = element('p', {class: 'quiz-verdict'}, result);
    const tally = element('p', {class: 'quiz-tally'}, result);

    let answered = 0;
    let right = 0;
    let pending = null;  // the open question: {close(afterStep)}

    function showVerdict(text, outcome) {
      verdict.textContent = text;
      verdict.className = 'quiz-verdict' + (outcome ? ' quiz-' + outcome : '');
      tally.textContent = answered === 0 ? '' : right + ' of ' + answered + ' right';
    }

    // Back to the command line once the page takes input again, unless
    // focus went somewhere else meanwhile.
    function returnFocus() {
      const focusIsFree = () => document.activeElement === null ||
        document.activeElement === document.body || container.contains(document.activeElement);
      if (!commandLine) return;
      if (!commandLine.disabled) {
        if (focusIsFree()) commandLine.focus();
        return;
      }
      const observer = new MutationObserver(() => {
        if (commandLine.disabled) return;
        observer.disconnect();
        if (focusIsFree()) commandLine.focus();
      });
      observer.observe(commandLine, {attributes: true, attributeFilter: ['disabled']});
    }

    function ask(line, kind, listBefore) {
      return new Promise((resolve) => {
        verdict.textContent = '';
        verdict.className = 'quiz-verdict';
        const form = element('form', {class: 'quiz-question', novalidate: ''}, questionSlot);
        const fieldset = element('fieldset', {}, form);
        const legend = element('legend', {}, fieldset, 'Before ');
        element('code', {}, legend, line.trim());
        legend.append(' runs:');

        let field = null;
        let error = null;
        if (kind === 'change') {
          element('p', {id: 'quiz-prompt', class: 'quiz-prompt'}, fieldset, prompts[kind]);
        } else {
          element('label', {for: 'quiz-answer', class: 'quiz-prompt'}, fieldset, prompts[kind]);
          field = element('input', {id: 'quiz-answer', type: 'text', autocomplete: 'off',
            autocapitalize: 'off', spellcheck: 'false', enterkeyhint: 'done',
            'aria-describedby': 'quiz-answer-hint quiz-answer-error'}, fieldset);
          if (kind !== 'list') field.setAttribute('inputmode', 'numeric');
          element('p', {id: 'quiz-answer-hint', class: 'quiz-hint'}, fieldset, hints[kind]);
          error = element('p', {id: 'quiz-answer-error', class: 'quiz-error', role: 'alert'},
            fieldset);
        }
        const buttons = element('div', {class: 'quiz-buttons'}, fieldset);
        if (kind === 'change') {
          buttons.setAttribute('role', 'group');
          buttons.setAttribute('aria-labelledby', 'quiz-prompt');
        }
        const answerButtons = kind === 'change'
          ? [element('button', {type: 'button'}, buttons, 'Yes'),
            element('button', {type: 'button'}, buttons, 'No')]
          : [element('button', {type: 'submit'}, buttons, 'Answer')];
        const showButton = element('button', {type: 'button', class: 'quiz-show'}, buttons,
          'Show me');

        function close(after) {
          pending = null;
          form.remove();
          resolve(after);
        }
        pending = {close};

        function answer(said) {
          close((step) => {
            const truth = rightAnswer(kind, step, listBefore);
            if (!truth) {
              showVerdict('The step did not run in full, so this answer is not counted.', null);
              return;
            }
            answered += 1;
            const isRight = truth.matches(said);
            if (isRight) right += 1;
            showVerdict(isRight ? truth.right() : truth.wrong(truth.said(said)),
              isRight ? 'right' : 'wrong');
          });
          returnFocus();
        }

        form.addEventListener('submit', (event) => {
          event.preventDefault();
          if (!field) return;
          const values = parseNumbers(field.value);
          const fits = values !== null && (kind === 'list' ||
            (values.length === 1 && (kind !== 'links' || values[0] >= 0)));
          if (!fits) {
            error.textContent = formatErrors[kind];
            field.setAttribute('aria-invalid', 'true');
            field.focus();
            return;
          }
          answer(values);
        });
        if (kind === 'change') {
          answerButtons[0].addEventListener('click', () => answer(true));
          answerButtons[1].addEventListener('click', () => answer(false));
        }
        showButton.addEventListener('click', () => {
          close((step) => showVerdict(shownWithoutAnswer(kind, step, listBefore), null));
          returnFocus();
        });

        page.setStatus('Waiting for your answer before ' + line.trim() + ' runs.');
        (field || answerButtons[0]).focus();
      });
    }

    toggle.addEventListener('change', () => {
      // Turned off with a question open, the line runs unasked.
      if (!toggle.checked && pending) pending.close(null);
    });

    page.setGate((line, listBefore) => {
      const kind = toggle.checked ? chooseQuestion(page.parseLine(line), listBefore) : null;
      return kind ? ask(line, kind, listBefore) : Promise.resolve(null);
    });
  }

  (window.playgroundFeatures = window.playgroundFeatures || []).push(addQuiz);
})();
