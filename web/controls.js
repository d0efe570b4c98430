// The controls of a step as it plays: Play, Pause, Step back and Step
// forward, the speed, the keys that do the same (listed in the help), and the
// help's table of commands.
'use strict';

window.PageControls = (function () {
  // `leavePast()` goes back to now when the timeline shows the past, and
  // says whether it did; `onChange()` is told after each action.
  function create({player, buttons, speed, leavePast, onChange}) {
    const enabled = (button) => button.getAttribute('aria-disabled') !== 'true';
    buttons.play.addEventListener('click', () => {
      if (enabled(buttons.play)) player.play();
      onChange();
    });
    buttons.pause.addEventListener('click', () => {
      if (enabled(buttons.pause)) player.pause();
    });
    buttons.back.addEventListener('click', () => player.back());
    buttons.forward.addEventListener('click', () => player.forward());

    // Steps play at once for those who ask for less motion, unless they
    // choose a speed.
    speed.value = window.matchMedia('(prefers-reduced-motion: reduce)').matches ? 'instant'
      : 'normal';
    speed.addEventListener('change', () => {
      if (speed.value === 'instant') player.finish();
    });

    document.addEventListener('keydown', (event) => {
      if (event.altKey && !event.ctrlKey && !event.metaKey) {
        const actions = {
          KeyP: () => (player.playing ? player.pause() : player.play()),
          Comma: () => player.back(),
          Period: () => player.forward(),
        };
        const action = actions[event.code];
        if (action) {
          event.preventDefault();
          action();
          onChange();
        }
      } else if (event.key === 'Escape') {
        if (player.playing) player.finish();
        else leavePast();
      }
    });
  }

  // The help's table of commands, from the session's own table.
  function fillHelp(body, commands) {
    for (const command of commands) {
      const row = window.Dom.element('tr', {}, body);
      for (const text of [command.usage, command.description]) {
        window.Dom.element('code', {}, window.Dom.element('td', {}, row), text);
      }
    }
  }

  return {create, fillHelp};
})();
