// The print pages' own script (injected in the application world by the page bridge): fits the text
// of every card box into its box, then tells native code whether all of them fit.
(function () {
    'use strict';
    if (!window._console)
        window._console = console;

    // Smallest text size (percent) a card is shrunk to before it counts as not fitting.
    var MINIMUM_PERCENT = 40;

    function overflows(box) {
        return box.scrollHeight > box.clientHeight + 1 || box.scrollWidth > box.clientWidth + 1;
    }

    function fit(box) {
        var percent = 100;
        while (overflows(box) && percent > MINIMUM_PERCENT) {
            percent -= 5;
            box.style.fontSize = percent + '%';
        }
        return !overflows(box);
    }

    window.deckPrinter = {
        adjustContentSizeForAllCards: function () {
            var boxes = document.querySelectorAll('td.card div.editor');
            var allFit = true;
            for (var i = 0; i < boxes.length; i++) {
                if (!fit(boxes[i]))
                    allFit = false;
            }
            window.lwWhenBridgeReady(function () {
                window.LWApp.didAdjustContentSizeForAllCards(allFit);
            });
            return allFit;
        }
    };
})();
