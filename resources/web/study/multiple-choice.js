// The multiple-choice method's page script: one question at a time with up to six lettered choices.
// A letter (A-F, or a click) chooses; Space (or Enter, or the button) checks the choice and then
// moves on; after the last question, or on Finish, the score summary offers to study the missed
// questions again or to start a new test.
//
// Questions come from CardsDataSource (questionAtIndex ...) as JSON. A multiple-choice card brings
// its whole answer side instead of a list of answers: its choices are the items of the list marked
// "__lW-mA", the right ones ending in "(x)"; they are shown in an order fixed by the question's seed,
// and the rest of the answer side is shown once the answer is checked. Card HTML is parsed in an
// inert document and only inserted as markup; its scripts never run in this world.
//
// Every answer is recorded (awaited) before the page asks for anything that depends on it.
(function () {
    'use strict';

    var RIGHT_ANSWER_MARK = /\s*\(x\)\s*$/;
    var LETTERS = 'ABCDEF';

    // A small seeded generator (mulberry32) so that a card's own choices keep their order for a seed.
    function seededRandom(seed) {
        var state = (seed >>> 0) || 1;
        return function () {
            state = (state + 0x6D2B79F5) >>> 0;
            var t = state;
            t = Math.imul(t ^ (t >>> 15), t | 1);
            t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
            return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
        };
    }

    function stripRightMark(item) {
        var last = item.lastChild;
        while (last && last.nodeType === 1 && last.lastChild)
            last = last.lastChild;
        if (last && last.nodeType === 3 && RIGHT_ANSWER_MARK.test(last.data)) {
            last.data = last.data.replace(RIGHT_ANSWER_MARK, '');
            return true;
        }
        return false;
    }

    // The choices of a multiple-choice card: [{ html, right, position }] in the seed's order, and the
    // answer side without its list.
    function choicesOfCard(answersHTML, seed) {
        var inert = new DOMParser().parseFromString('<body>' + answersHTML + '</body>', 'text/html');
        var list = inert.body.querySelector('ul.__lW-mA, ol.__lW-mA, .__lW-mA');
        var choices = [];
        if (list) {
            Array.prototype.forEach.call(list.children, function (item) {
                if (item.nodeName !== 'LI')
                    return;
                var right = stripRightMark(item);
                choices.push({ html: item.innerHTML, right: right, position: choices.length });
            });
            list.parentNode.removeChild(list);
        }
        var random = seededRandom(seed);
        for (var i = choices.length - 1; i > 0; --i) {
            var j = Math.floor(random() * (i + 1));
            var swap = choices[i];
            choices[i] = choices[j];
            choices[j] = swap;
        }
        return { choices: choices.slice(0, LETTERS.length), rest: inert.body.innerHTML };
    }

    function choicesOfQuestion(question) {
        if (question && typeof question.answersHTML === 'string')
            return choicesOfCard(question.answersHTML, Number(question.randomSeed) || 1);
        var answers = question && Array.isArray(question.answers) ? question.answers : [];
        var right = question && Array.isArray(question.indexesOfCorrectAnswers) ? question.indexesOfCorrectAnswers : [];
        return {
            choices: answers.slice(0, LETTERS.length).map(function (html, position) {
                return { html: String(html), right: right.indexOf(position) >= 0, position: position };
            }),
            rest: ''
        };
    }

    function MultipleChoiceTest() {
        var native = window.lwStudyNative;
        var source = native.source;
        var screen = native.screen;
        var parsed = native.parsed;
        var self = this;
        var count = 0;
        var index = 0;
        var shown = null; // { choices, rest, selected: [], checked: false, shownAt }
        var summary = false;
        var chain = Promise.resolve();

        var stage = document.getElementById('mc-stage');
        var summaryBox = document.getElementById('mc-summary');
        var questionBox = document.getElementById('mc-question');
        var choiceList = document.getElementById('mc-choices');
        var explanation = document.getElementById('mc-explanation');
        var checkButton = document.getElementById('mc-check-button');
        var nextButton = document.getElementById('mc-next-button');

        function queue(step) {
            chain = chain.then(step).catch(function (e) { console.log('JS Error: ' + e); });
            return chain;
        }

        function renderChoices() {
            choiceList.innerHTML = '';
            shown.choices.forEach(function (choice, k) {
                var item = document.createElement('li');
                item.className = 'choice';
                item.setAttribute('data-letter', LETTERS[k]);
                if (shown.selected.indexOf(k) >= 0)
                    item.classList.add('selected');
                if (shown.checked)
                    item.classList.add(choice.right ? 'right' : 'wrong');
                var letter = document.createElement('span');
                letter.className = 'letter';
                letter.textContent = LETTERS[k];
                var body = document.createElement('span');
                body.className = 'choice-body';
                body.innerHTML = choice.html;
                item.appendChild(letter);
                item.appendChild(body);
                choiceList.appendChild(item);
            });
            checkButton.hidden = shown.checked;
            nextButton.hidden = !shown.checked;
            explanation.hidden = !shown.checked || !shown.rest.trim();
        }

        function show(i) {
            if (i >= count)
                return showSummary(count - 1);
            index = Math.max(0, i);
            return source('questionAtIndex', index).then(function (text) {
                var question = parsed(text, null);
                var made = choicesOfQuestion(question);
                shown = { choices: made.choices, rest: made.rest, selected: [], checked: false, shownAt: Date.now(),
                    multiple: made.choices.filter(function (c) { return c.right; }).length > 1 };
                summary = false;
                stage.hidden = false;
                summaryBox.hidden = true;
                questionBox.innerHTML = question && typeof question.question === 'string' ? question.question : '';
                explanation.innerHTML = made.rest;
                document.getElementById('mc-position').textContent = (index + 1) + ' / ' + count;
                renderChoices();
                screen('setProgress', count > 0 ? index / count : 0);
            });
        }

        function toggle(k) {
            if (summary || !shown || shown.checked || k < 0 || k >= shown.choices.length)
                return;
            var at = shown.selected.indexOf(k);
            if (at >= 0)
                shown.selected.splice(at, 1);
            else if (shown.multiple)
                shown.selected.push(k);
            else
                shown.selected = [k];
            renderChoices();
        }

        // Checks the shown question (recording the answer first) or, once checked, moves on.
        function checkOrNext() {
            return queue(function () {
                if (summary || !shown)
                    return;
                if (shown.checked)
                    return show(index + 1);
                if (shown.selected.length === 0)
                    return;
                var positions = shown.selected.map(function (k) { return shown.choices[k].position; })
                    .sort(function (a, b) { return a - b; });
                var right = shown.choices.every(function (choice, k) {
                    return choice.right === (shown.selected.indexOf(k) >= 0);
                });
                var seconds = Math.round((Date.now() - shown.shownAt) / 1000);
                return source('markQuestionAsAnsweredAtIndexWithSelectedAnswersWasCorrectStudiedInSeconds', index,
                    JSON.stringify(positions), right, seconds).then(function () {
                    shown.checked = true;
                    document.getElementById('mc-card').classList.toggle('answered-right', right);
                    document.getElementById('mc-card').classList.toggle('answered-wrong', !right);
                    renderChoices();
                });
            });
        }

        function showSummary(last) {
            summary = true;
            return Promise.all([source('studySessionSummaryEndingWithCardAtIndex', last),
                source('statisticsUntilCardAtIndex', last), source('studyDirection'),
                source('totalNumberOfQuestionsAvailable')]).then(function (values) {
                var data = parsed(values[0], {}) || {};
                var entries = parsed(values[1], []) || [];
                stage.hidden = true;
                summaryBox.hidden = false;
                // The master title is the application's own markup (the score, marked when failed).
                document.getElementById('mc-master-title').innerHTML = data.masterTitleHTML || '';
                document.getElementById('mc-summary-title').textContent = data.title || '';
                document.getElementById('mc-summary-subtitle').textContent = data.subtitle || '';
                document.getElementById('mc-difficult-count').textContent = String(data.difficultCount || 0);
                document.getElementById('mc-difficult-title').innerHTML = data.difficultTitle || '';
                document.getElementById('mc-memorized-count').textContent = String(data.memorizedCount || 0);
                document.getElementById('mc-memorized-title').innerHTML = data.memorizedTitle || '';
                if (typeof values[2] === 'string')
                    document.getElementById('mc-new-test-direction').value = values[2];
                showAvailable(values[3]);
                window.lwStudyNative.fillSummaryCards(entries, function (entry) {
                    return entry.isDifficult ? 'difficult' : 'memorized';
                });
                screen('didShowSessionSummary');
            });
        }

        // The new test's size field offers no more questions than the cards can give.
        function showAvailable(available) {
            var known = typeof available === 'number' && available >= 0;
            document.getElementById('mc-available').textContent = known ? '/ ' + available : '';
            var size = document.getElementById('mc-new-test-size');
            if (!known)
                return;
            size.max = String(available);
            var wanted = parseInt(size.value, 10);
            if (!isFinite(wanted) || wanted > available)
                size.value = String(available);
        }

        function lastAnsweredIndex() {
            return shown && shown.checked ? index : index - 1;
        }

        self.start = function () {
            return queue(function () {
                return Promise.all([source('numberOfQuestions'), screen('zoomLevel'), source('studyDirection')])
                    .then(function (values) {
                        count = typeof values[0] === 'number' ? values[0] : 0;
                        window.StudyMethod.setZoomLevel(values[1]);
                        var direction = document.getElementById('option-direction');
                        if (direction && typeof values[2] === 'string')
                            direction.value = values[2];
                        return show(0);
                    });
            });
        };
        self.toggleLetter = function (letter) {
            return queue(function () {
                toggle(LETTERS.indexOf(String(letter || '').toUpperCase()));
            });
        };
        self.checkOrNext = checkOrNext;
        self.next = function () { return queue(function () { return summary ? undefined : show(index + 1); }); };
        self.previous = function () {
            return queue(function () { return summary || index <= 0 ? undefined : show(index - 1); });
        };
        self.finish = function () {
            return queue(function () { return summary ? undefined : showSummary(lastAnsweredIndex()); });
        };
        self.index = function () { return summary ? -1 : index; };
        self.startOver = function () {
            return queue(function () {
                return source('startOverWithJustLearnedCardsDifficultCardsStillMemorizedCards', false,
                    document.getElementById('mc-again-difficult').checked,
                    document.getElementById('mc-again-memorized').checked);
            });
        };
        self.newTest = function (size, direction) {
            return queue(function () {
                return source('makeNewTestWithNumberOfCardsAndStudyDirection', size, direction)
                    .then(function () { return source('numberOfQuestions'); })
                    .then(function (n) {
                        count = typeof n === 'number' ? n : 0;
                        return show(0);
                    });
            });
        };

        choiceList.addEventListener('click', function (event) {
            var item = event.target.closest('li.choice');
            if (item)
                self.toggleLetter(item.getAttribute('data-letter'));
        });
        checkButton.addEventListener('click', function () { checkOrNext(); });
        nextButton.addEventListener('click', function () { checkOrNext(); });
        document.getElementById('mc-finish-button').addEventListener('click', function () { self.finish(); });
        document.getElementById('mc-again-button').addEventListener('click', function () { self.startOver(); });
        document.getElementById('mc-new-test-direction').addEventListener('change', function () {
            source('totalNumberOfQuestionsAvailableBasedOnStudyDirection', this.value).then(showAvailable);
        });
        document.getElementById('mc-new-test-button').addEventListener('click', function () {
            var size = parseInt(document.getElementById('mc-new-test-size').value, 10);
            self.newTest(isFinite(size) ? size : 2, document.getElementById('mc-new-test-direction').value);
        });
        // A test has no order to shuffle; the toolbar's direction starts a new test in that direction.
        var shuffle = document.getElementById('option-shuffle');
        if (shuffle && shuffle.parentNode)
            shuffle.parentNode.hidden = true;
        var direction = document.getElementById('option-direction');
        if (direction)
            direction.addEventListener('change', function () {
                var size = parseInt(document.getElementById('mc-new-test-size').value, 10);
                self.newTest(isFinite(size) ? size : count, direction.value);
            });
    }

    window.MultipleChoiceStudyMethod = {
        setup: function () {
            var test = new MultipleChoiceTest();
            window.lwStudyMethod = {
                nextCard: function () { test.next(); },
                previousCard: function () { test.previous(); },
                reveal: function () { test.checkOrNext(); },
                rateCard: function () { test.checkOrNext(); },
                toggleAnswerWithLetter: function (letter) { test.toggleLetter(letter); },
                stopAndShowSessionSummary: function () { test.finish(); },
                indexOfCurrentlyPresentedCard: function () { return test.index(); },
                handleKey: function (event) {
                    if (event.key === 'Enter' && !(event.target && event.target.closest && event.target.closest('#mc-summary'))) {
                        test.checkOrNext();
                        return true;
                    }
                    return false;
                }
            };
            test.start();
        }
    };
})();
