// The command line: Enter runs the line, a pasted script runs line by line,
// the up and down keys go back and forth through the lines typed, and a
// rejected line's error stays beside it until the next line is typed. Also
// the buttons that run lines: Run the demo and Clear the list.
'use strict';

window.CommandLine = (function () {
  // `parts`: the page's elements; `onEdit(hadError)` is told when the line
  // is edited.
  function create(parts, session, onEdit) {
    const {form, input, error} = parts;
    const typedLines = [];
    let typedIndex = 0;
    let draft = '';

    function showTypedLine(index) {
      typedIndex = index;
      input.value = index === typedLines.length ? draft : typedLines[index];
      input.setSelectionRange(input.value.length, input.value.length);
    }

    function remember(text) {
      if (text !== '' && text !== typedLines[typedLines.length - 1]) typedLines.push(text);
      typedIndex = typedLines.length;
      draft = '';
    }

    // Lines of the learner's own: the steps still queued play no more.
    function run(lines) {
      session.hurry();
      input.value = '';
      for (const line of lines) remember(line);
      session.submit(lines);
    }

    function clearError() {
      if (error.hidden) return false;
      error.hidden = true;
      error.textContent = '';
      input.removeAttribute('aria-invalid');
      input.setAttribute('aria-describedby', 'command-hint');
      return true;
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

    input.addEventListener('input', () => onEdit(clearError()));

    // A pasted script runs line by line, where a text field would join its lines.
    input.addEventListener('paste', (event) => {
      const pasted = event.clipboardData.getData('text');
      if (!/[\r\n]/.test(pasted)) return;
      event.preventDefault();
      run(window.Dom.linesOf(input.value.slice(0, input.selectionStart) + pasted +
        input.value.slice(input.selectionEnd)));
    });

    form.addEventListener('submit', (event) => {
      event.preventDefault();
      run([input.value]);
    });

    // The demo's steps, each a step of its own that plays to its end.
    parts.demoButton.addEventListener('click', () => session.submitDemo());
    parts.clearButton.addEventListener('click', () => session.submit(['clear']));

    const controls = [input, parts.runButton, parts.demoButton, parts.clearButton];

    return {
      enable(on) {
        for (const control of controls) control.disabled = !on;
      },
      // A rejected line's error stays beside the command line until the
      // next line is typed, so that a pasted script's bad line is seen too.
      showError(text) {
        error.textContent = text;
        error.hidden = false;
        input.setAttribute('aria-invalid', 'true');
        input.setAttribute('aria-describedby', 'command-error command-hint');
      },
      clearError,
      focus() {
        input.focus();
      },
    };
  }

  return {create};
})();
