// Draws the list as boxes and arrows in the page's SVG: a list at rest, and
// each moment of a step as the step's record gives it. A scene holds the
// nodes by the record's keys ('p3': the node at position 3 when the step
// began, 'n1': the first node the step allocated, 'more': the box that
// stands for the nodes not drawn), every node's next, the nodes apart from
// the chain, the nodes released at this moment, every pointer the code uses,
// and the chain from the head with each node's position, as the record gives
// them. The chain is laid out in rows; what is apart stands in a lane over
// the row, near where it was or where it links.
'use strict';

window.ListDrawing = (function () {
  const svgNamespace = 'http://www.w3.org/2000/svg';

  const charWidth = 9.1;  // of the drawing's 15px monospace font
  const releaseCharWidth = 7.3;  // of a release line's 12px
  const boxHeight = 40;
  const nextWidth = 16;   // the box's `next` field, where its arrow starts
  const nullCharWidth = 7.3;  // of a null mark's 12px
  const nullWidth = 4 * nullCharWidth + 10;
  const narrow = 500;     // a drawing narrower than this has shorter arrows
  let gap = 36;           // the room for an arrow between two boxes
  let nullGap = 22;       // the shorter arrow to a null mark
  const pointerPitch = 26;  // between two pointer labels stacked over a box
  const headRoom = 64;      // left of the first box, the head handle
  const releaseRoom = 18;   // under a ghost, the line that it printed, when not beside it
  const margin = 12;        // over the drawing and under each band of boxes
  const positionRoom = 24;  // under a row: the positions
  const tailRoom = 84;      // under a row that holds the tail: its handle and its detail
  const looseRoom = 24;     // each line of the pointers to no node, under everything
  const left = 12;
  // A row that goes on below ends in a short arrow to an ellipsis, and the
  // next begins with an ellipsis and a short arrow into its first box.
  const wrapIndent = 34;
  const wrapRoom = 34;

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

  // The scene of a list at rest: its chain and its two handles.
  function restingScene(list) {
    const nodes = new Map();
    list.values.forEach((value, index) => nodes.set('p' + (index + 1),
      {kind: 'node', text: String(value)}));
    if (list.more > 0) nodes.set('more', {kind: 'more', text: '(' + list.more + ' more)'});
    const keys = [...nodes.keys()];
    const links = new Map(keys.map((key, index) => [key, keys[index + 1] ?? null]));
    let tail = null;
    if (list.tail > 0) tail = list.tail <= list.values.length ? 'p' + list.tail : 'more';
    const whose = "the playground's handle";
    const positions = new Map(keys.map((key, index) => [key, key === 'more' ? null : index + 1]));
    return {list, nodes, links, chain: keys, positions, detached: new Set(), released: new Set(),
      releaseText: new Map(), changed: new Set(), allocated: new Set(), near: new Map(),
      pointers: [{name: 'head', whose, node: keys[0] ?? null}, {name: 'tail', whose, node: tail}],
      playground: new Set(), tailOnLast: list.tail_on_last, settled: true};
  }

  function copyScene(scene) {
    return {...scene, nodes: new Map(scene.nodes), links: new Map(scene.links),
      positions: new Map(scene.positions), detached: new Set(scene.detached),
      released: new Set(scene.released),
      releaseText: new Map(scene.releaseText), changed: new Set(scene.changed),
      allocated: new Set(scene.allocated), near: new Map(scene.near),
      pointers: scene.pointers.map((pointer) => ({...pointer})),
      playground: new Set(scene.playground)};
  }

  const headOf = (scene) => (scene.pointers.find((pointer) => pointer.name === 'head') || {}).node;

  // The nodes apart from the chain as runs along their links: each run
  // begins at a node that no node apart links to and ends where its last
  // next goes (`end`: a key, or null).
  function runsOf(scene, chain) {
    const inChain = new Set(chain);
    const keys = [...scene.nodes.keys()].filter((key) => !inChain.has(key));
    const inner = new Set(keys);
    const linkedTo = new Set(keys.map((key) => scene.links.get(key))
      .filter((key) => key != null && inner.has(key)));
    const runs = [];
    const taken = new Set();
    const follow = (start) => {
      const run = {keys: [], end: null};
      let key = start;
      while (key != null && inner.has(key) && !taken.has(key)) {
        taken.add(key);
        run.keys.push(key);
        key = scene.links.get(key);
      }
      run.end = key ?? null;
      runs.push(run);
    };
    for (const key of keys) if (!linkedTo.has(key)) follow(key);
    for (const key of keys) if (!taken.has(key)) follow(key);  // a loop of nodes
    return runs;
  }

  // ---- Words

  function valueOf(scene, key) {
    const node = scene.nodes.get(key);
    return node.kind === 'more' ? node.text : `[${node.text}]`;
  }

  // A node named as the reader sees it now.
  function nodeInWords(scene, key, chain) {
    if (key == null) return 'null';
    if (!scene.nodes.has(key)) return 'a node not drawn';
    const node = scene.nodes.get(key);
    const place = chain.indexOf(key);
    if (node.kind === 'more') return `the ${scene.list.more} more nodes`;
    if (scene.released.has(key)) return `the released node ${valueOf(scene, key)}`;
    if (place < 0) return `the node ${valueOf(scene, key)} apart from the chain`;
    // A node with no position is among the nodes that the box stands for.
    const position = scene.positions.get(key);
    if (position == null) {
      return `the node ${valueOf(scene, key)} among the ${scene.list.more} more nodes`;
    }
    return `node ${position} ${valueOf(scene, key)}`;
  }

  // A moment in words, for the drawing's text alternative.
  function describeScene(scene) {
    const chain = scene.chain;
    const values = (keys) => keys.map((key) => valueOf(scene, key)).join(', ');
    const head = headOf(scene);
    let opening = 'The chain is empty: head is null.';
    if (head != null) {
      opening = `The chain is empty: head points to ${nodeInWords(scene, head, chain)}.`;
    }
    const sentences = [chain.length === 0 ? opening
      : `The chain from head: ${values(chain)}, then ${
        nodeInWords(scene, scene.links.get(chain[chain.length - 1]) ?? null, chain)}.`];
    for (const run of runsOf(scene, chain)) {
      run.keys = run.keys.filter((key) => !scene.released.has(key));
      if (run.keys.length === 0) continue;
      const end = scene.nodes.has(run.end) && chain.includes(run.end)
        ? 'linked to ' + nodeInWords(scene, run.end, chain) : 'then null';
      sentences.push(`Apart from the chain: ${values(run.keys)}, ${end}.`);
    }
    if (scene.released.size > 0) sentences.push(`Released now: ${values([...scene.released])}.`);
    const pointers = scene.pointers.map((pointer) => {
      const where = pointer.node == null ? 'is null' : 'points to ' +
        nodeInWords(scene, pointer.node, chain);
      return `${pointer.name} (${pointer.whose}) ${where}`;
    });
    if (pointers.length > 0) sentences.push(pointers.join('; ') + '.');
    return sentences.join(' ');
  }

  // The list at rest in words.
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

  // ---- Layout

  // The box of the chain that a node apart stands after: the one that it
  // was near, or the one that the node it was near was near, and so on.
  function anchorOf(scene, key, placed) {
    let anchor = scene.near.get(key);
    for (let hops = 0; anchor != null && !placed.has(anchor) && hops < scene.nodes.size;
      hops += 1) {
      anchor = scene.near.get(anchor);
    }
    return anchor;
  }

  // Places every box: the chain in rows of the drawing's width, each run
  // apart in a lane over the row it belongs to, wrapped when it is wider.
  // Heights are set afterwards, once the pointers' room is known.
  function layout(scene, width) {
    const chain = scene.chain;
    const texts = [...scene.nodes.values()].filter((node) => node.kind === 'node')
      .map((node) => node.text.length);
    const nodeWidth = Math.max(2, ...texts) * charWidth + 20 + nextWidth;
    const itemOf = (key) => {
      const node = scene.nodes.get(key);
      return {key, kind: node.kind, text: node.text,
        width: node.kind === 'more' ? node.text.length * charWidth + 20 : nodeWidth,
        ghost: scene.released.has(key)};
    };
    const nullMark = (owner) => ({key: 'null', kind: 'null', text: 'null', owner,
      width: nullWidth});
    const edges = [];  // {from, to, wrap}
    const rows = [];   // each {chain: band, lanes: [band]}; a band: {items}
    const byKey = new Map();

    // The chain, wrapped into rows.
    const chainItems = chain.map(itemOf);
    // The chain ends in null, or in a next that holds a node apart (the code
    // has not yet told the chain apart from it).
    const last = chain[chain.length - 1];
    const beyond = last === undefined ? null : scene.links.get(last);
    if (beyond == null || !scene.nodes.has(beyond)) chainItems.push(nullMark(last ?? 'head'));
    let band = {items: [], lane: false};
    rows.push({chain: band, lanes: []});
    let x = left + headRoom;
    chainItems.forEach((item, index) => {
      const spacing = item.kind === 'null' && index > 0 ? nullGap : gap;
      if (index > 0) x += spacing;
      // The chain's null mark may take the margin rather than a row of its own.
      const room = index + 1 < chainItems.length ? wrapRoom : 2 - left;
      if (band.items.length > 0 && x + item.width + room > width - left) {
        band = {items: [], lane: false};
        rows.push({chain: band, lanes: []});
        x = left + wrapIndent;
      }
      item.band = band;
      item.x = x;
      item.row = rows.length - 1;
      band.items.push(item);
      if (item.kind !== 'null') byKey.set(item.key, item);
      if (index > 0) {
        const before = chainItems[index - 1];
        edges.push({from: before, to: item, wrap: before.band !== band});
      }
      x += item.width;
    });

    // The runs apart: each near the chain's box that it links to, else
    // where it was, else at the row's start.
    const runs = runsOf(scene, chain);
    const placed = runs.map((run) => {
      const items = run.keys.map(itemOf);
      const ends = run.end == null || !scene.nodes.has(run.end);
      // A released node has no next left to draw.
      const last = items[items.length - 1];
      if (ends && !last.ghost) items.push(nullMark(last.key));
      const runWidth = items.reduce((sum, item) => sum + item.width, 0) +
        items.slice(1).reduce((sum, item) => sum + (item.kind === 'null' ? nullGap : gap), 0);
      const into = byKey.get(run.end);  // only the chain is placed yet
      const after = byKey.get(anchorOf(scene, run.keys[0], byKey));
      let row = 0;
      let wanted = left + headRoom - nodeWidth / 2 - gap / 2;
      if (into) {
        row = into.row;
        wanted = into.x + 20 - runWidth;
      } else if (after) {
        row = after.row;
        wanted = after.x + after.width + gap / 2 - nodeWidth / 2;
      }
      return {run, items, runWidth, row, wanted};
    });
    placed.sort((one, two) => one.wanted - two.wanted);
    const usable = width - 2 * left;
    for (const run of placed) {
      const {lanes} = rows[run.row];
      // Pieces of the run, each as wide as the drawing at most.
      const pieces = [[]];
      let pieceWidth = 0;
      run.items.forEach((item, index) => {
        const spacing = item.kind === 'null' ? nullGap : gap;
        const piece = pieces[pieces.length - 1];
        const extra = piece.length > 0 ? spacing + item.width : item.width;
        const room = index + 1 < run.items.length ? wrapRoom : 0;
        if (piece.length > 0 && pieceWidth + extra + room > usable - wrapIndent) {
          pieces.push([item]);
          pieceWidth = item.width;
        } else {
          piece.push(item);
          pieceWidth += extra;
        }
      });
      const laneFor = (from, to) => lanes.find((lane) => lane.items.every((item) =>
        item.x + item.width + gap <= from || to + gap <= item.x));
      pieces.forEach((piece, index) => {
        const span = piece.reduce((sum, item) => sum + item.width, 0) +
          piece.slice(1).reduce((sum, item) => sum + (item.kind === 'null' ? nullGap : gap), 0);
        let start = index === 0 && pieces.length === 1
          ? Math.min(Math.max(left, run.wanted), width - left - span) : left + wrapIndent;
        if (index === 0 && pieces.length > 1) start = left;
        let lane = pieces.length === 1 ? laneFor(start, start + span) : null;
        if (!lane) {
          lane = {items: [], lane: true};
          lanes.push(lane);
        }
        let at = start;
        piece.forEach((item, place) => {
          if (place > 0) at += item.kind === 'null' ? nullGap : gap;
          item.x = at;
          item.band = lane;
          item.row = run.row;
          lane.items.push(item);
          at += item.width;
        });
      });
      run.items.forEach((item, index) => {
        if (item.kind !== 'null') byKey.set(item.key, item);
        if (index > 0) {
          const before = run.items[index - 1];
          edges.push({from: before, to: item, wrap: before.band !== item.band});
        }
      });
    }
    // The chain's last next into a node apart; a run's last next into a box
    // of the chain, or of another run.
    const into = byKey.get(beyond);
    if (into && chainItems[chainItems.length - 1].kind !== 'null') {
      edges.push({from: chainItems[chainItems.length - 1], to: into, wrap: false});
    }
    for (const run of placed) {
      const last = run.items[run.items.length - 1];
      const to = byKey.get(run.run.end);
      if (last.kind !== 'null' && to && to !== last) edges.push({from: last, to, wrap: false});
    }
    return {rows, byKey, edges, nodeWidth, chain,
      chainNull: chainItems.find((item) => item.kind === 'null'), first: chainItems[0]};
  }

  // Where a pointer's arrow meets an item: the middle of a node's value.
  function middleX(item) {
    return item.x + (item.width - (item.kind === 'node' ? nextWidth : 0)) / 2;
  }

  // Chooses for each box with pointers over it the lowest height where
  // their names cross no other names and no other arrow; gives the number
  // of heights used.
  function placePointers(groups, width) {
    const placed = [];  // {slot, from, to, x}
    const fits = (slot, from, to, x) => placed.every((other) =>
      (other.slot === slot ? other.to + 6 < from || to + 6 < other.from
        : other.slot < slot ? x < other.from || x > other.to
          : other.x < from || other.x > to));
    let slots = 0;
    for (const group of groups.sort((one, two) => middleX(one.item) - middleX(two.item))) {
      const x = middleX(group.item);
      const labelWidth = group.labels.join(', ').length * charWidth;
      const from = Math.min(Math.max(2, x - labelWidth / 2), width - labelWidth - 2);
      const to = from + labelWidth;
      let slot = 0;
      while (!fits(slot, from, to, x)) slot += 1;
      placed.push({slot, from, to, x});
      group.slot = slot;
      group.labelStart = from;
      slots = Math.max(slots, slot + 1);
    }
    return slots;
  }

  const pointerLabel = (scene, pointer) =>
    (scene.playground.has(pointer.name) ? 'playground: ' : '') + pointer.name;

  // Sets every band's height from top to bottom: the pointers' room over
  // it (and a released node's line), its boxes, and under a row of the
  // chain its positions and the tail handle.
  function placeBands(layout, scene, width) {
    const {rows, byKey, first, chainNull} = layout;
    const tailKey = (scene.pointers.find((pointer) => pointer.name === 'tail') || {}).node;
    const over = new Map();  // band -> [{item, labels, pointers}]
    const loose = [];
    let tailItem = null;
    let headItem = null;
    for (const pointer of scene.pointers) {
      let item = pointer.node == null ? null : byKey.get(pointer.node);
      const handle = pointer.name === 'head' || pointer.name === 'tail';
      if (pointer.node == null && handle && chainNull) item = chainNull;
      if (!item) {
        loose.push(pointer);
      } else if (pointer.name === 'tail' && pointer.node === tailKey && !item.band.lane &&
        !tailItem) {
        tailItem = {item, pointer};
      } else if (pointer.name === 'head' && item === first && !headItem) {
        headItem = {item, pointer};
      } else {
        if (!over.has(item.band)) over.set(item.band, new Map());
        const groups = over.get(item.band);
        if (!groups.has(item)) groups.set(item, {item, labels: [], pointers: []});
        groups.get(item).labels.push(pointerLabel(scene, pointer));
        groups.get(item).pointers.push(pointer);
      }
    }
    let y = margin;
    const groupsOf = [];
    for (const row of rows) {
      for (const band of [...row.lanes, row.chain]) {
        const groups = [...(over.get(band) || new Map()).values()];
        const slots = placePointers(groups, width);
        y += slots * pointerPitch + (slots > 0 ? 8 : 0);
        band.y = y;
        for (const item of band.items) item.y = y;
        for (const group of groups) {
          group.labelY = y - 10 - group.slot * pointerPitch;
          groupsOf.push(group);
        }
        const under = band.items.some((item) => item.ghost && !releaseBeside(scene, item, width));
        y += boxHeight + (band === row.chain ? 0 : margin + 4) + (under ? releaseRoom : 0);
      }
      y += row.chain.items.includes(tailItem && tailItem.item) ? tailRoom : positionRoom;
    }
    // The pointers to no node, in lines of the drawing's width.
    let x = left;
    const placedLoose = loose.map((pointer) => {
      const words = looseWords(scene, pointer);
      const wide = words.length * charWidth;
      if (x > left && x + wide > width - left) {
        x = left;
        y += looseRoom;
      }
      const place = {pointer, words, x, y: y + 19};
      x += wide + 2 * charWidth;
      return place;
    });
    if (loose.length > 0) y += looseRoom + 6;
    return {groups: groupsOf, loose: placedLoose, tailItem, headItem, height: y};
  }

  // ---- Drawing

  const releaseLine = (scene, item) => (scene.releaseText.get(item.key) || '').trim();

  // A released node's line goes beside it when nothing stands there.
  function releaseBeside(scene, item, width) {
    const end = item.x + item.width + 8 + releaseLine(scene, item).length * releaseCharWidth;
    return end < width - 4 && item.band.items.every((other) => other.x + other.width <= item.x ||
      other.x > end || other === item);
  }

  function drawBox(group, item, className) {
    const box = element('g', {class: className}, group);
    box.dataset.key = item.key;
    element('rect', {x: item.x, y: item.y, width: item.width, height: boxHeight, rx: 5,
      class: 'box'}, box);
    if (item.kind === 'node') {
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

  // One next, from its field to the box that it holds: straight to a box
  // beside it, as two short arrows when the boxes are rows apart, else
  // round the boxes in between.
  function drawLink(group, edge, className) {
    const {from, to} = edge;
    const startX = from.x + from.width - nextWidth / 2;
    const startY = from.y + boxHeight / 2;
    const link = element('g', {class: 'link-group'}, group);
    link.dataset.from = from.key;
    link.dataset.to = to.kind === 'null' ? 'null' : to.key;
    element('circle', {cx: startX, cy: startY, r: 3, class: 'link-start'}, link);
    const paths = [];
    const spacing = to.kind === 'null' ? nullGap : gap;
    if (edge.wrap) {
      const endX = from.x + from.width + wrapRoom - 14;
      paths.push(`M${startX},${startY} H${endX}`);
      text(link, endX + 2, startY + 5, '\u2026', 'wrap-mark', 'start');
      const toY = to.y + boxHeight / 2;
      text(link, to.x - wrapIndent, toY + 5, '\u2026', 'wrap-mark', 'start');
      paths.push(`M${to.x - wrapIndent + 12},${toY} H${to.x - 2}`);
    } else if (to.y === from.y && to.x > from.x && to.x - (from.x + from.width) <= spacing + 1) {
      paths.push(`M${startX},${startY} H${to.x - 2}`);
    } else if (to.y === from.y && to.x > from.x) {
      paths.push(`M${startX},${startY} V${from.y - 8} H${to.x + 10} V${to.y - 2}`);
    } else if (to.y > from.y) {
      // Down from a node apart into the box under it.
      const downX = startX > to.x + 4 && startX < to.x + to.width - 4 ? startX
        : Math.min(Math.max(startX + 10, to.x + 10), to.x + to.width - 10);
      paths.push(downX === startX ? `M${startX},${startY} V${to.y - 2}`
        : `M${startX},${startY} H${downX} V${to.y - 2}`);
    } else if (to.y < from.y) {
      // Up into a node apart, through the gap after the box.
      const gapX = from.x + from.width + gap / 2;
      paths.push(gapX > to.x && gapX < to.x + to.width
        ? `M${startX},${startY} H${gapX} V${to.y + boxHeight + 2}`
        : `M${startX},${startY} H${gapX} V${to.y + boxHeight / 2} H${to.x - 2}`);
    } else {
      // Back along the same band: under the boxes.
      const bottom = from.y + boxHeight;
      paths.push(`M${startX},${startY} V${bottom + 16} H${middleX(to)} V${bottom + 2}`);
    }
    for (const d of paths) {
      element('path', {d, class: className, 'marker-end': 'url(#arrow)'}, link);
    }
  }

  function pointerGroup(parent, scene, pointer, classes) {
    const group = element('g', {class: 'pointer ' + classes +
      (scene.playground.has(pointer.name) ? ' playground' : '')}, parent);
    group.dataset.name = pointer.name;
    group.dataset.target = pointer.node ?? 'null';
    group.dataset.whose = pointer.whose;
    return group;
  }

  // A pointer's name, with its title: the name and whose pointer it is.
  function pointerName(group, scene, pointer, x, y, label, anchor) {
    const name = element('g', {class: 'pointer-name'}, group);
    element('title', {}, name).textContent = `${pointer.name}, ${pointer.whose}`;
    return text(name, x, y, label, 'handle-name', anchor);
  }

  function pointerClass(name) {
    return name === 'head' || name === 'tail' ? `handle ${name}-label` : 'variable';
  }

  // The pointers on one box: their names side by side over it, one arrow
  // down to it.
  function drawPointersAbove(parent, scene, group) {
    const {item, pointers, labels, labelY} = group;
    const x = middleX(item);
    let nameX = group.labelStart;
    pointers.forEach((pointer, index) => {
      const shape = pointerGroup(parent, scene, pointer, pointerClass(pointer.name));
      const label = index + 1 < labels.length ? labels[index] + ',' : labels[index];
      pointerName(shape, scene, pointer, nameX, labelY, label, 'start');
      nameX += (label.length + 1) * charWidth;
      if (index === 0) {
        element('path', {d: `M${x},${labelY + 6} V${item.y - 3}`, class: 'handle-arrow',
          'marker-end': 'url(#arrow)'}, shape);
      }
    });
  }

  // The head handle on the first box of the chain: to its left.
  function drawHeadBeside(parent, scene, {item, pointer}) {
    const head = pointerGroup(parent, scene, pointer, 'handle head-label');
    const y = item.y + boxHeight / 2;
    pointerName(head, scene, pointer, item.x - headRoom + 4, y + 5, pointerLabel(scene, pointer),
      'start');
    element('path', {d: `M${item.x - headRoom + 4 + 4 * charWidth + 4},${y} H${item.x - 3}`,
      class: 'handle-arrow', 'marker-end': 'url(#arrow)'}, head);
  }

  function drawTail(parent, scene, {item, pointer}, width) {
    const {list} = scene;
    const stale = item.kind !== 'null' && (scene.links.get(item.key) != null ||
      (item.kind === 'more' && !scene.tailOnLast));
    const tail = pointerGroup(parent, scene, pointer, 'handle tail-label' +
      (stale ? ' stale' : ''));
    const x = middleX(item);
    const bottom = item.y + boxHeight;
    element('path', {d: `M${x},${bottom + 42} V${bottom + 20}`, class: 'handle-arrow',
      'marker-end': stale ? 'url(#arrow-stale)' : 'url(#arrow)'}, tail);
    pointerName(tail, scene, pointer, x, bottom + 56, pointerLabel(scene, pointer));
    let detail = '';
    if (item.kind === 'more' && list.tail > list.values.length) {
      detail = `node ${list.tail}: [${list.tail_value}]`;
    }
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

  const looseWords = (scene, pointer) => pointerLabel(scene, pointer) +
    (pointer.node == null ? ' = null' : ' = a node not drawn');

  // A pointer to no node: its name and null, under the drawing.
  function drawLoose(parent, scene, loose) {
    for (const {pointer, words, x, y} of loose) {
      const shape = pointerGroup(parent, scene, pointer, pointerClass(pointer.name) + ' loose');
      pointerName(shape, scene, pointer, x, y, words, 'start');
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

  // Draws a scene (restingScene's, or a moment that the player made of it).
  function draw(svg, scene, width) {
    [gap, nullGap] = width < narrow ? [26, 18] : [36, 22];
    const laid = layout(scene, width);
    const bands = placeBands(laid, scene, width);
    prepare(svg, width, bands.height);

    const links = element('g', {class: 'links'}, svg);
    for (const edge of laid.edges) {
      if (edge.from.ghost || edge.to.ghost || edge.from.key === edge.to.key) continue;
      drawLink(links, edge, scene.changed.has(edge.from.key) ? 'link changed' : 'link');
    }

    const nodes = element('g', {class: 'nodes'}, svg);
    const tailKey = bands.tailItem && bands.tailItem.item.key;
    for (const row of laid.rows) {
      for (const band of [...row.lanes, row.chain]) {
        for (const item of band.items) {
          let className = item.kind;
          if (item.kind === 'node' && scene.allocated.has(item.key) && band.lane) {
            className += ' new-node';
          }
          if (item.ghost) className += ' ghost';
          if (item.kind === 'node' && item.key === tailKey) className += ' tail-node';
          const box = drawBox(nodes, item, className);
          if (band.lane) box.dataset.apart = 'true';
          if (item.kind === 'null') box.dataset.owner = item.owner;
          const position = item.ghost ? null : scene.positions.get(item.key);
          if (!band.lane && item.kind === 'node' && position != null) {
            box.dataset.position = position;
            text(box, item.x + 3, item.y + boxHeight + 14, String(position), 'position', 'start');
          }
          if (item.ghost) {
            const line = releaseLine(scene, item);
            if (releaseBeside(scene, item, width)) {
              text(box, item.x + item.width + 8, item.y + boxHeight / 2 + 4, line, 'release-text',
                'start');
            } else {
              const lineX = Math.min(item.x, width - 4 - line.length * releaseCharWidth);
              text(box, Math.max(left, lineX), item.y + boxHeight + 14, line, 'release-text',
                'start');
            }
          }
        }
      }
    }

    const pointers = element('g', {class: 'pointers'}, svg);
    if (bands.headItem) drawHeadBeside(pointers, scene, bands.headItem);
    if (bands.tailItem) drawTail(pointers, scene, bands.tailItem, width);
    for (const group of bands.groups) drawPointersAbove(pointers, scene, group);
    drawLoose(pointers, scene, bands.loose);
  }

  // A standalone copy of what the SVG shows, for any SVG renderer, not only
  // a browser's: each element's computed colours and fonts written on it
  // (no style sheet, no custom properties, lengths without units), each
  // font as the one family that the browser draws with, each arrowhead
  // drawn as a path of its own where its line ends rather than as a marker,
  // and the background a rectangle of the drawing's size in numbers.
  // ImageMagick's own renderer needs each of these: it draws no markers,
  // takes a font-family as one name, stops at a length with "px" in a dash
  // array, outlines what has an opacity of 1, and sizes a rectangle of
  // "100%" after the marker before it.
  const exportedProperties = ['fill', 'stroke', 'stroke-width', 'stroke-dasharray', 'opacity',
    'font-family', 'font-size', 'font-weight', 'font-style'];
  const genericFamilies = ['serif', 'sans-serif', 'monospace', 'cursive', 'fantasy', 'system-ui'];

  // "1.5px" as 1.5, "4px, 3px" as "4 3"; any other value as it is.
  function withoutUnits(value) {
    const lengths = value.split(/\s*,\s*|\s+/);
    if (!lengths.every((length) => /^-?[\d.]+px$/.test(length))) return value;
    return lengths.map((length) => length.slice(0, -2)).join(' ');
  }

  // The family of a font-family list that the browser draws with: the first
  // that it has, known by a sample's width against two fallbacks (a family
  // that a fallback is made of matches it, not both), or the first generic.
  function familyDrawn(list) {
    const context = document.createElement('canvas').getContext('2d');
    const width = (families) => {
      context.font = '32px ' + families;
      return context.measureText('mmmmmmmmmmlli0123456789').width;
    };
    for (const family of list.split(',').map((each) => each.trim())) {
      const name = family.replace(/^["']|["']$/g, '');
      if (genericFamilies.includes(name)) return name;
      if (['monospace', 'serif'].some((fallback) =>
        width(family + ', ' + fallback) !== width(fallback))) {
        return name;
      }
    }
    return list;
  }

  function writeStyle(original, copy, families) {
    const computed = getComputedStyle(original);
    for (const property of exportedProperties) {
      let value = computed.getPropertyValue(property);
      if (property === 'opacity' && value === '1') continue;
      if (property === 'font-family' && value) {
        if (!families.has(value)) families.set(value, familyDrawn(value));
        value = families.get(value);
      }
      if (value) copy.setAttribute(property, withoutUnits(value));
    }
    copy.removeAttribute('class');
  }

  // The arrowhead that a marker puts at the end of a path, as paths of the
  // drawing itself: each of the marker's paths, a polygon of absolute
  // moves and lines as prepare() writes it, carried to where the path ends
  // and turned as its last stretch runs.
  function arrowheadOf(path, marker, families) {
    const length = path.getTotalLength();
    const end = path.getPointAtLength(length);
    const before = path.getPointAtLength(Math.max(0, length - 1));
    const angle = Math.atan2(end.y - before.y, end.x - before.x) * 180 / Math.PI;
    const box = marker.viewBox.baseVal;
    const scale = box && box.width > 0 ? marker.markerWidth.baseVal.value / box.width : 1;
    const place = new DOMMatrix().translateSelf(end.x, end.y).rotateSelf(angle)
      .scaleSelf(scale).translateSelf(-marker.refX.baseVal.value, -marker.refY.baseVal.value);
    return [...marker.querySelectorAll('path')].map((shape) => {
      const d = shape.getAttribute('d').replace(/(-?[\d.]+)[ ,](-?[\d.]+)/g, (match, x, y) => {
        const point = new DOMPoint(Number(x), Number(y)).matrixTransform(place);
        return `${+point.x.toFixed(2)},${+point.y.toFixed(2)}`;
      });
      const head = element('path', {d});
      writeStyle(shape, head, families);
      return head;
    });
  }

  function standalone(svg) {
    const copy = svg.cloneNode(true);
    const originals = [svg, ...svg.querySelectorAll('*')];
    const copies = [copy, ...copy.querySelectorAll('*')];
    const families = new Map();
    originals.forEach((original, index) => {
      writeStyle(original, copies[index], families);
      const marker = original.getAttribute('marker-end');
      const id = marker && /^url\(#(.+)\)$/.exec(marker);
      if (!id) return;
      copies[index].removeAttribute('marker-end');
      copies[index].after(...arrowheadOf(original, svg.querySelector('#' + CSS.escape(id[1])),
        families));
    });
    copy.querySelector('defs').remove();
    copy.setAttribute('xmlns', svgNamespace);
    copy.removeAttribute('role');
    copy.removeAttribute('aria-labelledby');
    copy.removeAttribute('id');
    const {width, height} = svg.viewBox.baseVal;
    copy.prepend(element('rect', {x: 0, y: 0, width, height, stroke: 'none',
      fill: getComputedStyle(svg.parentElement).backgroundColor}));
    return '<?xml version="1.0" encoding="UTF-8"?>\n' +
      new XMLSerializer().serializeToString(copy) + '\n';
  }

  return {draw, restingScene, copyScene, describe, describeScene, standalone};
})();
