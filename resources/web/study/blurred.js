// The typing method's page script: the answer is blurred while the user types it; Return compares
// the typed text with the answer and reveals it, then 1, 2 or 3 rate the card (the suggested
// rating is marked). Letter by letter counts matching letters in place; word by word counts whole
// words. The ignored characters (kept in the deck's settings as typed, each character escaped with
// a backslash) are left out of both texts before comparing, as are case and surrounding spaces.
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
    function normalized(text) {
        var result = '';
        var lowered = String(text).toLocaleLowerCase().trim().replace(/\s+/g, ' ');
        for (var i = 0; i < lowered.length; ++i) {
            if (ignored.indexOf(lowered[i]) < 0)
                result += lowered[i];
        }
        return result;
    }
    // The share of the answer that was typed right, 0 ... 1.
    function score(typed, answer) {
        var a = normalized(answer);
        var t = normalized(typed);
        if (a.length === 0)
            return t.length === 0 ? 1 : 0;
        if (letterByLetter) {
            var same = 0;
            for (var i = 0; i < a.length; ++i) {
                if (t[i] === a[i])
                    ++same;
            }
            return same / Math.max(a.length, t.length);
        }
        var words = a.split(' ');
        var typedWords = t.split(' ');
        var found = words.filter(function (word) { return typedWords.indexOf(word) >= 0; }).length;
        return found / words.length;
    }

    function input() { return document.getElementById('typed-answer'); }
    function answerText() {
        var card = cards && cards.currentCard();
        if (!card)
            return '';
        var holder = document.createElement('div');
        holder.innerHTML = card.bottom;
        return holder.textContent || '';
    }
    function check() {
        if (cards.isRevealed())
            return;
        var result = score(input().value, answerText());
        var suggestion = result >= 0.99 ? 'easy' : (result >= 0.5 ? 'unsure' : 'hard');
        var buttons = document.querySelectorAll('#rating-buttons button');
        Array.prototype.forEach.call(buttons, function (button) {
            button.classList.toggle('suggested', button.getAttribute('data-rating') === suggestion);
        });
        document.getElementById('typing-area').setAttribute('data-score', String(Math.round(result * 100)));
        cards.reveal();
    }

    window.BlurredStudyMethod = {
        setup: function () {
            native = window.lwStudyNative;
            cards = new window.LWStudyCards({
                render: function () {
                    input().value = '';
                    input().disabled = false;
                    document.getElementById('typing-area').removeAttribute('data-score');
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
            });
            word.addEventListener('change', function () {
                letterByLetter = false;
                native.screen('setStringForUserDefaultsKey', 'word', 'LWBlurMatchType');
            });
            ignoredField.addEventListener('change', function () {
                ignored = ignoredField.value;
                native.source('setEscapedIgnoredCharacters', escapeIgnored(ignored));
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
                startSession: function (number) {
                    cards.startSession(number);
                    readSettings();
                }
            };
        }
    };
})();
