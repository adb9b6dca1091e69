// The memorise method's page script: a card's question, its answer revealed with Space (or the
// button), then rated with 1, 2 or 3. The card flow is LWStudyCards (study.js, injected after this);
// each session begins when native code asks (startSession).
(function () {
    'use strict';

    window.MemorizeStudyMethod = {
        setup: function () {
            var cards = new window.LWStudyCards({});
            window.lwStudyMethod = {
                nextCard: function () { cards.next(); },
                previousCard: function () { cards.previous(); },
                reveal: function () { cards.reveal(); },
                rateCard: function (rating) { cards.rate(rating); },
                stopAndShowSessionSummary: function () { cards.stopAndShowSummary(); },
                speakOrPauseTopEditorText: function () { cards.speak('top'); },
                speakOrPauseBottomEditorText: function () { cards.speak('bottom'); },
                indexOfCurrentlyPresentedCard: function () { return cards.index(); },
                startSession: function (number, start) { cards.startSession(number, start); }
            };
        }
    };
})();
