// The print pages' own script (injected in the application world by the page bridge): lays the card
// pages out on the printable area of the paper, sizes the text of every card box to its box, then
// tells native code whether all of them fit.
(function () {
    'use strict';
    if (!window._console)
        window._console = console;

    // Text sizes in points: a short text grows up to the largest, a long one shrinks down to the
    // smallest readable size; text that does not fit even then is cut off at the bottom of its box.
    var LARGEST_POINTS = 24;
    var SMALLEST_POINTS = 9;

    function overflows(box) {
        return box.scrollHeight > box.clientHeight + 1 || box.scrollWidth > box.clientWidth + 1;
    }

    function fitsAt(box, points) {
        box.style.fontSize = points + 'pt';
        return !overflows(box);
    }

    // The largest whole point size that fits, found by halving the range.
    function fit(box) {
        if (fitsAt(box, LARGEST_POINTS))
            return true;
        if (!fitsAt(box, SMALLEST_POINTS))
            return false;
        var fitting = SMALLEST_POINTS;
        var tooLarge = LARGEST_POINTS;
        while (tooLarge - fitting > 1) {
            var middle = Math.floor((fitting + tooLarge) / 2);
            if (fitsAt(box, middle))
                fitting = middle;
            else
                tooLarge = middle;
        }
        fitsAt(box, fitting);
        return true;
    }

    window.deckPrinter = {
        // The paper's printable width and height in points; the card pages fill them.
        setPrintableArea: function (width, height) {
            var style = document.documentElement.style;
            style.setProperty('--printable-width', width + 'pt');
            style.setProperty('--printable-height', height + 'pt');
        },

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
