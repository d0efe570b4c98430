// Shows linked_list.cpp as the list's code is built from it (its trace points
// taken out, its own line numbers kept), and marks the line that the step
// playing has reached.
'use strict';

window.SourceView = (function () {
  function create(container, source) {
    const lines = new Map();
    const fragment = document.createDocumentFragment();
    const width = String(source.lines[source.lines.length - 1][0]).length;
    for (const [number, code] of source.lines) {
      const line = document.createElement('span');
      line.className = 'source-line';
      line.dataset.line = number;
      const label = document.createElement('span');
      label.className = 'line-number';
      label.textContent = String(number).padStart(width, ' ');
      const text = document.createElement('code');
      text.textContent = code;
      line.append(label, text, '\n');
      fragment.appendChild(line);
      lines.set(number, line);
    }
    container.replaceChildren(fragment);
    let current = null;

    // Marks the line (0: none) and scrolls the code, not the page, to it.
    function show(number) {
      const line = lines.get(number) || null;
      if (line === current) return;
      if (current) current.removeAttribute('aria-current');
      current = line;
      if (!line) return;
      line.setAttribute('aria-current', 'step');
      const top = line.offsetTop;  // the code's box is the lines' offset parent
      if (top < container.scrollTop || top + line.offsetHeight > container.scrollTop +
          container.clientHeight) {
        container.scrollTop = Math.max(0, top - container.clientHeight / 3);
      }
    }

    return {show};
  }

  return {create};
})();
