// The script of the bridge test page: functions for native calls, and a start-up report to LWApp.
(function () {
    'use strict';
    var recorded = [];
    window.testPage = {
        record: function (value) {
            recorded.push(value);
            return recorded.length;
        },
        recorded: function () {
            return JSON.stringify(recorded);
        },
        echo: function () {
            return JSON.stringify(Array.prototype.slice.call(arguments));
        },
        fail: function () {
            throw new Error('failing on purpose');
        },
        insertHtml: function (html) {
            document.getElementById('cards').innerHTML = html;
        },
        loadImage: function (url) {
            var image = new Image();
            image.addEventListener('load', function () { LWApp.imageDidLoadWithWidth(url, image.naturalWidth); });
            image.addEventListener('error', function () { LWApp.imageDidLoadWithWidth(url, -1); });
            image.src = url;
        }
    };
    lwWhenBridgeReady(function () {
        LWApp.log('secret:' + typeof LWApp.secret);
        LWApp.deleteLater();
        LWApp.log('ready');
    });
})();
