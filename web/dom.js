// What the page's scripts share: making an element, counting in words,
// reading a script's lines, and saving a file.
'use strict';

window.Dom = (function () {
  // An element with its attributes, added to `parent` when one is given;
  // `text` becomes its text, never markup.
  function element(name, attributes = {}, parent = null, text = undefined) {
    const made = document.createElement(name);
    for (const [key, value] of Object.entries(attributes)) made.setAttribute(key, value);
    if (text !== undefined) made.textContent = text;
    if (parent) parent.appendChild(made);
    return made;
  }

  const count = (number) => number.toLocaleString('en');

  // "1 line", "2,000 lines".
  const plural = (number, word) => `${count(number)} ${word}${number === 1 ? '' : 's'}`;

  // A script's lines, split on \n, \r\n or \r; a last line ending with its
  // newline adds no empty line after it.
  function linesOf(text) {
    if (text === '') return [];
    const lines = text.split(/\r\n|\r|\n/);
    if (lines[lines.length - 1] === '') lines.pop();
    return lines;
  }

  // Saves `text` as a file of the given name and type; nothing is sent.
  function download(fileName, text, type) {
    const url = URL.createObjectURL(new Blob([text], {type}));
    const link = element('a', {href: url, download: fileName});
    link.hidden = true;
    document.body.appendChild(link);
    link.click();
    link.remove();
    // The download has taken the blob by then; a minute leaves it ample time.
    setTimeout(() => URL.revokeObjectURL(url), 60000);
  }

  return {element, count, plural, linesOf, download};
})();
