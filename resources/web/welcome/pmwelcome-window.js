// The welcome window's page: its texts come from the native object welcomeWindow; the subtitle and
// the description are the application's own HTML, everything else is set as text.
(function () {
    'use strict';
    lwWhenBridgeReady(function () {
        document.getElementById('title').textContent = welcomeWindow.title;
        document.title = welcomeWindow.title;
        document.getElementById('subtitle').innerHTML = welcomeWindow.subtitle;
        document.getElementById('description').innerHTML = welcomeWindow.description;
        document.getElementById('start').textContent = welcomeWindow.startButtonLabel;
        document.getElementById('app-icon').setAttribute('src', welcomeWindow.appIcon || '');
        document.getElementById('start').addEventListener('click', function () { welcomeWindow.startButtonAction(); });
        welcomeWindow.log('welcome page ready');
    });
})();
