// The page's touch controls, for screens without arrow keys. They appear with the first touch: a
// stick at the bottom left that holds the arrow keys as a finger pushes it (up to two at once, for
// the diagonals), and a squid button at the bottom right that releases a squid above the player's
// own (through the same release as a right click). A finger on the picture itself rains balls, as
// the left button does. The hint line says what to do on the device at hand, and a phone held
// upright is told that landscape shows more.
(function () {
  'use strict';
  const stick = document.getElementById('stick');
  const knob = document.getElementById('knob');
  const squid = document.getElementById('squid');
  const how = document.getElementById('how');
  const turn = document.getElementById('turn');
  if (!stick || !knob || !squid || !how || !turn) return;

  const KEYS_HINT = how.textContent;
  const TOUCH_HINT = 'The stick (bottom left) steers the squid · a finger on the picture rains balls · ' +
    'the squid button releases a squid above yours';
  const LEFT = 37, UP = 38, RIGHT = 39, DOWN = 40;
  // Within this share of the stick's radius from its centre, no key is held: a resting thumb
  // does not push.
  const DEAD_ZONE = 0.35;
  const coarse = window.matchMedia('(pointer: coarse)');
  let touched = false;

  function describe() {
    const touchDevice = touched || coarse.matches;
    how.textContent = touchDevice ? TOUCH_HINT : KEYS_HINT;
    turn.style.display = touchDevice && window.innerHeight > window.innerWidth ? 'block' : 'none';
  }
  window.addEventListener('resize', describe);
  coarse.addEventListener('change', describe);
  describe();

  window.addEventListener('touchstart', () => {
    if (touched) return;
    touched = true;
    document.body.classList.add('touching');
    describe();
  }, { capture: true, passive: true });

  function game() { return window.quorvale; }

  // The stick: the keys it holds now, the finger that works it.
  const held = new Set();
  let finger = null;

  function hold(wanted) {
    for (const code of [LEFT, UP, RIGHT, DOWN]) {
      if (wanted.has(code) === held.has(code)) continue;
      if (wanted.has(code)) held.add(code);
      else held.delete(code);
      if (game()) game().holdKey(code, wanted.has(code));
    }
  }

  function push(touch) {
    const box = stick.getBoundingClientRect();
    const radius = box.width / 2;
    let dx = touch.clientX - (box.left + radius), dy = touch.clientY - (box.top + radius);
    const length = Math.hypot(dx, dy);
    if (length > radius) { dx *= radius / length; dy *= radius / length; }
    knob.style.transform = `translate(${dx}px, ${dy}px)`;
    const dead = DEAD_ZONE * radius;
    const wanted = new Set();
    if (dx > dead) wanted.add(RIGHT);
    if (dx < -dead) wanted.add(LEFT);
    if (dy > dead) wanted.add(DOWN);
    if (dy < -dead) wanted.add(UP);
    hold(wanted);
  }

  function letGo() {
    finger = null;
    knob.style.transform = '';
    hold(new Set());
  }

  stick.addEventListener('touchstart', (e) => {
    e.preventDefault();
    if (finger !== null) return;
    const touch = e.changedTouches[0];
    finger = touch.identifier;
    push(touch);
  });
  stick.addEventListener('touchmove', (e) => {
    e.preventDefault();
    for (const touch of e.changedTouches) if (touch.identifier === finger) push(touch);
  });
  for (const type of ['touchend', 'touchcancel']) {
    stick.addEventListener(type, (e) => {
      e.preventDefault();
      for (const touch of e.changedTouches) if (touch.identifier === finger) letGo();
    });
  }
  // A page left behind lets go of the stick (the game lets go of held keys on losing the focus too).
  window.addEventListener('blur', letGo);

  squid.addEventListener('touchstart', (e) => {
    e.preventDefault();
    squid.classList.add('pressed');
    if (game()) game().releaseSquid();
  });
  for (const type of ['touchend', 'touchcancel']) {
    squid.addEventListener(type, (e) => { e.preventDefault(); squid.classList.remove('pressed'); });
  }
})();
