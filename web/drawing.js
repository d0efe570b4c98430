// Draws the list as boxes and arrows in the page's SVG: the settled picture
// after a step, and each moment of a step as it plays (the pointers the code
// moves, a new node apart from the chain, an owning next that changes, a
// released node as a ghost). Nodes are named by key: 'p3' is the node at
// position 3 when the step began, 'new' the node that the step allocates,
// 'more' the box that stands for the nodes not drawn, 'null' the chain's end.
'use strict';

window.ListDrawing = (function () {
  const svgNamespace = 'http://www.w3.org/2000/svg';

  const charWidth = 9.1;  // of the drawing's 15px monospace font
  const releaseCharWidth = 7.3;  // of a release line's 12px
  const boxHeight = 40;
  const nextWidth = 16;   // the box's `next` field, where its arrow starts
  const gap = 36;         // the room for an arrow between two boxes
  const pointerPitch = 26;  // between two pointer labels stacked over a box
  const pointerSlots = 2;   // the room over a box: the head and one pointer of the code
  const laneHeight = 96;    // over each row, room for a node apart and its pointer
  const headRoom = 64;      // left of the first box, the head handle
  const overBox = pointerSlots * pointerPitch + 24;  // the pointers' room over a row
  const below = 84;         // under a box: its position, the tail handle and its detail
  const left = 12;
  const wrapIndent = 24;  // the room for the arrow that comes down from the row above

  function element(name, attributes, parent) {
    const created = document.createElementNS(svgNamespace, name);
    for (const [key, value] of Object.entries(attributes)) created.setAttribute(key, value);
    if (parent) parent.appendChild(created);
    return created;
  }

  function text(parent, x, y, content, className, anchor) {
    const created = element('text', {x, y, class: className, 'text-anchor': anchor || 'middle'},
      parent);
    created.textContent = content;
    return created;
  }

  function keyOf(reference, list) {
    if (!reference) return 'null';
    if (reference.new) return 'new';
    return reference.position > list.values.length ? 'more' : 'p' + reference.position;
  }

  // Places the boxes left to right, wrapping them into rows of the given
  // width; with a lane, each row has room over it for a node apart.
  function layout(list, width, lane) {
    const items = list.values.map((value, index) => ({
      kind: 'node', key: 'p' + (index + 1), text: String(value), position: index + 1}));
    if (list.more > 0) items.push({kind: 'more', key: 'more', text: '(' + list.more + ' more)'});
    items.push({kind: 'null', key: 'null', text: 'null'});

    const longestValue = Math.max(2, ...list.values.map((value) => String(value).length));
    const nodeWidth = longestValue * charWidth + 20 + nextWidth;
    const top = (lane ? laneHeight : 0) + overBox;
    const rowPitch = top + boxHeight + below;
    let x = left + headRoom;
    let row = 0;
    for (const item of items) {
      if (item.kind === 'node') item.width = nodeWidth;
      else if (item.kind === 'more') item.width = item.text.length * charWidth + 20;
      else item.width = item.text.length * charWidth + 10;
      if (x > left + wrapIndent && x + item.width > width - left) {
        row += 1;
        x = left + wrapIndent;
      }
      item.x = x;
      item.y = row * rowPitch + top;
      item.row = row;
      x += item.width + gap;
    }
    return {items, nodeWidth, height: (row + 1) * rowPitch - 8};
  }

  // Where a pointer's arrow meets an item: the middle of a node's value.
  function middleX(item) {
    return item.x + (item.width - (item.kind === 'node' || item.kind === 'new' ? nextWidth : 0)) / 2;
  }

  function drawBox(group, item, className) {
    const box = element('g', {class: className}, group);
    box.dataset.key = item.key;
    element('rect', {x: item.x, y: item.y, width: item.width, height: boxHeight, rx: 5,
      class: 'box'}, box);
    if (item.kind === 'node' || item.kind === 'new') {
      const nextX = item.x + item.width - nextWidth;
      element('line', {x1: nextX, y1: item.y, x2: nextX, y2: item.y + boxHeight, class: 'divider'},
        box);
      text(box, item.x + (item.width - nextWidth) / 2, item.y + boxHeight / 2 + 5, item.text,
        'value');
    } else {
      text(box, item.x + item.width / 2, item.y + boxHeight / 2 + 5, item.text, 'label');
    }
    return box;
  }

  // `chainY` gives each row's boxes' top, below which a link wraps to the next row.
  function drawLink(group, from, to, className, chainY) {
    const startX = from.x + from.width - nextWidth / 2;
    const startY = from.y + boxHeight / 2;
    element('circle', {cx: startX, cy: startY, r: 3, class: 'link-start'}, group);
    let path;
    // Boxes side by side are a gap apart, give or take the sums' rounding.
    if (to.y === from.y && to.x > from.x && to.x - (from.x + from.width) <= gap + 1) {
      path = `M${startX},${startY} H${to.x - 2}`;
    } else if (to.y === from.y && to.x > from.x) {
      // Past the boxes in between, over them.
      path = `M${startX},${startY} V${from.y - 12} H${to.x + 10} V${to.y - 2}`;
    } else if (to.row === from.row && to.y < from.y) {
      // Up into a node apart, through the gap after the box, clear of the
      // names over it.
      const gapX = from.x + from.width + gap / 2;
      path = gapX > to.x && gapX < to.x + to.width
        ? `M${startX},${startY} H${gapX} V${to.y + boxHeight + 2}`
        : `M${startX},${startY} H${gapX} V${to.y + boxHeight / 2} H${to.x - 2}`;
    } else if (to.row === from.row && to.y > from.y) {
      // Down from a node apart into the chain.
      path = `M${startX},${startY} H${middleX(to)} V${to.y - 2}`;
    } else if (to.row === from.row) {
      // Back along the same row: under the boxes.
      const bottom = from.y + boxHeight;
      path = `M${startX},${startY} V${bottom + 30} H${middleX(to)} V${bottom + 2}`;
    } else {
      // Down past the row's tail label, back to the left, then into the next row.
      const turnX = from.x + from.width + 12;
      const under = chainY.get(from.row) + boxHeight + below - 16;
      const toY = to.y + boxHeight / 2;
      path = `M${startX},${startY} H${turnX} V${under} H${left + 6} V${toY} H${to.x - 2}`;
    }
    element('path', {d: path, class: className || 'link', 'marker-end': 'url(#arrow)'}, group);
  }

  // The pointers on one item, the code's and the head handle: their names
  // side by side over it at the given height, one arrow down to it.
  function drawPointersAbove(group, names, item, labelY, labelStart) {
    const x = middleX(item);
    let nameX = labelStart;
    names.forEach((name, index) => {
      const pointer = element('g', {class: 'pointer ' + pointerClass(name)}, group);
      pointer.dataset.name = name;
      pointer.dataset.target = item.key;
      const label = index + 1 < names.length ? name + ',' : name;
      text(pointer, nameX, labelY, label, 'handle-name', 'start');
      nameX += (label.length + 1) * charWidth;
      if (index === 0) {
        element('path', {d: `M${x},${labelY + 6} V${item.y - 3}`, class: 'handle-arrow',
          'marker-end': 'url(#arrow)'}, pointer);
      }
    });
  }

  function pointerClass(name) {
    return name === 'head' || name === 'tail' ? `handle ${name}-label` : 'variable';
  }

  // The head handle on the first box of the chain: to its left.
  function drawHeadBeside(group, item) {
    const head = element('g', {class: 'pointer handle head-label'}, group);
    head.dataset.name = 'head';
    head.dataset.target = item.key;
    const y = item.y + boxHeight / 2;
    text(head, item.x - headRoom + 4, y + 5, 'head', 'handle-name', 'start');
    element('path', {d: `M${item.x - headRoom + 4 + 4 * charWidth + 4},${y} H${item.x - 3}`,
      class: 'handle-arrow', 'marker-end': 'url(#arrow)'}, head);
  }

  // Chooses, for each item that pointers name, the lowest of the heights
  // over it where their names cross no other names and no other arrow.
  function placePointers(groups, width) {
    const placed = [];  // {band, slot, from, to, x}
    const fits = (band, slot, from, to, x) => placed.every((other) => other.band !== band ||
      (other.slot === slot ? other.to + 6 < from || to + 6 < other.from
        : other.slot < slot ? x < other.from || x > other.to
          : other.x < from || other.x > to));
    for (const group of groups.sort((one, two) => middleX(one.item) - middleX(two.item))) {
      const x = middleX(group.item);
      const labelWidth = group.names.join(', ').length * charWidth;
      const from = Math.min(Math.max(2, x - labelWidth / 2), width - labelWidth - 2);
      const to = from + labelWidth;
      const band = group.item.y;
      let slot = 0;
      while (slot + 1 < pointerSlots && !fits(band, slot, from, to, x)) slot += 1;
      placed.push({band, slot, from, to, x});
      group.labelY = group.item.y - 10 - (slot + 1) * pointerPitch + 6;
      group.labelStart = from;
    }
    return groups;
  }

  function drawTail(group, item, list, width, stale) {
    const tail = element('g', {class: 'pointer handle tail-label' + (stale ? ' stale' : '')}, group);
    tail.dataset.name = 'tail';
    tail.dataset.target = item.key;
    const x = middleX(item);
    const bottom = item.y + boxHeight;
    element('path', {d: `M${x},${bottom + 42} V${bottom + 20}`, class: 'handle-arrow',
      'marker-end': stale ? 'url(#arrow-stale)' : 'url(#arrow)'}, tail);
    text(tail, x, bottom + 56, 'tail', 'handle-name');
    let detail = '';
    if (item.kind === 'more' && list.tail > 0) detail = `node ${list.tail}: [${list.tail_value}]`;
    if (stale) detail += (detail ? ', ' : '') + 'not the last node';
    if (detail) {
      const half = detail.length * 3.6;
      let anchor = 'middle';
      let detailX = x;
      if (x + half > width - 4) [anchor, detailX] = ['end', width - 4];
      else if (x - half < 4) [anchor, detailX] = ['start', 4];
      text(tail, detailX, bottom + 72, detail, 'handle-detail', anchor);
    }
  }

  function prepare(svg, width, height) {
    svg.replaceChildren();
    svg.setAttribute('viewBox', `0 0 ${width} ${height}`);
    svg.setAttribute('width', width);
    svg.setAttribute('height', height);
    const defs = element('defs', {}, svg);
    for (const id of ['arrow', 'arrow-stale']) {
      const marker = element('marker', {id, viewBox: '0 0 10 10', refX: 9, refY: 5,
        markerWidth: 10, markerHeight: 10, markerUnits: 'userSpaceOnUse',
        orient: 'auto-start-reverse'}, defs);
      element('path', {d: 'M0,0 L10,5 L0,10 z'}, marker);
    }
  }

  // Where a node apart from the chain stands: over the row's pointers, with
  // room for a pointer of its own.
  function laneTop(item) {
    return item.y - overBox - boxHeight - 8;
  }

  // The node apart from the chain, over the gap that it will be linked into:
  // after the node at position `after` (0: before the first node).
  function placeNewNode(scene, items, nodeWidth) {
    const {after} = scene.newNode;
    const beforeKey = after === 0 ? null : keyOf({position: after}, scene.list);
    const before = items.find((item) => item.key === beforeKey);
    const next = before ? items[items.indexOf(before) + 1] : items[0];
    let x = next.x;
    if (before) {
      x = next.row === before.row ? (before.x + before.width + next.x) / 2 - nodeWidth / 2
        : before.x + before.width - nodeWidth / 2;
    }
    const anchor = before || next;
    return {kind: 'new', key: 'new', text: String(scene.newNode.value), width: nodeWidth,
      x: Math.max(left, x), y: laneTop(anchor), row: anchor.row};
  }

  // Draws a scene: the list laid out, then what the step has done so far.
  //   scene = {list, lane, pointers: Map(name -> key), links: Map(key -> key|null),
  //            changed: key|null, newNode: {value, after}|null, ghosts: [{key, value, line}],
  //            gone: Set(key), highlight: key|null, settled: bool}
  function draw(svg, scene, width) {
    const {list} = scene;
    const {items, nodeWidth, height} = layout(list, width, scene.lane);
    prepare(svg, width, height);
    const byKey = new Map(items.map((item) => [item.key, item]));
    const ghostKeys = new Set(scene.ghosts.map((ghost) => ghost.key));
    const chainY = new Map(items.map((item) => [item.row, item.y]));
    if (scene.newNode) byKey.set('new', placeNewNode(scene, items, nodeWidth));

    const links = element('g', {class: 'links'}, svg);
    const chained = [...items];
    const linkFrom = (from) => {
      if (scene.gone.has(from.key) || (!scene.settled && ghostKeys.has(from.key))) return;
      let toKey;
      if (scene.links.has(from.key)) toKey = scene.links.get(from.key);
      else if (from.kind === 'new') return;
      else toKey = chained[chained.indexOf(from) + 1]?.key;
      const to = byKey.get(toKey);
      if (!to || scene.gone.has(toKey) || (!scene.settled && ghostKeys.has(toKey))) return;
      // A next made null is drawn as no arrow, unless null is the next box.
      if (toKey === 'null' && chained[chained.indexOf(from) + 1] !== to) return;
      drawLink(links, from, to, from.key === scene.changed ? 'link changed' : 'link', chainY);
    };
    for (const item of items) if (item.kind !== 'null') linkFrom(item);
    if (byKey.has('new')) linkFrom(byKey.get('new'));

    const nodes = element('g', {class: 'nodes'}, svg);
    for (const item of byKey.values()) {
      if (scene.gone.has(item.key) || (!scene.settled && ghostKeys.has(item.key))) continue;
      let className = item.kind === 'new' ? 'node new-node' : item.kind;
      if (item.key === scene.highlight) className += ' printed';
      if (item.kind === 'node' && scene.pointers.get('tail') === item.key) {
        className += ' tail-node';
      }
      const box = drawBox(nodes, item, className);
      if (item.kind === 'node') {
        box.dataset.position = item.position;
        text(box, item.x + 3, item.y + boxHeight + 14, String(item.position), 'position', 'start');
      }
    }
    // A released node stays in its place as a ghost, with the line that it
    // printed over it, above the pointers' names; once the step has
    // settled, it stands apart over the place that it had.
    for (const ghost of scene.ghosts) {
      const place = scene.settled ? byKey.get(ghost.at) || items[0] : byKey.get(ghost.key);
      if (!place) continue;
      const item = scene.settled
        ? {kind: 'node', key: ghost.key, text: String(ghost.value), width: nodeWidth,
          x: Math.max(left, place.x - nodeWidth / 2 - gap / 2), y: laneTop(place)}
        : {...place, text: String(ghost.value)};
      const box = drawBox(nodes, item, 'node ghost');
      const line = ghost.line.trim();
      const lineY = scene.settled ? item.y - 8 : laneTop(place) + boxHeight - 4;
      const fitsRight = item.x + line.length * releaseCharWidth < width - 4;
      text(box, fitsRight ? item.x : width - 4, lineY, line, 'release-text',
        fitsRight ? 'start' : 'end');
    }

    const pointers = element('g', {class: 'pointers'}, svg);
    const stale = list.tail !== 0 && !list.tail_on_last && scene.settled;
    const namesOn = new Map();
    for (const [name, key] of scene.pointers) {
      const item = byKey.get(key);
      if (!item) continue;
      // The tail handle is drawn under its node, but over a node apart,
      // whose underside is the chain; the head beside the first box.
      if (name === 'tail' && item.kind !== 'new') {
        drawTail(pointers, item, list, width, stale);
      } else if (name === 'head' && item === items[0]) {
        drawHeadBeside(pointers, item);
      } else {
        if (!namesOn.has(item)) namesOn.set(item, []);
        namesOn.get(item).push(name);
      }
    }
    const groups = [...namesOn].map(([item, names]) => ({item, names}));
    for (const group of placePointers(groups, width)) {
      drawPointersAbove(pointers, group.names, group.item, group.labelY, group.labelStart);
    }
  }

  // The scene of a list at rest: its chain and its two handles.
  function restingScene(list) {
    const pointers = new Map();
    pointers.set('head', list.length > 0 ? 'p1' : 'null');
    pointers.set('tail', list.tail > 0 ? keyOf({position: list.tail}, list) : 'null');
    return {list, lane: false, pointers, links: new Map(), changed: null, newNode: null,
      ghosts: [], gone: new Set(), highlight: null, settled: true};
  }

  // The list in words, for the drawing's text alternative.
  function describe(list) {
    if (list.length === 0) return 'The list is empty: head and tail are both null.';
    const shown = list.values.join(', ');
    const more = list.more > 0 ? `, and ${list.more} more` : '';
    const nodes = list.length === 1 ? '1 node' : `${list.length} nodes`;
    let tail = 'tail is null';
    if (list.tail > 0) {
      tail = `tail points to node ${list.tail} (${list.tail_value})` +
        (list.tail_on_last ? ', the last node.' : ', which is not the last node.');
    }
    return `The list has ${nodes}: ${shown}${more}. head points to node 1 (${list.values[0]}); ` +
      tail;
  }

  // A standalone copy of what the SVG shows, each element's computed
  // colours and fonts written on it, so that it needs no style sheet.
  function standalone(svg) {
    const copy = svg.cloneNode(true);
    const properties = ['fill', 'stroke', 'stroke-width', 'stroke-dasharray', 'opacity',
      'font-family', 'font-size', 'font-weight', 'font-style'];
    const originals = [svg, ...svg.querySelectorAll('*')];
    const copies = [copy, ...copy.querySelectorAll('*')];
    originals.forEach((original, index) => {
      const computed = getComputedStyle(original);
      for (const property of properties) {
        const value = computed.getPropertyValue(property);
        if (value) copies[index].setAttribute(property, value);
      }
      copies[index].removeAttribute('class');
    });
    copy.setAttribute('xmlns', svgNamespace);
    copy.removeAttribute('role');
    copy.removeAttribute('aria-labelledby');
    copy.removeAttribute('id');
    const background = element('rect', {width: '100%', height: '100%',
      fill: getComputedStyle(svg.parentElement).backgroundColor});
    copy.insertBefore(background, copy.querySelector('defs').nextSibling);
    return '<?xml version="1.0" encoding="UTF-8"?>\n' +
      new XMLSerializer().serializeToString(copy) + '\n';
  }

  return {draw, restingScene, describe, standalone, keyOf};
})();
