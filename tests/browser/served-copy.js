// What the tests that edit a served copy of the twin panel (servedCopy of layout-helpers.js)
// share besides: the end of each test, and the lines of the copy's file as it is written.
const { expect } = require('@playwright/test');
const { endServedCopy } = require('./layout-helpers');

// The end of a test on a served copy: its bench stopped, the copy removed, and the page's
// console found clean.
async function endCheckedCopy({ bench, copy, consoleProblems }) {
  await endServedCopy({ bench, copy });
  expect(consoleProblems, 'the console stays clean').toEqual([]);
}

// A configuration's bytes in its lines, as the twin's CRLF lines are written.
const lines = (bytes) => bytes.toString('latin1').split('\r\n');

module.exports = { endCheckedCopy, lines };
