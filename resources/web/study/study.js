// The study page's own script, shared by every study method. It runs in the page's application
// world beside the channel to native code: CardsDataSourceDelegate (the study screen) and
// CardsDataSource (the current study method). Card HTML shares the DOM but runs in the main world,
// which sees neither this script nor the native objects.
//
// Native answers arrive asynchronously: ask() turns every native method into a promise, and the
// page awaits what it reads. window.StudyMethod holds the functions native code calls (menus, keys,
// the remote control); it passes each to the current method's object (window.lwStudyMethod, set by
// the method's setup). LWStudyCards is the card flow of the memorise and typing methods.
//
// Sessions: the memorise and typing pages stay loaded from one session to the next. Their setup
// only prepares the page; each session begins when native code calls StudyMethod.startSession(n,
// start) (held until the setup has run). The page then tells native code didBeginStudySession(n)
// before it reads anything, so the session's method answers from then on, and steps of the previous
// session still under way do nothing. The start record brings the settings and the first card, so
// the first card shows in the turn the session begins, with no round trip to native code.
//
// This script is injected after the method's own script; it runs the method's ready script (the
// body's data-document-ready, "window.<Object>.setup()") once the channel is up.
(function () {
    'use strict';

    // Only the user's own clicks, keys and choices rate cards or change settings: events that script
    // made (not trusted) stop here, in the window's capture phase, before any handler of the page.
    ['click', 'change', 'input', 'keydown', 'keyup', 'submit'].forEach(function (type) {
        window.addEventListener(type, function (event) {
            if (!event.isTrusted) {
                event.stopImmediatePropagation();
                event.preventDefault();
            }
        }, true);
    });

    // --- Native calls as promises

    function ask(objectName, method) {
        var args = Array.prototype.slice.call(arguments, 2);
        return new Promise(function (resolve) {
            var object = window[objectName];
            if (!object || typeof object[method] !== 'function') {
                resolve(null);
                return;
            }
            args.push(resolve);
            object[method].apply(object, args);
        });
    }
    var source = function () { return ask.apply(null, ['CardsDataSource'].concat(Array.prototype.slice.call(arguments))); };
    var screen = function () { return ask.apply(null, ['CardsDataSourceDelegate'].concat(Array.prototype.slice.call(arguments))); };
    function parsed(text, fallback) {
        if (typeof text !== 'string')
            return fallback;
        try {
            return JSON.parse(text);
        } catch (e) {
            return fallback;
        }
    }

    // The page's console lines go to the application's log; the original console stays reachable.
    if (!window._console)
        window._console = { log: console.log.bind(console), debug: console.debug.bind(console) };
    function joined(args) {
        return Array.prototype.map.call(args, function (value) { return String(value); }).join(' ');
    }
    console.log = function () { screen('log', joined(arguments)); };
    console.debug = function () { screen('debug', joined(arguments)); };

    // --- What native code calls

    function forward(name) {
        return function () {
            var method = window.lwStudyMethod;
            if (method && typeof method[name] === 'function')
                return method[name].apply(method, arguments);
            return undefined;
        };
    }
    var StudyMethod = {};
    ['nextCard', 'previousCard', 'reveal', 'toggleAnswerWithLetter', 'typeLetter', 'deleteBackward', 'rateCard',
        'didFinishSpeaking', 'speakOrPauseTopEditorText', 'speakOrPauseBottomEditorText',
        'insertSpecialCharactersAsTypedText', 'stopAndShowSessionSummary', 'setWindowIsKey']
        .forEach(function (name) { StudyMethod[name] = forward(name); });
    StudyMethod.setZoomLevel = function (zoom) {
        if (typeof zoom === 'number' && isFinite(zoom) && zoom > 0)
            document.documentElement.style.setProperty('--zoom', String(zoom));
    };
    // start: the session's start record as JSON text, or nothing (LWStudyCards.startSession).
    var pendingSession = null;
    StudyMethod.startSession = function (number, start) {
        var method = window.lwStudyMethod;
        if (method && typeof method.startSession === 'function') {
            pendingSession = null;
            method.startSession(number, start);
        } else {
            pendingSession = { number: number, start: start };
        }
    };
    StudyMethod.indexOfCurrentlyPresentedCard = function () {
        var method = window.lwStudyMethod;
        return method && typeof method.indexOfCurrentlyPresentedCard === 'function'
            ? method.indexOfCurrentlyPresentedCard() : -1;
    };
    window.StudyMethod = StudyMethod;

    var remoteButton = document.getElementById('remote-control-button');
    window.RemoteControlButton = {
        setStateNotConnected: function (title) {
            if (!remoteButton)
                return;
            remoteButton.classList.remove('connected');
            remoteButton.textContent = typeof title === 'string' ? title : '';
        },
        setStateConnectedToDevice: function (title) {
            if (!remoteButton)
                return;
            remoteButton.classList.add('connected');
            remoteButton.textContent = typeof title === 'string' ? title : '';
        }
    };

    // --- The card flow of the memorise and typing methods

    // hooks: render(card) after a card is shown, revealed() after its answer is shown,
    // summaryShown() after the summary is shown. Actions run one after another (chain), so a rating
    // is answered before the next action reads the list.
    function LWStudyCards(hooks) {
        var self = this;
        // The session shown; queued steps and answers of an earlier one do nothing.
        var session = 0;
        var count = 0;
        var index = 0;
        var card = null;
        var shownAt = Date.now();
        var revealed = false;
        var summary = false;
        var ahead = null; // the card after the shown one: a promise of its record
        var chain = Promise.resolve();
        var settings = { coverAnswer: true, autoSpeakTop: false, autoSpeakBottom: false };
        var stage = document.getElementById('card-stage');
        var summaryBox = document.getElementById('session-summary');
        var top = document.getElementById('card-top');
        var bottom = document.getElementById('card-bottom');
        var ratingButtons = document.getElementById('rating-buttons');
        var revealButton = document.getElementById('reveal-button');

        function queue(step) {
            var s = session;
            chain = chain.then(function () { return s === session ? step(s) : undefined; })
                .catch(function (e) { console.log('JS Error: ' + e); });
            return chain;
        }
        function fetchCard(i) {
            return source('cardAtIndex', i).then(function (text) { return parsed(text, null); });
        }
        function prefetch() {
            var after = index + 1;
            ahead = after < count ? fetchCard(after) : Promise.resolve(null);
        }
        // Shows a card. Its place in the list is i, or, with i null, not known yet: the place then
        // follows through place(), and the counter keeps its text until it does.
        function display(record, i, s) {
            if (s !== session)
                return;
            card = record;
            revealed = false;
            summary = false;
            shownAt = Date.now();
            stage.hidden = false;
            summaryBox.hidden = true;
            var box = document.getElementById('study-card');
            box.className = 'study-card ' + (record && typeof record.colorClass === 'string' ? record.colorClass : '')
                + (record && record.reversed ? ' reversed' : '') + ' rating-' + (record ? record.rating : 'none');
            // The deck's cover colour edges the card ("color-" and six hexadecimal digits).
            var colour = record && /^color-([0-9a-fA-F]{6})$/.exec(String(record.colorClass));
            box.style.borderTopColor = colour ? '#' + colour[1] : '';
            document.getElementById('card-topics').textContent = record ? record.topics : '';
            document.getElementById('card-sequence').textContent = record && record.sequence ? '#' + record.sequence : '';
            top.innerHTML = record ? record.top : '';
            bottom.innerHTML = record ? record.bottom : '';
            bottom.classList.toggle('covered', settings.coverAnswer);
            ratingButtons.hidden = settings.coverAnswer;
            if (revealButton)
                revealButton.hidden = !settings.coverAnswer;
            if (hooks.render)
                hooks.render(record);
            if (settings.autoSpeakTop)
                screen('startSpeakingTopText', top.innerText);
            if (i !== null)
                place(i);
        }
        // The shown card's place in the list: the counter, the progress and the card ahead.
        function place(i) {
            index = i;
            document.getElementById('card-position').textContent = (i + 1) + ' / ' + count;
            screen('setProgress', count > 0 ? i / count : 0);
            prefetch();
        }
        function show(i, s) {
            if (i >= count)
                return showSummary(s);
            if (i < 0)
                i = 0;
            return fetchCard(i).then(function (record) { display(record, i, s); });
        }

        self.index = function () { return summary ? -1 : index; };
        self.isRevealed = function () { return revealed; };
        self.isShowingSummary = function () { return summary; };
        self.currentCard = function () { return card; };
        self.secondsOnCard = function () { return Math.round((Date.now() - shownAt) / 1000); };
        // A session begins with its start record, JSON text from native code: numberOfCards,
        // coverAnswer, autoSpeakTop, autoSpeakBottom, shuffle, studyDirection, zoomLevel,
        // disableAnimations and firstCard (the record cardAtIndex gives for 0). Without one (or
        // without its first card) the page asks for what it lacks.
        self.startSession = function (number, startText) {
            session += 1;
            summary = false;
            count = 0;
            ahead = null;
            screen('didBeginStudySession', number);
            var start = parsed(startText, null);
            if (!start || typeof start !== 'object')
                return self.start();
            return queue(function (s) {
                begin(start);
                var first = start.firstCard;
                if (count > 0 && first && typeof first === 'object') {
                    display(first, 0, s);
                    return undefined;
                }
                return show(0, s);
            });
        };
        function begin(start) {
            count = typeof start.numberOfCards === 'number' ? start.numberOfCards : 0;
            settings.coverAnswer = start.coverAnswer !== false;
            settings.autoSpeakTop = start.autoSpeakTop === true;
            settings.autoSpeakBottom = start.autoSpeakBottom === true;
            var shuffle = document.getElementById('option-shuffle');
            if (shuffle)
                shuffle.checked = start.shuffle === true;
            var direction = document.getElementById('option-direction');
            if (direction && typeof start.studyDirection === 'string')
                direction.value = start.studyDirection;
            StudyMethod.setZoomLevel(start.zoomLevel);
            document.body.classList.toggle('no-animations', start.disableAnimations === true);
        }
        self.start = function () {
            return queue(function (s) {
                return Promise.all([source('numberOfCards'), screen('boolForUserDefaultsKey', 'LWCoverAnswer'),
                    screen('boolForUserDefaultsKey', 'LWAutoSpeakTop'), screen('boolForUserDefaultsKey', 'LWAutoSpeakBottom'),
                    screen('boolForUserDefaultsKey', 'LWShuffleCards'), source('studyDirection'), screen('zoomLevel'),
                    source('disableAnimations')])
                    .then(function (values) {
                        begin({ numberOfCards: values[0], coverAnswer: values[1], autoSpeakTop: values[2],
                            autoSpeakBottom: values[3], shuffle: values[4], studyDirection: values[5],
                            zoomLevel: values[6], disableAnimations: values[7] });
                        return show(0, s);
                    });
            });
        };
        self.reveal = function () {
            return queue(function () {
                if (summary || revealed)
                    return;
                revealed = true;
                bottom.classList.remove('covered');
                bottom.classList.remove('blurred');
                ratingButtons.hidden = false;
                if (revealButton)
                    revealButton.hidden = true;
                if (hooks.revealed)
                    hooks.revealed(card);
                if (settings.autoSpeakBottom)
                    screen('startSpeakingBottomText', bottom.innerText);
            });
        };
        self.rate = function (rating) {
            return queue(function (s) {
                if (summary || count === 0)
                    return;
                var i = index;
                var seconds = self.secondsOnCard();
                var call = { easy: 'rateCardAsEasyAtIndexStudiedSeconds', unsure: 'rateCardAsUnsureAtIndexStudiedSeconds',
                    hard: 'rateCardAsHardAtIndexStudiedSeconds' }[rating];
                if (!call)
                    return;
                // The card after the rated one shows at once: it is the card fetched ahead, wherever
                // the rating moves the rated card. An easy card stays in place, so the next card is
                // at i + 1. An unsure or hard card goes back into the list: behind the next card,
                // which moves up to i, or, near the end, at or before i, leaving the next card at
                // i + 1; the method's answer (advance) says which, and the counter waits for it.
                var easy = rating === 'easy';
                var answer = source(call, i, seconds);
                var nextShown = (ahead || Promise.resolve(null)).then(function (record) {
                    if (record)
                        display(record, easy ? i + 1 : null, s);
                    return record;
                });
                return Promise.all([answer, nextShown]).then(function (results) {
                    if (summary || s !== session)
                        return;
                    var next = easy || results[0] === true ? i + 1 : i;
                    if (!results[1])
                        return show(next, s);
                    if (!easy)
                        place(next);
                });
            });
        };
        self.next = function () { return queue(function (s) { return summary ? undefined : show(index + 1, s); }); };
        self.previous = function () {
            return queue(function (s) { return summary || index <= 0 ? undefined : show(index - 1, s); });
        };
        self.shuffle = function (on) {
            return queue(function (s) {
                screen('setBoolForUserDefaultsKey', on, 'LWShuffleCards');
                return source('shuffleCards', on).then(function () { return show(0, s); });
            });
        };
        self.rearrange = function (direction) {
            return queue(function (s) {
                var shuffle = document.getElementById('option-shuffle');
                return source('rearrangeCardsBasedOnStudyDirectionAndShuffle', direction, !!(shuffle && shuffle.checked))
                    .then(function () { return source('numberOfCards'); })
                    .then(function (n) {
                        if (s !== session)
                            return;
                        count = typeof n === 'number' ? n : 0;
                        return show(0, s);
                    });
            });
        };
        function showSummary(s) {
            summary = true;
            return Promise.all([source('studySessionSummary'), source('statisticsForAllCards')]).then(function (values) {
                if (s !== session)
                    return;
                var data = parsed(values[0], {}) || {};
                var cards = parsed(values[1], []) || [];
                stage.hidden = true;
                summaryBox.hidden = false;
                document.getElementById('summary-title').textContent = data.title || '';
                document.getElementById('summary-subtitle').textContent = data.subtitle || '';
                [['summary-learned', 'justLearned'], ['summary-difficult', 'difficult'], ['summary-memorized', 'memorized']]
                    .forEach(function (pair) {
                        var element = document.getElementById(pair[0]);
                        element.innerHTML = '';
                        var number = document.createElement('strong');
                        number.textContent = String(data[pair[1] + 'Count'] || 0) + ' ';
                        var title = document.createElement('span');
                        title.innerHTML = data[pair[1] + 'Title'] || '';
                        element.appendChild(number);
                        element.appendChild(title);
                    });
                fillSummaryCards(cards, function (entry) {
                    return (entry.didJustLearn ? 'learned ' : '') + (entry.isDifficult ? 'difficult ' : '')
                        + (entry.didConfirmAsMemorized ? 'memorized' : '');
                });
                if (hooks.summaryShown)
                    hooks.summaryShown();
                screen('didShowSessionSummary');
            });
        }
        self.stopAndShowSummary = function () { return queue(function (s) { return summary ? undefined : showSummary(s); }); };
        self.startOver = function () {
            return queue(function () {
                return source('startOverWithJustLearnedCardsDifficultCardsStillMemorizedCards',
                    document.getElementById('again-learned').checked, document.getElementById('again-difficult').checked,
                    document.getElementById('again-memorized').checked);
            });
        };
        self.speak = function (side) {
            screen(side === 'top' ? 'startSpeakingTopText' : 'startSpeakingBottomText',
                (side === 'top' ? top : bottom).innerText);
        };

        // Buttons of the method's content.
        if (revealButton)
            revealButton.addEventListener('click', function () { self.reveal(); });
        ratingButtons.addEventListener('click', function (event) {
            var button = event.target.closest('button[data-rating]');
            if (button)
                self.rate(button.getAttribute('data-rating'));
        });
        var again = document.getElementById('study-again-button');
        if (again)
            again.addEventListener('click', function () { self.startOver(); });
        var shuffle = document.getElementById('option-shuffle');
        if (shuffle)
            shuffle.addEventListener('change', function () { self.shuffle(shuffle.checked); });
        var direction = document.getElementById('option-direction');
        if (direction)
            direction.addEventListener('change', function () { self.rearrange(direction.value); });
    }
    // The summary's list of cards: a row per entry with its title (the application's markup), its
    // subtitle and a bar of its share of the time; classOf gives the row's class.
    function fillSummaryCards(entries, classOf) {
        var list = document.getElementById('summary-cards');
        list.innerHTML = '';
        entries.forEach(function (entry) {
            var item = document.createElement('li');
            item.className = classOf(entry);
            var title = document.createElement('div');
            title.innerHTML = entry.titleHTML || '';
            var subtitle = document.createElement('div');
            subtitle.className = 'subtitle';
            subtitle.textContent = entry.subtitle || '';
            var bar = document.createElement('div');
            bar.className = 'time-bar';
            bar.style.width = Math.max(0, Math.min(100, Number(entry.relativeTime) || 0)) + '%';
            item.appendChild(title);
            item.appendChild(subtitle);
            item.appendChild(bar);
            list.appendChild(item);
        });
    }

    window.LWStudyCards = LWStudyCards;
    window.lwStudyNative = { source: source, screen: screen, parsed: parsed, fillSummaryCards: fillSummaryCards };

    // --- Keys: the keys of studying, unless typing in a field (where the method decides)

    function isTextField(element) {
        if (!element)
            return false;
        var tag = element.tagName;
        return tag === 'TEXTAREA' || tag === 'SELECT' || element.isContentEditable
            || (tag === 'INPUT' && !/^(checkbox|radio|button|submit)$/.test(element.type));
    }
    document.addEventListener('keydown', function (event) {
        if (event.altKey || event.ctrlKey || event.metaKey)
            return;
        var method = window.lwStudyMethod;
        if (method && typeof method.handleKey === 'function' && method.handleKey(event)) {
            event.preventDefault();
            return;
        }
        if (isTextField(event.target))
            return;
        var handled = true;
        switch (event.key) {
        case ' ': StudyMethod.reveal(); break;
        case '1': StudyMethod.rateCard('easy'); break;
        case '2': StudyMethod.rateCard('unsure'); break;
        case '3': StudyMethod.rateCard('hard'); break;
        case 'ArrowRight': StudyMethod.nextCard(); break;
        case 'ArrowLeft': StudyMethod.previousCard(); break;
        default:
            if (/^[a-fA-F]$/.test(event.key))
                StudyMethod.toggleAnswerWithLetter(event.key.toUpperCase());
            else
                handled = false;
        }
        if (handled)
            event.preventDefault();
    });

    // --- The toolbar

    var chooser = document.getElementById('method-chooser');
    if (chooser)
        chooser.addEventListener('click', function (event) {
            var button = event.target.closest('button[data-method]');
            if (button && !button.classList.contains('current'))
                screen('selectStudyMethod', button.getAttribute('data-method'));
        });
    if (remoteButton)
        remoteButton.addEventListener('click', function () { screen('remoteControlButtonAction'); });

    // --- Start: the method's ready script, once the channel is up

    function runDocumentReady() {
        var text = document.body.getAttribute('data-document-ready') || '';
        var match = /^window\.([A-Za-z_$][\w$]*)\.([A-Za-z_$][\w$]*)\(\)$/.exec(text.trim());
        if (!match)
            return;
        var object = window[match[1]];
        if (object && typeof object[match[2]] === 'function')
            object[match[2]]();
    }
    if (typeof window.lwWhenBridgeReady === 'function')
        window.lwWhenBridgeReady(function () {
            Promise.resolve().then(runDocumentReady).then(function () {
                if (pendingSession !== null)
                    StudyMethod.startSession(pendingSession.number, pendingSession.start);
            });
        });
})();
