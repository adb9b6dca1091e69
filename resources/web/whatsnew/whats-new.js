// The what's-new slides: a small slide deck that offers native code the scene runtime's interface,
// window.HYPE.documents['new-in-20-slides'].showSceneNamed(name, transition, seconds), with the two
// push transitions. The buttons of the page move through the native page controller (LWApp), so the
// native dots and buttons stay in step.
(function () {
    'use strict';
    var slides = Array.prototype.slice.call(document.querySelectorAll('.slide'));
    var current = 0;
    if (slides.length > 0)
        slides[0].classList.add('current');

    function showSceneNamed(name, transition, seconds) {
        var index = -1;
        for (var i = 0; i < slides.length; ++i)
            if (slides[i].getAttribute('data-scene') === name)
                index = i;
        if (index < 0 || index === current)
            return;
        var forward = transition !== documentApi.kSceneTransitionPushLeftToRight;
        var incoming = slides[index];
        var outgoing = slides[current];
        // Place the incoming slide on the side it comes from, without animation, then push.
        incoming.classList.add('instant');
        incoming.classList.remove('current', 'left');
        if (!forward)
            incoming.classList.add('left');
        void incoming.offsetWidth;
        incoming.classList.remove('instant');
        var duration = (typeof seconds === 'number' && seconds >= 0) ? seconds : 0.6;
        incoming.style.transitionDuration = outgoing.style.transitionDuration = duration + 's';
        incoming.classList.remove('left');
        incoming.classList.add('current');
        outgoing.classList.remove('current');
        if (forward)
            outgoing.classList.add('left');
        current = index;
    }

    var documentApi = {
        kSceneTransitionPushRightToLeft: 'pushRightToLeft',
        kSceneTransitionPushLeftToRight: 'pushLeftToRight',
        showSceneNamed: showSceneNamed
    };
    window.HYPE = { documents: { 'new-in-20-slides': documentApi } };

    lwWhenBridgeReady(function () {
        document.getElementById('next').addEventListener('click', function () { LWApp.nextSlide(); });
        document.getElementById('previous').addEventListener('click', function () { LWApp.previousSlide(); });
        console.debug('what\'s new: ' + slides.length + ' slides');
    });
})();
