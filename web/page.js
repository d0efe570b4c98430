// Starts the page: loads the playground's WebAssembly module and wires its
// session (session.js) to the log (log.js), the step view (stepview.js), the
// controls (controls.js), the command line (commandline.js) and the timeline
// (timeline.js). The features (share.js, quiz.js) get the page object made
// here. The status line always says what holds now: each step, replay or
// feature sets it anew.
'use strict';

(function () {
  const byId = (id) => document.getElementById(id);
  const status = byId('status');
  const readyText = 'Ready: type a command, or run the demo.';

  function setStatus(text) {
    if (status.textContent !== text) status.textContent = text;
  }

  const errorOf = (step) => step.lines.find((line) => line.kind === 'error') ||
    {text: '', message: ''};

  // What the status says after a step that ran on the list `before`.
  function statusAfter(step, before) {
    if (step.outcome === 'rejected') return 'That line was not run: ' + errorOf(step).message;
    if (step.outcome === 'out_of_memory') {
      const unchanged = JSON.stringify(step.list) === JSON.stringify(before);
      return (unchanged ? 'Memory ran out, so nothing changed.'
        : 'Memory ran out part of the way: the log says which steps ran.') +
        ' Type clear to release the list and free its memory.';
    }
    return readyText;
  }

  function start(module) {
    // Kept reachable for the browser tests, which fill the module's heap to
    // see how the page behaves when memory runs out.
    window.playgroundModule = module;
    const playerButtons = {play: byId('play-button'), pause: byId('pause-button'),
      back: byId('back-button'), forward: byId('forward-button')};
    const log = window.SessionLog.create(byId('log'), byId('log-newest'));
    const view = window.StepView.create({
      drawingBox: byId('drawing'),
      svg: byId('list-drawing'),
      words: byId('drawing-words'),
      eventText: byId('event-text'),
      costLine: byId('cost'),
      counter: byId('event-counter'),
      announcer: byId('announcer'),
      source: byId('source'),
      speed: byId('speed'),
      buttons: playerButtons,
    }, updateBusy);
    const player = view.player;

    const session = window.PlaygroundSession.start(module, log, () => player.atEnd, {
      state: updateBusy,
      beforeLine() {
        if (timeline.viewing) showNow();
        player.finish();
      },
      ran(line, step, before) {
        view.showStep(step, before);
        if (step.outcome === 'rejected') commandLine.showError(errorOf(step).text);
        setStatus(statusAfter(step, before));
        timeline.render();
        view.announceStep(line, step);
      },
      beforeReplay() {
        player.clear();
        if (timeline.viewing) timeline.leave();
        view.leavePast();
        commandLine.clearError();
      },
      progress(done, total) {
        setStatus(`Replaying the script: ${window.Dom.count(done)} of ` +
          `${window.Dom.count(total)} lines run.`);
      },
      replayed(list, summary) {
        view.showList(list, lastEntry());
        timeline.render();
        setStatus(`Replayed the script: ${summary}.`);
        view.announce(status.textContent + ' ' + window.ListDrawing.describe(list));
      },
      failed() {
        commandLine.enable(false);
        setStatus('The WebAssembly module could not answer; reload the page.');
      },
    });
    if (!session) {
      setStatus('The WebAssembly module has too little memory to start.');
      return;
    }

    // Whether the page is at work: running lines, playing a step or
    // replaying. The browser tests wait for it to end.
    function updateBusy() {
      const working = ['running', 'playing', 'replaying'].includes(session.state);
      if (working || player.playing) {
        document.body.dataset.busy = 'true';
      } else {
        delete document.body.dataset.busy;
      }
    }

    const lastEntry = () => session.history[session.history.length - 1] || null;

    function showNow() {
      timeline.leave();
      view.leavePast();
      view.showList(session.list, lastEntry());
    }

    async function continueFrom(number) {
      view.leavePast();
      const lines = session.scriptLines().slice(0, number);
      const result = await session.replay(lines);
      if (!result) return;
      log.addNote(`Continued from command ${number}; the commands after it were dropped.`);
      // Refused or rejected commands were not replayed, and the status says so.
      setStatus(`Continued from command ${number}: ` +
        (result.notRun.length === 0 ? `${window.Dom.plural(lines.length, 'command')} replayed`
          : result.summary) + '; the later ones dropped.');
    }

    const timeline = window.SessionTimeline.create(byId('timeline'), {
      history: session.history, showPast: view.showPast, showNow, continueFrom,
      // The past step's moments played again by the player, from its record.
      playPast(entry) {
        view.showStep(entry.step, entry.before);
        updateBusy();
      }});
    const commandLine = window.CommandLine.create({
      form: byId('command-form'),
      input: byId('command'),
      error: byId('command-error'),
      runButton: byId('run-button'),
      demoButton: byId('demo-button'),
      clearButton: byId('clear-button'),
    }, session, (hadError) => {
      // Typing the next command ends the step that plays.
      player.finish();
      if (hadError) setStatus(readyText);
    });
    window.PageControls.create({
      player,
      buttons: playerButtons,
      speed: byId('speed'),
      leavePast() {
        if (timeline.viewing) showNow();
      },
      onChange: updateBusy,
    });

    // What the features are given.
    const page = {
      commands: session.commands(),
      parseLine: session.parseLine,
      tryLine: session.tryLine,
      scriptLines: session.scriptLines,
      replay: session.replay,
      submit: session.submit,
      setGate: session.setGate,
      onStep: session.onStep,
      exportSvg: view.exportSvg,
      setStatus,
    };

    window.PageControls.fillHelp(byId('command-table'), page.commands);
    view.showList(session.list);
    performance.mark('first-draw');
    commandLine.enable(true);
    setStatus(readyText);
    for (const feature of window.playgroundFeatures || []) feature(page);
    // The focus scrolls the command line into view, which lays the page out:
    // it waits until the first frame has been drawn. Ready then, once what
    // the features began as they started (a link's replay) has run.
    requestAnimationFrame(() => setTimeout(() => {
      // A feature may ask for the focus first (a lesson, on its Next button).
      if (page.focusFirst) page.focusFirst();
      else commandLine.focus();
      session.whenIdle().then(() => {
        document.body.dataset.ready = 'true';
      });
    }, 0));
  }

  if (typeof createPlaygroundModule !== 'function') {
    setStatus('The WebAssembly module playground_module.js could not be loaded.');
    return;
  }
  (window.playgroundModuleLoading || createPlaygroundModule()).then(start, (error) => {
    setStatus('The WebAssembly module failed to start: ' + error);
  });
})();
