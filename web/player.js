// Plays a step: applies the moment that the step's record gives with each
// event to the scene before it, from the list before the step, and runs the
// scenes at the chosen speed, forwards and backwards, beside the line of code
// that each came from.
'use strict';

window.StepPlayer = (function () {
  const drawing = window.ListDrawing;
  const delays = {slow: 1600, normal: 850, fast: 380, instant: 0};

  // The scene after one more moment. Only layout hints are worked out here:
  // where each node apart was, so that it stays near there.
  function apply(previous, moment, releaseLines) {
    const scene = drawing.copyScene(previous);
    const chainBefore = previous.chain;
    // A node released at the moment before is gone now.
    for (const key of previous.released) {
      scene.nodes.delete(key);
      scene.links.delete(key);
      scene.releaseText.delete(key);
    }
    scene.released = new Set();
    scene.changed = new Set();
    for (const {key, value} of moment.added) {
      scene.nodes.set(key, {kind: 'node', text: String(value)});
      scene.links.set(key, null);
      scene.allocated.add(key);
    }
    for (const {from, to} of moment.links) {
      scene.links.set(from, to);
      scene.changed.add(from);
    }
    // Only what the scene holds can be drawn: a page whose list before the
    // step is not the session's (its module run from elsewhere) draws less.
    for (const key of moment.released.filter((each) => scene.nodes.has(each))) {
      scene.released.add(key);
      scene.links.delete(key);
      scene.releaseText.set(key, releaseLines.shift() || '');
    }
    scene.detached = new Set(moment.detached);
    scene.pointers = moment.pointers.map((pointer) => ({...pointer}));
    // The chain as far as the scene holds its nodes.
    const held = moment.chain.findIndex((key) => !scene.nodes.has(key));
    scene.chain = held < 0 ? moment.chain : moment.chain.slice(0, held);
    scene.positions = new Map(scene.chain.map((key, index) => [key, moment.positions[index]]));
    scene.playground = new Set(scene.pointers.filter((pointer) => pointer.playground)
      .map((pointer) => pointer.name));
    const chain = scene.chain;
    const onChain = scene.pointers.find((pointer) => pointer.name !== 'head' &&
      pointer.name !== 'tail' && chain.includes(pointer.node));
    for (const key of scene.nodes.keys()) {
      if (chain.includes(key)) {
        scene.near.delete(key);
      } else if (chainBefore.includes(key)) {
        // Lifted out of the chain: over the place that it had.
        const place = chainBefore.indexOf(key);
        scene.near.set(key, place > 0 ? chainBefore[place - 1] : null);
      } else if (!scene.near.has(key)) {
        // New: after the node that the code points to.
        scene.near.set(key, onChain ? onChain.node : null);
      }
    }
    return scene;
  }

  // The frames of a step: the list before it, one per event (its moment
  // applied to the frame before), and the list after it. Each is
  // {scene, line, text, words, cost_text, settled?}; the words say what
  // that frame draws.
  function moments(step, before) {
    const after = step.list;
    const events = step.calls.flatMap((call) => call.events);
    if (events.length === 0) return [];
    const releaseLines = step.lines.filter((line) => line.kind === 'release')
      .map((line) => line.text);
    let scene = drawing.restingScene(before);
    scene.settled = false;
    const frames = [{scene, line: 0, text: 'Before the step', words: drawing.describe(before),
      cost_text: ''}];
    for (const event of events) {
      scene = apply(scene, event.moment, releaseLines);
      frames.push({scene, line: event.line, text: event.text, event,
        words: drawing.describeScene(scene), cost_text: event.moment.cost_text});
    }
    frames.push({scene: drawing.restingScene(after), line: 0, text: 'After the step',
      settled: true, words: drawing.describe(after), cost_text: step.cost_text});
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
