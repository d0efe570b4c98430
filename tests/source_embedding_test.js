// The list's source as the page shows it (web/embed_source.cmake): the real
// file without its trace points and the line that includes their header,
// each line kept as it is, under its number; and a small file of awkward
// lines, to check the escaping.
//
//   node source_embedding_test.js CMAKE SCRIPT SOURCE WORK_DIR
'use strict';
const assert = require('node:assert/strict');
const childProcess = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const vm = require('node:vm');

const [cmake, script, source, workDir] = process.argv.slice(2);
const traceHeader = 'linked_list_trace_points.hpp';
fs.mkdirSync(workDir, {recursive: true});

// Runs the script on `input` and returns the script's output, raw and as the page sees it.
function embed(input) {
    const output = path.join(workDir, path.basename(input) + '.js');
    childProcess.execFileSync(cmake, ['-DSOURCE=' + input, '-DTRACE_HEADER=' + traceHeader,
                                      '-DOUTPUT=' + output, '-P', script], {stdio: 'inherit'});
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
    // What is left out: trace statements, the line that includes their
    // header, and a blank line after another.
    const leftOut = fileLines.map((text, index) => ({number: index + 1, text}))
        .filter(({number, text}) => !shown.has(number) && !(number === fileLines.length && text === ''))
        .filter(({text}) => !/^\s*TRACE\(.*\);$/.test(text));
    assert.deepEqual(leftOut.map(({text}) => text).filter((text) => text !== ''),
                     [`#include "${traceHeader}"`]);
});

// Awkward lines: quotes, backslashes, semicolons, a bracket left open, blank
// lines, a tab, a control character, CR LF, characters outside ASCII (one
// outside the Basic Multilingual Plane), and trace points in a file that the
// script has not seen, with a comment of their own and one of the code's.
const awkward = [
    '// The code\'s own comment stays.',
    '#include "linked_list_trace_points.hpp"',
    '',
    '#if defined(LINKED_LIST_TRACE)',
    '#endif',
    '',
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
    assert.deepEqual(written.embedded.lines,
        [1, 3, 4, 5, 6, 8, 9, 11, 12, 14, 15].map((number) => [number, awkwardLines[number - 1]]));
});
