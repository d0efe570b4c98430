// Share and keep: the session as a link (its script in the URL's fragment,
// kept up to date and replayed when the page opens with one), as a script
// file to download or open, and the drawing as an SVG file.
'use strict';

(function () {
  const fragmentKey = 'script=';
  // A lesson's link (lesson.js): while the address holds one, it stays, so
  // that reloading the page opens the lesson again.
  const lessonKey = 'lesson=';
  const scriptFileName = 'linked-list-session.txt';
  const svgFileName = 'linked-list.svg';
  const largestScriptBytes = 1024 * 1024;
  // Chromium opens a longer address as about:blank.
  const largestLinkBytes = 2 * 1024 * 1024;
  const shownRejections = 10;
  // The fragment follows the session at most this often while lines run;
  // Copy link and leaving the page bring it up to date at once.
  const fragmentDelay = 1000;

  const {element, count, plural, linesOf, download} = window.Dom;

  // A link's fragment: "#", `key` ("script=", "lesson=") and the text,
  // percent-encoded. A lone surrogate, which cannot be encoded, becomes
  // U+FFFD, as it does when the line is passed to the module as UTF-8.
  function fragmentWith(key, text) {
    return '#' + key + encodeURIComponent(text.toWellFormed ? text.toWellFormed() : text);
  }

  // The page's address without its fragment.
  function pageAddress() {
    return location.href.split('#')[0];
  }

  // Whether the address holds a lesson's link (#lesson=…), which stays.
  function holdsLesson() {
    return location.hash.startsWith('#' + lessonKey);
  }

  // The lesson's script that the address holds, or null.
  function lessonInAddress() {
    if (!holdsLesson()) return null;
    try {
      return decodeURIComponent(location.hash.slice(lessonKey.length + 1));
    } catch (error) {
      return null;
    }
  }

  function lessonLink(text) {
    return pageAddress() + fragmentWith(lessonKey, text);
  }

  // The script as a fragment: its lines joined with "\n".
  function fragmentOf(lines) {
    return lines.length === 0 ? '' : fragmentWith(fragmentKey, lines.join('\n'));
  }

  // The lines that the address's fragment carries: {lines} or {problem}
  // when it is not well formed; null when there is no fragment, or a lesson's.
  function readFragment() {
    const fragment = location.hash.slice(1);
    if (fragment === '' || holdsLesson()) return null;
    if (!fragment.startsWith(fragmentKey)) {
      return {problem: 'The link\'s fragment is not a script (#script=…), so nothing was run.'};
    }
    let text;
    try {
      text = decodeURIComponent(fragment.slice(fragmentKey.length));
    } catch (error) {
      return {problem: 'The link\'s script has bad percent-encoding, so nothing was run.'};
    }
    return {lines: text === '' ? [] : text.split('\n')};
  }

  // What a link to a page opened as a file (file://) cannot do, said with
  // the status of each link that the page gives: it names a file of this
  // computer, so it opens nowhere else.
  const localLinkNote = 'The page is opened as a file, so the link opens only on this ' +
    'computer: for a link that works elsewhere, put the site on a web server (the ' +
    'teaching guide, docs/teaching.md, says how), or share the script (Download script).';

  function linkStatus(text) {
    return location.protocol === 'file:' ? text + ' ' + localLinkNote : text;
  }

  function start(page) {
    const container = document.getElementById('share');
    const buttons = element('div', {class: 'share-buttons'}, container);
    const copyButton = element('button', {type: 'button'}, buttons, 'Copy link');
    const downloadButton = element('button', {type: 'button'}, buttons, 'Download script');
    const openButton = element('button', {type: 'button'}, buttons, 'Open script');
    const exportButton = element('button', {type: 'button'}, buttons, 'Export SVG');
    const fileInput = element('input', {type: 'file', accept: '.txt,text/plain',
      'aria-label': 'Script file to open'}, buttons);
    fileInput.hidden = true;

    const progressRow = element('div', {class: 'share-progress'}, container);
    const progressLabel = element('label', {for: 'share-progress'}, progressRow, 'Replaying');
    const progress = element('progress', {id: 'share-progress', value: '0', max: '1'}, progressRow);
    progressRow.hidden = true;

    const linkRow = element('div', {class: 'share-link'}, container);
    element('label', {for: 'share-link-field'}, linkRow, 'The link, to copy by hand');
    const linkField = element('input', {id: 'share-link-field', type: 'text', readonly: '',
      spellcheck: 'false', 'aria-describedby': 'share-link-hint'}, linkRow);
    element('p', {id: 'share-link-hint', class: 'share-hint'}, linkRow,
      'The browser did not let the page copy it: press Ctrl+C (⌘C on a Mac) to copy it.');
    linkRow.hidden = true;

    // Shown instead of copying a link too long to open; Download script,
    // which it offers, then takes the focus.
    const tooLong = element('p', {id: 'share-too-long', class: 'share-too-long'}, container);
    tooLong.hidden = true;

    function showTooLong(text) {
      tooLong.hidden = text === '';
      tooLong.textContent = text;
      if (text) downloadButton.setAttribute('aria-describedby', tooLong.id);
      else downloadButton.removeAttribute('aria-describedby');
    }

    const rejectedBox = element('div', {class: 'share-rejected'}, container);
    const rejectedHeading = element('p', {id: 'share-rejected-heading',
      class: 'share-rejected-heading'}, rejectedBox);
    const rejectedList = element('ul', {'aria-labelledby': 'share-rejected-heading'}, rejectedBox);
    rejectedBox.hidden = true;

    // Replays run one after another: a link pasted while a file replays
    // waits for it. Copy link and Download script wait for them too, so
    // that they give the whole session.
    let queue = Promise.resolve();
    let replaysWaiting = 0;
    let fragmentTimer = 0;

    // The session's link, at this page's address.
    function sessionLink() {
      return pageAddress() + fragmentOf(page.scriptLines());
    }

    function updateFragment() {
      clearTimeout(fragmentTimer);
      fragmentTimer = 0;
      if (holdsLesson() || fragmentOf(page.scriptLines()) === location.hash) return;
      history.replaceState(history.state, '', sessionLink());
    }

    page.onStep(() => {
      if (replaysWaiting > 0 || fragmentTimer) return;
      fragmentTimer = setTimeout(() => {
        fragmentTimer = 0;
        if (replaysWaiting > 0) return;
        if (window.requestIdleCallback) {
          requestIdleCallback(updateFragment, {timeout: fragmentDelay});
        } else {
          updateFragment();
        }
      }, fragmentDelay);
    });
    window.addEventListener('pagehide', () => {
      if (replaysWaiting === 0) updateFragment();
    });

    // The lines that did not run, rejected or refused, each with its error.
    function showNotRun(source, notRun) {
      rejectedList.replaceChildren();
      rejectedBox.hidden = notRun.length === 0;
      if (notRun.length === 0) return;
      rejectedHeading.textContent = 'Lines of ' + source + ' that were not run:';
      for (const entry of notRun.slice(0, shownRejections)) {
        element('li', {}, rejectedList, entry.text);
      }
      if (notRun.length > shownRejections) {
        element('li', {class: 'share-more'}, rejectedList,
          '… and ' + (notRun.length - shownRejections) + ' more, in the log.');
      }
    }

    // Starts a fresh session with the lines, shows its progress, and says
    // what came of it: `source` names the link or the file in the status.
    function replay(lines, source) {
      replaysWaiting += 1;
      clearTimeout(fragmentTimer);
      fragmentTimer = 0;
      container.setAttribute('aria-busy', 'true');
      const run = async () => {
        linkRow.hidden = true;
        showTooLong('');
        progressLabel.textContent = 'Replaying ' + source;
        progress.max = Math.max(lines.length, 1);
        progress.value = 0;
        progressRow.hidden = false;
        try {
          const result = await page.replay(lines, {
            onProgress(done, total) {
              progress.max = Math.max(total, 1);
              progress.value = done;
            },
          });
          if (result) {
            showNotRun(source, result.notRun);
            page.setStatus('Opened ' + source + ': ' + result.summary);
          }
        } catch (error) {
          page.setStatus('Could not replay ' + source + ': ' + error.message);
        } finally {
          progressRow.hidden = true;
          replaysWaiting -= 1;
          if (replaysWaiting === 0) {
            updateFragment();
            container.removeAttribute('aria-busy');
          }
        }
      };
      queue = queue.then(run);
      return queue;
    }

    // Replays the script of the page's fragment; a fragment that is not a
    // well-formed script is named in the status and changes nothing.
    function openFragment() {
      const read = readFragment();
      if (!read) return;
      if (read.problem) {
        page.setStatus(read.problem);
        return;
      }
      replay(read.lines, 'the link');
    }

    async function copyLink() {
      await queue;
      updateFragment();
      const url = sessionLink();
      linkRow.hidden = true;
      showTooLong('');
      if (url.length > largestLinkBytes) {
        showTooLong('The link has ' + count(url.length) + ' characters: a ' +
          'browser opens a link of more than 2 MiB (' + count(largestLinkBytes) +
          ' characters) as an empty page, so it was not copied. Download script keeps the ' +
          'session: list_playground runs it.');
        page.setStatus('The link is too long for a browser to open: use Download script instead.');
        downloadButton.focus();
        return;
      }
      try {
        if (!navigator.clipboard || !navigator.clipboard.writeText) {
          throw new Error('no clipboard');
        }
        await navigator.clipboard.writeText(url);
        page.setStatus(linkStatus('Copied the link to the clipboard: it opens this session\'s ' +
          plural(page.scriptLines().length, 'line') + '.'));
      } catch (error) {
        linkField.value = url;
        linkRow.hidden = false;
        linkField.focus();
        linkField.select();
        page.setStatus(linkStatus('The browser did not let the page copy the link; ' +
          'it is selected in the field below, to copy by hand.'));
      }
    }

    async function downloadScript() {
      await queue;
      const lines = page.scriptLines();
      download(scriptFileName, lines.map((line) => line + '\n').join(''),
        'text/plain;charset=utf-8');
      page.setStatus('Downloaded ' + scriptFileName + ' (' + plural(lines.length, 'line') +
        '): list_playground ' + scriptFileName + ' runs it.');
    }

    async function openFile(file) {
      if (file.size > largestScriptBytes) {
        page.setStatus('Did not open ' + file.name + ': it has ' +
          count(file.size) + ' bytes, and a script may be at most 1 MiB (' +
          count(largestScriptBytes) + ' bytes).');
        return;
      }
      let text;
      try {
        text = await file.text();
      } catch (error) {
        page.setStatus('Could not read ' + file.name + ': ' + error.message);
        return;
      }
      await replay(linesOf(text), file.name);
    }

    copyButton.addEventListener('click', copyLink);
    downloadButton.addEventListener('click', downloadScript);
    exportButton.addEventListener('click', () => {
      download(svgFileName, page.exportSvg(), 'image/svg+xml');
      page.setStatus('Exported the drawing as ' + svgFileName + '.');
    });
    openButton.addEventListener('click', () => fileInput.click());
    fileInput.addEventListener('change', () => {
      const file = fileInput.files[0];
      // Cleared, so that choosing the same file again opens it again.
      fileInput.value = '';
      if (file) openFile(file);
    });
    window.addEventListener('hashchange', openFragment);

    // The link's replay starts once the page has finished starting up;
    // until it has run, the container says it is busy. The fragment is read
    // then, once: decoding a long one takes a while.
    if (location.hash !== '') {
      container.setAttribute('aria-busy', 'true');
      setTimeout(() => {
        if (replaysWaiting === 0) container.removeAttribute('aria-busy');
        openFragment();
      });
    }
  }

  // For the other links that the page gives (a lesson's).
  window.ShareLinks = {linkStatus, pageAddress, lessonInAddress, lessonLink};
  (window.playgroundFeatures = window.playgroundFeatures || []).push(start);
})();
