// The typing method's page script: the answer is blurred while the user types it; Return compares
// the typed text with the answer and reveals it, then 1, 2 or 3 rate the card (the suggested
// rating is marked). Below the typed answer the page then shows the comparison: the answer, with
// what was typed wrong struck out (del) where it was typed and what was left out marked (ins) where
// it belongs. Letter by letter compares single characters (a run of white space is one); word by
// word compares whole words, so a word with one wrong letter is wrong as a whole. The ignored
// characters (kept in the deck's settings as typed, each character escaped with a backslash) are
// left out of both texts before comparing, as are case and surrounding spaces. The typed and the
// card's texts reach the comparison only as text nodes.
// The typed answer holds at most MAX_TYPED_ANSWER_LENGTH characters, however it is typed (keys,
// the special-characters panel, a remote control): text beyond that is dropped.
(function () {
    'use strict';

    var MAX_TYPED_ANSWER_LENGTH = 2000;

    var native = null;
    var cards = null;
    var letterByLetter = true;
    var ignored = '';

    function unescapeIgnored(text) {
        return typeof text === 'string' ? text.replace(/\\(.)/g, '$1') : '';
    }
    function escapeIgnored(text) {
        return text.replace(/(.)/g, '\\$1');
    }

    // --- Comparing

    // The alignment of longer texts would take too long and too much memory: past this many cells
    // ((answer units + 1) x (typed units + 1), after their common start and end), the differing
    // middle is shown as typed wrong and left out as a whole.
    var MAX_ALIGNMENT_CELLS = 1000000;

    var graphemes = typeof Intl === 'object' && typeof Intl.Segmenter === 'function'
        ? new Intl.Segmenter(undefined, { granularity: 'grapheme' }) : null;
    function charactersOf(text) {
        if (!graphemes)
            return Array.from(text);
        return Array.from(graphemes.segment(text), function (piece) { return piece.segment; });
    }
    // What a unit is compared by: lower case, without the ignored characters; empty for a unit that
    // is not compared at all.
    function keyOf(piece) {
        var lowered = /^\s+$/.test(piece) ? ' ' : piece.toLocaleLowerCase();
        var ignoredKeys = ignored.toLocaleLowerCase();
        return Array.from(lowered).filter(function (c) { return ignoredKeys.indexOf(c) < 0; }).join('');
    }
    // The units of a text: its characters (a run of white space as one) or its words.
    function unitsOf(text, byLetter) {
        var trimmed = String(text).normalize('NFC').trim();
        var pieces = [];
        if (byLetter) {
            trimmed.split(/(\s+)/).forEach(function (part, i) {
                if (i % 2 === 1)
                    pieces.push(part);
                else
                    charactersOf(part).forEach(function (character) { pieces.push(character); });
            });
        } else {
            pieces = trimmed.split(/\s+/).filter(function (word) { return word.length > 0; });
        }
        return pieces.map(function (piece) { return { text: piece, key: keyOf(piece) }; });
    }
    function comparedIndexes(units) {
        var indexes = [];
        units.forEach(function (unit, i) {
            if (unit.key.length > 0)
                indexes.push(i);
        });
        return indexes;
    }
    // The steps from the answer to the typed text over the compared units, in order: same (both),
    // missing (answer only) or wrong (typed only); the most units the same (longest common
    // subsequence).
    function alignment(answer, typed) {
        var a = comparedIndexes(answer);
        var t = comparedIndexes(typed);
        var same = function (i, j) { return answer[a[i]].key === typed[t[j]].key; };
        var start = 0;
        while (start < a.length && start < t.length && same(start, start))
            ++start;
        var endA = a.length;
        var endT = t.length;
        while (endA > start && endT > start && same(endA - 1, endT - 1)) {
            --endA;
            --endT;
        }
        var steps = [];
        var i;
        var j;
        for (i = 0; i < start; ++i)
            steps.push({ kind: 'same', a: a[i], t: t[i] });
        var n = endA - start;
        var m = endT - start;
        if ((n + 1) * (m + 1) > MAX_ALIGNMENT_CELLS) {
            for (j = start; j < endT; ++j)
                steps.push({ kind: 'wrong', t: t[j] });
            for (i = start; i < endA; ++i)
                steps.push({ kind: 'missing', a: a[i] });
        } else {
            // rest[x * (m + 1) + y]: the most units the same from answer unit x and typed unit y on.
            var width = m + 1;
            var rest = new Uint32Array((n + 1) * width);
            for (var x = n - 1; x >= 0; --x) {
                for (var y = m - 1; y >= 0; --y) {
                    rest[x * width + y] = same(start + x, start + y) ? rest[(x + 1) * width + y + 1] + 1
                        : Math.max(rest[(x + 1) * width + y], rest[x * width + y + 1]);
                }
            }
            i = 0;
            j = 0;
            while (i < n || j < m) {
                if (i < n && j < m && same(start + i, start + j)) {
                    steps.push({ kind: 'same', a: a[start + i++], t: t[start + j++] });
                } else if (j >= m || (i < n && rest[(i + 1) * width + j] >= rest[i * width + j + 1])) {
                    steps.push({ kind: 'missing', a: a[start + i++] });
                } else {
                    steps.push({ kind: 'wrong', t: t[start + j++] });
                }
            }
        }
        for (i = endA, j = endT; i < a.length; ++i, ++j)
            steps.push({ kind: 'same', a: a[i], t: t[j] });
        return { steps: steps, compared: Math.max(a.length, t.length) };
    }
    // The answer and the typed text compared: the share typed right (0 ... 1) and the pieces to
    // show in order, each { kind: same | missing | wrong | ignored, text }. Between two differences
    // what was typed comes before what belongs there; the answer's units that are not compared
    // show as they are.
    function comparison(typed, answer, byLetter) {
        var answerUnits = unitsOf(answer, byLetter);
        var typedUnits = unitsOf(typed, byLetter);
        var aligned = alignment(answerUnits, typedUnits);
        var pieces = [];
        var nextAnswerUnit = 0;
        var missing = [];
        var matches = 0;
        function add(kind, text) {
            var last = pieces[pieces.length - 1];
            if (last && last.kind === kind)
                last.text += (byLetter ? '' : ' ') + text;
            else
                pieces.push({ kind: kind, text: text });
        }
        function answerUpTo(end, kind) {
            for (; nextAnswerUnit < end; ++nextAnswerUnit) {
                var unit = answerUnits[nextAnswerUnit];
                add(unit.key.length > 0 ? kind : 'ignored', unit.text);
            }
        }
        function flushMissing() {
            missing.forEach(function (index) { answerUpTo(index + 1, 'missing'); });
            missing = [];
        }
        aligned.steps.forEach(function (step) {
            if (step.kind === 'wrong') {
                add('wrong', typedUnits[step.t].text);
            } else if (step.kind === 'missing') {
                missing.push(step.a);
            } else {
                flushMissing();
                answerUpTo(step.a + 1, 'same');
                ++matches;
            }
        });
        flushMissing();
        answerUpTo(answerUnits.length, 'ignored');
        return { score: aligned.compared === 0 ? 1 : matches / aligned.compared, pieces: pieces };
    }
    // The comparison into the page, as elements holding text only.
    function showComparison(box, pieces, byLetter) {
        box.textContent = '';
        box.setAttribute('data-match', byLetter ? 'letter' : 'word');
        pieces.forEach(function (piece, i) {
            if (!byLetter && i > 0)
                box.appendChild(document.createTextNode(' '));
            var element = document.createElement(piece.kind === 'wrong' ? 'del' : piece.kind === 'missing' ? 'ins' : 'span');
            element.className = piece.kind;
            element.textContent = piece.text;
            box.appendChild(element);
        });
        box.hidden = false;
    }

    function input() { return document.getElementById('typed-answer'); }
    function comparisonBox() { return document.getElementById('typed-comparison'); }
    // The answer as the page shows it (its text, line breaks included).
    function answerText() {
        return cards && cards.currentCard() ? document.getElementById('card-bottom').innerText || '' : '';
    }
    function compare() {
        var result = comparison(input().value, answerText(), letterByLetter);
        showComparison(comparisonBox(), result.pieces, letterByLetter);
        return result.score;
    }
    function check() {
        if (cards.isRevealed())
            return;
        var result = compare();
        var suggestion = result >= 0.99 ? 'easy' : (result >= 0.5 ? 'unsure' : 'hard');
        var buttons = document.querySelectorAll('#rating-buttons button');
        Array.prototype.forEach.call(buttons, function (button) {
            button.classList.toggle('suggested', button.getAttribute('data-rating') === suggestion);
        });
        document.getElementById('typing-area').setAttribute('data-score', String(Math.round(result * 100)));
        cards.reveal();
    }
    // A setting changed while the comparison shows: show it anew by the new setting.
    function compareAgain() {
        if (cards && cards.isRevealed() && !comparisonBox().hidden)
            compare();
    }

    window.BlurredStudyMethod = {
        setup: function () {
            native = window.lwStudyNative;
            cards = new window.LWStudyCards({
                render: function () {
                    input().value = '';
                    input().disabled = false;
                    document.getElementById('typing-area').removeAttribute('data-score');
                    comparisonBox().hidden = true;
                    comparisonBox().textContent = '';
                    input().focus();
                },
                revealed: function () { input().disabled = true; }
            });
            var ignoredField = document.getElementById('ignored-characters');
            var letter = document.getElementById('match-letter');
            var word = document.getElementById('match-word');
            // The typing settings are read again at every session: the deck may have been read anew.
            function readSettings() {
                Promise.all([native.source('matchLetterByLetter'), native.source('escapedIgnoredCharacters')]).then(function (values) {
                    letterByLetter = values[0] !== false;
                    ignored = unescapeIgnored(values[1]);
                    letter.checked = letterByLetter;
                    word.checked = !letterByLetter;
                    ignoredField.value = ignored;
                });
            }
            letter.addEventListener('change', function () {
                letterByLetter = true;
                native.screen('setStringForUserDefaultsKey', 'letter', 'LWBlurMatchType');
                compareAgain();
            });
            word.addEventListener('change', function () {
                letterByLetter = false;
                native.screen('setStringForUserDefaultsKey', 'word', 'LWBlurMatchType');
                compareAgain();
            });
            ignoredField.addEventListener('change', function () {
                ignored = ignoredField.value;
                native.source('setEscapedIgnoredCharacters', escapeIgnored(ignored));
                compareAgain();
            });
            document.getElementById('reveal-button').addEventListener('click', check);
            window.lwStudyMethod = {
                nextCard: function () { cards.next(); },
                previousCard: function () { cards.previous(); },
                reveal: function () { check(); },
                rateCard: function (rating) { cards.rate(rating); },
                typeLetter: function (text) {
                    var field = input();
                    if (typeof text !== 'string' || field.disabled)
                        return;
                    var room = MAX_TYPED_ANSWER_LENGTH - field.value.length;
                    if (room > 0)
                        field.value += text.slice(0, room);
                },
                deleteBackward: function () {
                    if (!input().disabled)
                        input().value = input().value.slice(0, -1);
                },
                insertSpecialCharactersAsTypedText: function (text) {
                    var field = input();
                    if (typeof text !== 'string' || field.disabled)
                        return;
                    var start = field.selectionStart == null ? field.value.length : field.selectionStart;
                    var end = field.selectionEnd == null ? start : field.selectionEnd;
                    text = text.slice(0, Math.max(0, MAX_TYPED_ANSWER_LENGTH - (field.value.length - (end - start))));
                    field.value = field.value.slice(0, start) + text + field.value.slice(end);
                    field.selectionStart = field.selectionEnd = start + text.length;
                    field.focus();
                },
                stopAndShowSessionSummary: function () { cards.stopAndShowSummary(); },
                speakOrPauseTopEditorText: function () { cards.speak('top'); },
                speakOrPauseBottomEditorText: function () { cards.speak('bottom'); },
                indexOfCurrentlyPresentedCard: function () { return cards.index(); },
                // In the answer field Return checks the answer; once revealed, the study keys work there too.
                handleKey: function (event) {
                    if (event.target !== input())
                        return false;
                    if (event.key === 'Enter') {
                        if (cards.isRevealed())
                            cards.next();
                        else
                            check();
                        return true;
                    }
                    return false;
                },
                startSession: function (number, start) {
                    cards.startSession(number, start);
                    readSettings();
                }
            };
        }
    };
})();
