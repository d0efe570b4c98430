// "Ask me first": before a line that changes the list runs, the page asks
// what it will do; the line runs once answered, and the answer is marked,
// with a tally for the session. The question and its answer come from the
// step that the line makes on a copy of the session, tried before it runs.
'use strict';

(function () {
  const {element, plural} = window.Dom;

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

  const sum = (step, figure) => step.calls.reduce((total, call) => total + call.cost[figure], 0);

  function releasedValues(step) {
    return step.calls.flatMap((call) => call.events)
      .filter((event) => event.kind === 'released' && event.node).map((event) => event.node.value);
  }

  function sameList(before, after) {
    return before.length === after.length && before.more === after.more &&
      before.values.length === after.values.length &&
      before.values.every((value, index) => value === after.values[index]);
  }

  // Which question a line asks, from the step that it makes (`tried`) on the
  // list before it; null when it asks none.
  function chooseQuestion(tried, list) {
    if (tried.outcome !== 'valid') return null;
    if (sameList(list, tried.list)) return 'change';
    const released = sum(tried, 'nodes_released');
    const allocated = sum(tried, 'nodes_allocated');
    if (released === 1 && allocated === 0 && releasedValues(tried).length === 1) return 'released';
    // A tail handle off the last node walks to it before the new node is linked.
    if (released === 0 && allocated === 1 && list.length > 0 && !list.tail_on_last &&
        tried.list.tail_on_last) {
      return 'links';
    }
    // A list cut short in the drawing cannot be told in full, unless the
    // step released all of it first (clear, demo).
    return list.more > 0 && released < list.length ? null : 'list';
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

  function describeValues(values) {
    return values.length === 0 ? 'empty' : values.join(' ');
  }

  function describeList(list) {
    if (list.length === 0) return 'empty';
    return list.more > 0 ? list.values.join(' ') + ' and ' + list.more + ' more'
      : list.values.join(' ');
  }

  // The right answer to the question, from the step that the line makes:
  // the truth, how an answer is said back, whether it matches, and the
  // verdict on a wrong one.
  function rightAnswer(kind, step, listBefore) {
    const list = step.list;
    switch (kind) {
    case 'list': {
      // Past the values drawn only their count is known: the values drawn
      // must match, and the answer must be as long as the list.
      const matches = (values) => values.length === list.length &&
        list.values.every((value, index) => value === values[index]);
      return {said: describeValues, matches,
        truth: list.length === 0 ? 'the list is empty' : describeList(list),
        wrong: (said) => 'Not quite: the list is ' + describeList(list) + '; you said ' + said};
    }
    case 'released': {
      const [value] = releasedValues(step);
      return {said: (values) => String(values[0]), matches: (values) => values[0] === value,
        truth: value + ' is released',
        wrong: (said) => 'Not quite: ' + value + ' is released; you said ' + said};
    }
    case 'links': {
      const links = sum(step, 'links_followed');
      return {said: (values) => String(values[0]), matches: (values) => values[0] === links,
        truth: 'the walk follows ' + plural(links, 'link'),
        wrong: (said) => 'Not quite: the walk follows ' + plural(links, 'link') + '; you said ' + said};
    }
    default: {
      const changed = !sameList(listBefore, list);
      const truth = changed ? 'the list changes' : 'nothing changes';
      return {said: (yes) => (yes ? 'Yes' : 'No'), matches: (yes) => yes === changed, truth,
        wrong: (said) => 'Not quite: ' + truth + '; you said ' + said};
    }
    }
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
    // For a lesson's tally: the answers counted, and the right ones.
    page.quizTally = () => ({asked: answered, right});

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

    // Asks the question `kind` about the line; `expected` is its right answer.
    function ask(line, kind, expected) {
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
            if (step.outcome !== 'valid') {
              showVerdict('The step did not run in full, so this answer is not counted.', null);
              return;
            }
            answered += 1;
            const isRight = expected.matches(said);
            if (isRight) right += 1;
            showVerdict(isRight ? 'Right: ' + expected.truth
              : expected.wrong(expected.said(said)),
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
          close((step) => showVerdict('Shown without an answer, not counted: ' +
            (step.outcome === 'valid' ? expected.truth
              : 'the step did not run in full'), null));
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

    const changesList = new Set(page.commands.filter((command) => command.changes_list)
      .map((command) => command.name));

    page.setGate((line, listBefore) => {
      if (!toggle.checked) return Promise.resolve(null);
      const parsed = page.parseLine(line);
      if (!parsed || parsed.kind !== 'command' || !changesList.has(parsed.command)) {
        return Promise.resolve(null);
      }
      const tried = page.tryLine(line);
      const kind = tried && chooseQuestion(tried, listBefore);
      return kind ? ask(line, kind, rightAnswer(kind, tried, listBefore)) : Promise.resolve(null);
    });
  }

  (window.playgroundFeatures = window.playgroundFeatures || []).push(addQuiz);
})();
