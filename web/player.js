// Plays a step: turns the events that the list's code reported into moments
// (scenes) to draw one after the other, beside the line of code that each
// came from, and runs them at the chosen speed, forwards and backwards.
'use strict';

window.StepPlayer = (function () {
  const keyOf = window.ListDrawing.keyOf;
  const delays = {slow: 1600, normal: 850, fast: 380, instant: 0};

  function copyScene(state) {
    return {...state, pointers: new Map(state.pointers), links: new Map(state.links),
      ghosts: state.ghosts.map((ghost) => ({...ghost})), gone: new Set(state.gone)};
  }

  // Where a node allocated in the step will be linked: after the node whose
  // next takes it, or before the first node when the head does.
  function placeOfNewNode(events, from) {
    for (let index = from; index < events.length; index += 1) {
      const event = events[index];
      if (event.kind === 'linked' && event.target && event.target.new && event.node) {
        return event.node.position;
      }
      if (event.kind === 'handle' && event.node && event.node.new) return 0;
    }
    return 0;
  }

  // The node whose next holds the node `key`: the one relinked to it in the
  // step, or else the one before it in the chain.
  function ownerOf(state, key) {
    for (const [owner, target] of state.links) {
      if (target === key) return owner;
    }
    const position = Number(key.slice(1));
    const before = 'p' + (position - 1);
    return key.startsWith('p') && position > 1 && !state.links.has(before) ? before : null;
  }

  // The state after one more event of the call whose list, when it began,
  // was `list`.
  function apply(state, event, index, events, list, releaseLines) {
    const key = (reference) => keyOf(reference, list);
    const dropNewNodePointer = () => state.pointers.delete('node');
    state.changed = null;
    state.highlight = null;
    switch (event.kind) {
      case 'started':
      case 'moved':
      case 'moved_back':
        state.pointers.set(event.variable, key(event.node));
        // A node's destructor walks with its own next, the first node's
        // when the list is cleared: moving it relinks that node.
        if (event.variable === 'next') {
          state.links.set('p1', key(event.node));
          state.changed = 'p1';
        }
        break;
      case 'took': {
        state.pointers.set(event.variable, key(event.node));
        // The owning next that held the node gives it up.
        const owner = ownerOf(state, key(event.node));
        if (owner) {
          state.links.set(owner, null);
          state.changed = owner;
        }
        break;
      }
      case 'allocated':
        state.newNode = {value: event.node.value, after: placeOfNewNode(events, index)};
        state.pointers.set(event.variable, 'new');
        break;
      case 'linked': {
        // A next that takes a node of the chain takes it from the next that
        // held it (a move); the head handle only shares its node.
        const owner = event.target && !event.target.new ? ownerOf(state, key(event.target)) : null;
        if (owner && owner !== key(event.node)) state.links.set(owner, null);
        state.links.set(key(event.node), key(event.target));
        state.changed = key(event.node);
        if (event.target && event.target.new && event.variable !== 'node') dropNewNodePointer();
        break;
      }
      case 'handle':
        state.pointers.set(event.variable, key(event.node));
        if (event.node && event.node.new) dropNewNodePointer();
        break;
      case 'unlinked': {
        const owner = event.owner_node ? key(event.owner_node) : null;
        if (owner) {
          state.links.set(owner, key(event.target));
          state.changed = owner;
        } else {
          state.pointers.set(event.owner, key(event.target));
        }
        state.links.set(key(event.node), null);
        break;
      }
      case 'released': {
        const released = key(event.node);
        state.ghosts.push({key: released, value: event.node.value, releasedAt: index,
          position: event.node.position, line: releaseLines.shift() || ''});
        for (const [name, target] of state.pointers) {
          if (target === released && name !== 'head' && name !== 'tail') state.pointers.delete(name);
        }
        break;
      }
      case 'printed':
        state.highlight = key(event.node);
        break;
      case 'tail_on_first':
      case 'tail_off_released':
        state.pointers.set('tail', key(event.node));
        break;
      default:  // left_out: the events in between are not kept
        break;
    }
    // A released node stays a ghost for the event after its release.
    for (const ghost of state.ghosts.filter((each) => each.releasedAt < index - 1)) {
      state.gone.add(ghost.key);
    }
    state.ghosts = state.ghosts.filter((each) => each.releasedAt >= index - 1);
  }

  // The moments of a step: the list before it, one per event, and the list
  // after it. Each is {scene, line, text, words}: the words read the list as
  // the drawing's text alternative.
  function moments(step, before) {
    const after = step.list;
    const events = step.calls.flatMap((call) => call.events);
    const frames = [];
    if (events.length === 0) return frames;
    const changesNodes = events.some((event) => event.kind === 'allocated' ||
      event.kind === 'released');
    const releaseLines = step.lines.filter((line) => line.kind === 'release')
      .map((line) => line.text);
    // Positions name the nodes as the call began; only the first call of a
    // step is sure to begin on the list drawn before it, so the calls after
    // it (`demo`'s) show their code on the list as it ends.
    const firstCall = step.calls.find((call) => call.events.length > 0);
    const state = window.ListDrawing.restingScene(before);
    state.lane = changesNodes;
    state.settled = false;
    // Until the step ends, the words say what the list was.
    const wordsBefore = window.ListDrawing.describe(before);
    const wordsAfter = window.ListDrawing.describe(after);
    frames.push({scene: copyScene(state), line: 0, text: 'Before the step', words: wordsBefore});
    firstCall.events.forEach((event, index) => {
      apply(state, event, index, firstCall.events, before, releaseLines);
      frames.push({scene: copyScene(state), line: event.line, text: event.text, event,
        words: wordsBefore});
    });
    for (const call of step.calls) {
      if (call === firstCall) continue;
      for (const event of call.events) {
        frames.push({scene: window.ListDrawing.restingScene(after), line: event.line,
          text: event.text, event, words: wordsAfter});
      }
    }
    const settled = window.ListDrawing.restingScene(after);
    // A node released by the last event floats over the place that it had.
    const lastIndex = firstCall.events.length - 1;
    const lastCall = step.calls[step.calls.length - 1] === firstCall;
    settled.ghosts = lastCall ? state.ghosts.filter((ghost) => ghost.releasedAt === lastIndex)
      .map((ghost) => ({...ghost, at: keyOf({position: ghost.position}, after)})) : [];
    settled.lane = settled.ghosts.length > 0;
    frames.push({scene: settled, line: 0, text: 'After the step', settled: true,
      words: wordsAfter});
    return frames;
  }

  // Drives the frames of one step at a time. `show(frame, index, count)` draws one.
  function create({buttons, speed, show, onIdle}) {
    let frames = [];
    let index = 0;
    let timer = 0;
    let playing = false;

    function delay() {
      return delays[speed.value] ?? delays.normal;
    }

    function setButtons() {
      const set = (button, enabled) => button.setAttribute('aria-disabled', String(!enabled));
      set(buttons.play, !playing && frames.length > 1);
      set(buttons.pause, playing);
      set(buttons.back, index > 0);
      set(buttons.forward, index < frames.length - 1);
      for (const button of Object.values(buttons)) button.disabled = frames.length === 0;
    }

    function showIndex(next) {
      index = next;
      show(frames[index], index, frames.length);
      setButtons();
    }

    function stop() {
      clearTimeout(timer);
      timer = 0;
      const was = playing;
      playing = false;
      setButtons();
      if (was) onIdle();
    }

    function tick() {
      if (index >= frames.length - 1) {
        stop();
        return;
      }
      showIndex(index + 1);
      timer = setTimeout(tick, delay());
    }

    function play() {
      if (playing || frames.length < 2) return;
      if (delay() === 0) {
        finish();
        return;
      }
      if (index >= frames.length - 1) showIndex(0);
      playing = true;
      setButtons();
      timer = setTimeout(tick, delay());
    }

    // Shows the step as it ends, at once.
    function finish() {
      const was = playing;
      clearTimeout(timer);
      timer = 0;
      playing = false;
      if (frames.length > 0 && index !== frames.length - 1) showIndex(frames.length - 1);
      setButtons();
      if (was) onIdle();
    }

    function load(next, autoplay) {
      finish();
      frames = next;
      if (frames.length === 0) {
        setButtons();
        return;
      }
      showIndex(autoplay && delay() > 0 ? 0 : frames.length - 1);
      if (autoplay) play();
    }

    return {
      load,
      play,
      pause: stop,
      finish,
      back() {
        stop();
        if (index > 0) showIndex(index - 1);
      },
      forward() {
        stop();
        if (index < frames.length - 1) showIndex(index + 1);
      },
      clear() {
        finish();
        frames = [];
        index = 0;
        setButtons();
      },
      get playing() {
        return playing;
      },
      // Whether the step shown has played to its end (or has nothing to play).
      get atEnd() {
        return index >= frames.length - 1;
      },
    };
  }

  return {moments, create};
})();
