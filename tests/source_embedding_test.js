// The list's source as the page shows it (web/embed_source.cmake): the real
// file without its trace points, each line kept as it is, under its number;
// and a small file of awkward lines, to check the escaping.
//
//   node source_embedding_test.js CMAKE SCRIPT SOURCE WORK_DIR
'use strict';
const assert = require('node:assert/strict');
const childProcess = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const vm = require('node:vm');

const [cmake, script, source, workDir] = process.argv.slice(2);
fs.mkdirSync(workDir, {recursive: true});

// Runs the script on `input` and returns the script's output, raw and as the page sees it.
function embed(input) {
    const output = path.join(workDir, path.basename(input) + '.js');
    childProcess.execFileSync(cmake, ['-DSOURCE=' + input, '-DOUTPUT=' + output, '-P', script],
                              {stdio: 'inherit'});
    const text = fs.readFileSync(output, 'latin1');
    const window = {};
    vm.runInNewContext(text, {window});
    // Copied out of the script's own realm, whose arrays assert would take as foreign.
    return {text, embedded: JSON.parse(JSON.stringify(window.linkedListSource))};
}

function check(name, body) {
    try {
        body();
        console.log('ok: ' + name);
    } catch (error) {
        console.log('FAILED: ' + name);
        throw error;
    }
}

const fileLines = fs.readFileSync(source, 'utf8').split('\n');
const {embedded} = embed(source);

check('each line kept is the file\'s line of that number, in order', () => {
    assert.equal(embedded.file, path.basename(source));
    let previous = 0;
    for (const [number, text] of embedded.lines) {
        assert.ok(number > previous, `line ${number} comes after ${previous}`);
        assert.equal(text, fileLines[number - 1], `line ${number}`);
        previous = number;
    }
});

check('no trace point is left, and the code around them is', () => {
    const shown = new Map(embedded.lines);
    for (const text of shown.values()) {
        assert.doesNotMatch(text, /TRACE/);
    }
    const signature = 'void insert_at_postion(Node*& head, int value, int position)';
    const number = fileLines.indexOf(signature) + 1;
    assert.ok(number > 0, 'the file has ' + signature);
    assert.equal(shown.get(number), signature);
    assert.ok([...shown.values()].some((text) => text.includes(';')), 'semicolons survive');
    assert.ok([...shown.values()].includes(''), 'blank lines survive');
    // What is left out: trace statements, and one run of lines around the
    // #if defined(LINKED_LIST_TRACE) block, from its comment to its #endif
    // (and the blank line after it).
    const leftOut = fileLines.map((text, index) => ({number: index + 1, text}))
        .filter(({number, text}) => !shown.has(number) && !(number === fileLines.length && text === ''))
        .filter(({text}) => !/^\s*TRACE\(.*\);$/.test(text));
    const numbers = leftOut.map(({number}) => number);
    assert.deepEqual(numbers, numbers.map((unused, index) => numbers[0] + index), 'one run');
    const texts = leftOut.map(({text}) => text);
    const block = texts.indexOf('#if defined(LINKED_LIST_TRACE)');
    assert.ok(block > 0, 'the run holds the block and the comment above it');
    assert.ok(texts.slice(0, block).every((text) => text.startsWith('//')));
    assert.match(texts.slice(block).filter((text) => text !== '').at(-1), /^#endif/);
});

// Awkward lines: quotes, backslashes, semicolons, a bracket left open, blank
// lines, a tab, a control character, CR LF, characters outside ASCII (one
// outside the Basic Multilingual Plane), and trace points in a file that the
// script has not seen, with a comment of their own and one of the code's.
const awkward = [
    '// The code\'s own comment stays.',
    '#if defined(LINKED_LIST_TRACE)',
    '#include "trace.hpp"',
    '#endif',
    '',
    '// Only for the TRACE lines:',
    '// they report each statement.',
    '#if defined(LINKED_LIST_TRACE)',
    '#if 1',
    '#endif',
    '#else',
    '#define TRACE(...) 0',
    '#endif',
    '',
    'const char* quoted = "say \\"hi\\"\\n"; int a[] = {1; // [ left open',
    '\t\tTRACE(moved, node);',
    '  TRACE(x); y();',
    '',
    '',
    'const char* mixed =\t"\u00e9\u20ac\ud83d\ude00\u0001\u2028";  \\',
    'last line without an end',
];
const awkwardFile = path.join(workDir, 'awkward.cpp');
fs.writeFileSync(awkwardFile, awkward.join('\n').replace('int a', 'int\r\na'));
const awkwardLines = awkward.join('\n').replace('int a', 'int\na').split('\n');
const written = embed(awkwardFile);

check('awkward lines come back as they were, in ASCII', () => {
    assert.match(written.text, /^[\t\n -~]*$/, 'the script is printable ASCII');
    assert.deepEqual(written.embedded.lines, [
        [1, awkwardLines[0]],
        [2 + 3, ''],
        ...[15, 16, 18, 19, 21, 22].map((number) => [number, awkwardLines[number - 1]]),
    ]);
});
