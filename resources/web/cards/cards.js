// The card editor page's script. It runs in the page's application world, beside the channel to
// native code (LWApp); card HTML shares the DOM but runs in the main world, which sees neither this
// script nor LWApp.
//
// window.cardsPage holds the functions native code calls. The page shows the whole deck as one
// column but holds only a window of its cards around the viewport, between two spacers as tall as
// the cards they stand for (scaled down for a deck too tall for the engine to lay out); native code
// owns the order and sends each window (showWindow) as the page reports where it is scrolled and
// how tall the cards it holds are. Events are handled once,
// on the card box or the document, never by a listener per card. Every text change is reported at once (no debouncing), and
// the page keeps no undo history of its own: undo and redo go to native code, whose undo manager
// holds the document's history.
(function () {
    'use strict';

    var box = document.getElementById('cards-box') || document.body;
    var EDITOR_KEYS = ['top', 'bottom', 'title'];
    var MODIFICATION_CALLBACKS = {
        top: 'cardTopWasModifiedWithNewValueDidRecordUndoAction',
        bottom: 'cardBottomWasModifiedWithNewValueDidRecordUndoAction',
        title: 'topicCardTitleWasModifiedWithNewValueDidRecordUndoAction'
    };
    var FORMATTING_COMMANDS = {
        bold: true, italic: true, underline: true, insertOrderedList: true, insertUnorderedList: true,
        indent: true, outdent: true, superscript: true, subscript: true,
        justifyLeft: true, justifyCenter: true, justifyRight: true
    };
    var MAX_IDS = 1000000;
    var RIGHT_ANSWER_MARK = /\s*\(x\)\s*$/;

    // The window: the cards between the spacers; the number of study cards before them; whether
    // they reach the end of the deck.
    function makeSpacer() {
        var spacer = document.createElement('div');
        spacer.className = 'lw-spacer';
        spacer.setAttribute('aria-hidden', 'true');
        return spacer;
    }
    var topSpacer = makeSpacer();
    var bottomSpacer = makeSpacer();
    var cover = box.firstElementChild && box.firstElementChild.id === 'c0' ? box.firstElementChild : null;
    box.insertBefore(topSpacer, cover ? cover.nextSibling : box.firstChild);
    box.appendChild(bottomSpacer);
    var sequenceStart = 0;
    var windowReachesEnd = true;
    var windowSerial = 0;

    // --- Calls to native code, held until the channel is up

    var nativeReady = false;
    var outbox = [];

    function callNative(name) {
        var args = Array.prototype.slice.call(arguments, 1);
        if (!nativeReady) {
            outbox.push([name, args]);
            return;
        }
        var app = window.LWApp;
        if (app && typeof app[name] === 'function')
            app[name].apply(app, args);
    }

    // The page's console lines go to the application's log; the original console stays reachable.
    if (!window._console)
        window._console = { log: console.log.bind(console), debug: console.debug.bind(console) };
    function joined(args) {
        return Array.prototype.map.call(args, function (value) { return String(value); }).join(' ');
    }
    console.log = function () { callNative('log', joined(arguments)); };
    console.debug = function () { callNative('debug', joined(arguments)); };

    // --- Finding cards and editors (card HTML is untrusted: look only where our markup puts things)

    function cardById(id) {
        if (typeof id !== 'string' || id === '')
            return null;
        var element = document.getElementById(id);
        if (element && element.parentNode === box && element.classList.contains('card'))
            return element;
        for (var child = box.firstElementChild; child; child = child.nextElementSibling) {
            if (child.id === id && child.classList.contains('card'))
                return child;
        }
        return null;
    }

    function editorOf(card, key) {
        if (!card)
            return null;
        if (key === 'title')
            return card.querySelector(':scope > table.wrapper > tbody > tr > td > .title.editor');
        return card.querySelector(':scope > .' + key + '.editor');
    }

    // The card and editor that hold a node: {card, editor, key}; editor and key are null outside
    // the editors of the card. Null outside every card.
    function locate(node) {
        var element = node && (node.nodeType === 1 ? node : node.parentNode);
        var card = null;
        for (var current = element; current && current !== box; current = current.parentNode) {
            if (current.parentNode === box) {
                card = current;
                break;
            }
        }
        if (!card || !card.classList || !card.classList.contains('card'))
            return null;
        for (var i = 0; i < EDITOR_KEYS.length; i++) {
            var editor = editorOf(card, EDITOR_KEYS[i]);
            if (editor && editor.contains(element))
                return { card: card, editor: editor, key: EDITOR_KEYS[i] };
        }
        return { card: card, editor: null, key: null };
    }

    function cardElements() {
        return box.querySelectorAll(':scope > .card');
    }

    function lastStudyCard() {
        if (!windowReachesEnd)
            return null;
        for (var child = box.lastElementChild; child; child = child.previousElementSibling) {
            if (child.classList.contains('study') && child.classList.contains('card'))
                return child;
        }
        return null;
    }

    function parseIds(json) {
        var ids;
        try {
            ids = JSON.parse(json);
        } catch (e) {
            return [];
        }
        if (!Array.isArray(ids) || ids.length > MAX_IDS)
            return [];
        return ids.filter(function (id) { return typeof id === 'string'; });
    }

    // A card side with a placeholder (data-placeholder) is "fresh" while it shows nothing, and the
    // style sheet shows the placeholder then; a topic title loses "fresh" at its first change.
    function refreshFresh(editor) {
        if (!editor.hasAttribute('data-placeholder')) {
            editor.classList.remove('fresh');
            return;
        }
        var empty = !editor.textContent.trim() && !editor.querySelector('img');
        editor.classList.toggle('fresh', empty);
    }

    function reportEditor(location) {
        if (location && location.editor && MODIFICATION_CALLBACKS[location.key]) {
            tidyEdits(location.editor);
            callNative(MODIFICATION_CALLBACKS[location.key], location.card.id, location.editor.innerHTML, false);
        }
    }

    // --- What editing leaves in a card: only the styles and classes card HTML may hold
    //
    // The engine's editing commands leave marks of the page in the text (outdenting wraps text in
    // spans that restate the page's colour, taking bold away leaves empty style attributes). The
    // elements that editing adds or restyles are watched, and before an editor's HTML is reported
    // they keep only the styles and classes pasted content may keep; spans left without attributes
    // give way to their content. Card HTML set by native code is not edited by the user and is left
    // as it comes.
    var ALLOWED_STYLES = ['text-align:left', 'text-align:center', 'text-align:right'];
    var ALLOWED_CLASSES = ['lwImgFloatLeft', 'lwImgFloatRight', '__lW-mA'];
    var editedElements = new Set();

    function noteEdits(records) {
        records.forEach(function (record) {
            if (record.type === 'attributes') {
                editedElements.add(record.target);
            } else {
                record.addedNodes.forEach(function (node) {
                    if (node.nodeType === 1)
                        editedElements.add(node);
                });
            }
        });
    }
    var editWatch = new MutationObserver(noteEdits);
    editWatch.observe(box, { subtree: true, childList: true, attributes: true, attributeFilter: ['style', 'class'] });

    // Forgets the changes made so far: native code's own HTML, not the user's editing.
    function forgetEdits() {
        editWatch.takeRecords();
        editedElements.clear();
    }

    function allowedStyle(value) {
        return value.split(';').map(function (declaration) { return declaration.trim(); }).filter(function (declaration) {
            return ALLOWED_STYLES.indexOf(declaration.replace(/[ \t]/g, '').toLowerCase()) >= 0;
        });
    }

    // Tidies one element; true when it is a span to unwrap.
    function tidyElement(element) {
        if (element.hasAttribute('style')) {
            var declarations = allowedStyle(element.getAttribute('style'));
            var kept = declarations.join('; ') + ';';
            if (!declarations.length)
                element.removeAttribute('style');
            else if (kept !== element.getAttribute('style'))
                element.setAttribute('style', kept);
        }
        if (element.hasAttribute('class')) {
            var classes = Array.prototype.filter.call(element.classList, function (name) {
                return ALLOWED_CLASSES.indexOf(name) >= 0;
            });
            if (!classes.length)
                element.removeAttribute('class');
            else if (classes.join(' ') !== element.getAttribute('class'))
                element.setAttribute('class', classes.join(' '));
        }
        return element.nodeName === 'SPAN' && !element.attributes.length;
    }

    // Moves a span's content into its place; a selection point on the span moves along.
    function unwrap(span, points) {
        var parent = span.parentNode;
        var index = Array.prototype.indexOf.call(parent.childNodes, span);
        points.forEach(function (point) {
            if (point.node === span) {
                point.node = parent;
                point.offset += index;
            } else if (point.node === parent && point.offset > index) {
                point.offset += span.childNodes.length - 1;
            }
        });
        while (span.firstChild)
            parent.insertBefore(span.firstChild, span);
        span.remove();
    }

    function tidyEdits(editor) {
        noteEdits(editWatch.takeRecords());
        var elements = [];
        editedElements.forEach(function (element) {
            if (element !== editor && editor.contains(element)) {
                elements.push(element);
                element.querySelectorAll('*').forEach(function (inner) { elements.push(inner); });
            }
        });
        editedElements.clear();
        var spans = elements.filter(tidyElement);
        if (spans.length) {
            var selection = window.getSelection();
            var points = selection.rangeCount ? [{ node: selection.anchorNode, offset: selection.anchorOffset },
                { node: selection.focusNode, offset: selection.focusOffset }] : [];
            spans.forEach(function (span) {
                if (span.parentNode)
                    unwrap(span, points);
            });
            if (points.length && points[0].node.isConnected && points[1].node.isConnected)
                selection.setBaseAndExtent(points[0].node, points[0].offset, points[1].node, points[1].offset);
        }
        // The tidying's own changes are no edits.
        editWatch.takeRecords();
    }

    function renumber() {
        var number = sequenceStart;
        for (var child = topSpacer.nextElementSibling; child && child !== bottomSpacer; child = child.nextElementSibling) {
            if (!child.classList.contains('study'))
                continue;
            number++;
            var badge = child.querySelector(':scope > .sequence');
            if (badge && badge.textContent !== String(number))
                badge.textContent = String(number);
        }
    }

    function cardFromHtml(html) {
        var template = document.createElement('template');
        template.innerHTML = String(html);
        var card = template.content.firstElementChild;
        return card && card.classList.contains('card') ? card : null;
    }

    function pixels(value) {
        var number = Number(value);
        return (isFinite(number) && number > 0 ? number : 0) + 'px';
    }

    // --- Reports about the window: the scroll position and the heights of the cards held

    // Weak: a card element replaced by a new one for the same card leaves with its entry.
    var reportedHeights = new WeakMap();
    var measuringScheduled = false;
    var lastScrollReport = '';

    // A card's height is the distance to the next one, so that gaps between cards count too.
    function measure() {
        measuringScheduled = false;
        var heights = [];
        var cards = [];
        for (var child = topSpacer.nextElementSibling; child && child !== bottomSpacer; child = child.nextElementSibling) {
            if (child.classList.contains('card'))
                cards.push(child);
        }
        var tops = cards.map(function (card) { return card.getBoundingClientRect().top; });
        tops.push(bottomSpacer.getBoundingClientRect().top);
        cards.forEach(function (card, i) {
            var height = Math.round((tops[i + 1] - tops[i]) * 100) / 100;
            if (reportedHeights.get(card) !== height) {
                reportedHeights.set(card, height);
                heights.push([card.id, height]);
            }
        });
        if (heights.length)
            callNative('cardsPageDidMeasureCards', JSON.stringify(heights));
        reportScroll();
    }

    function scheduleMeasuring() {
        if (measuringScheduled)
            return;
        measuringScheduled = true;
        requestAnimationFrame(measure);
    }

    // The held cards' height on the page: the distance between the spacers.
    function heldHeight() {
        return Math.max(0, bottomSpacer.getBoundingClientRect().top - topSpacer.getBoundingClientRect().bottom);
    }

    function reportScroll() {
        var spacerTop = topSpacer.getBoundingClientRect().top + window.scrollY;
        var report = JSON.stringify({
            serial: windowSerial,
            top: window.scrollY - spacerTop,
            height: window.innerHeight,
            spacer: parseFloat(topSpacer.style.height) || 0,
            held: heldHeight(),
            bottom: parseFloat(bottomSpacer.style.height) || 0
        });
        if (report !== lastScrollReport) {
            lastScrollReport = report;
            callNative('cardsPageDidScroll', report);
        }
    }

    var sizeWatcher = new ResizeObserver(scheduleMeasuring);
    window.addEventListener('scroll', scheduleMeasuring, { passive: true });
    window.addEventListener('resize', scheduleMeasuring, { passive: true });

    // --- Caret and selection

    function placeCaretAtEnd(editor) {
        var range = document.createRange();
        range.selectNodeContents(editor);
        if (!editor.classList.contains('fresh'))
            range.collapse(false);
        var selection = window.getSelection();
        selection.removeAllRanges();
        selection.addRange(range);
    }

    function selectedImage() {
        var selection = window.getSelection();
        if (!selection.rangeCount)
            return null;
        var range = selection.getRangeAt(0);
        if (range.collapsed || range.startContainer !== range.endContainer || range.endOffset - range.startOffset !== 1)
            return null;
        var node = range.startContainer.childNodes[range.startOffset];
        return node && node.nodeName === 'IMG' && locate(node) && locate(node).editor ? node : null;
    }

    function caretLocation() {
        var selection = window.getSelection();
        return selection.rangeCount ? locate(selection.anchorNode) : null;
    }

    // The first held card that shows in the viewport; null when none does.
    function visibleHeldCard() {
        for (var child = topSpacer.nextElementSibling; child && child !== bottomSpacer; child = child.nextElementSibling) {
            if (!child.classList.contains('card'))
                continue;
            var rect = child.getBoundingClientRect();
            if (rect.bottom > 0 && rect.top < window.innerHeight)
                return child;
        }
        return null;
    }

    function scrollToCard(card, animate) {
        card.scrollIntoView({ block: 'nearest', behavior: animate ? 'smooth' : 'auto' });
    }

    // --- The formatting state under the caret, as the bit mask native code knows

    var lastMask = null;

    function commandState(command) {
        try {
            return document.queryCommandState(command);
        } catch (e) {
            return false;
        }
    }

    function listItemUnderCaret() {
        var location = caretLocation();
        if (!location || location.key !== 'bottom')
            return null;
        var node = window.getSelection().anchorNode;
        for (var element = node.nodeType === 1 ? node : node.parentNode; element && element !== location.editor;
            element = element.parentNode) {
            if (element.nodeName === 'LI')
                return { item: element, location: location };
        }
        return { item: null, location: location };
    }

    function formattingMask() {
        var image = selectedImage();
        if (image) {
            if (image.classList.contains('lwImgFloatLeft'))
                return 1 << 11;
            if (image.classList.contains('lwImgFloatRight'))
                return 1 << 12;
            return 1 << 10;
        }
        var mask = 0;
        var bits = [['bold', 0], ['italic', 1], ['underline', 2], ['insertOrderedList', 3], ['insertUnorderedList', 4],
            ['justifyLeft', 5], ['justifyCenter', 6], ['justifyRight', 7], ['subscript', 8], ['superscript', 9]];
        bits.forEach(function (bit) {
            if (commandState(bit[0]))
                mask |= 1 << bit[1];
        });
        var choice = listItemUnderCaret();
        if (choice && choice.item && choice.item.parentNode.classList.contains('__lW-mA'))
            mask |= RIGHT_ANSWER_MARK.test(choice.item.textContent) ? 1 << 13 : 1 << 14;
        return mask >>> 0;
    }

    function reportFormatting(force) {
        var location = caretLocation();
        if (!location || !location.editor)
            return;
        var mask = formattingMask();
        if (force || mask !== lastMask) {
            lastMask = mask;
            callNative('updateTextFormattingStyles', mask);
        }
    }

    // --- Lists: the check for broken lists and their repair

    var checkedCards = new WeakSet();

    // A card is checked when it first gets the focus, and again after every paste or drop into it,
    // which may bring a broken list along.
    function checkListsOfCard(card, again) {
        if ((checkedCards.has(card) && !again) || !card.classList.contains('study'))
            return;
        checkedCards.add(card);
        var broken = [editorOf(card, 'top'), editorOf(card, 'bottom')].some(function (editor) {
            return editor && editor.querySelector('li > div');
        });
        if (!broken)
            return;
        var badge = card.querySelector(':scope > .sequence');
        var top = editorOf(card, 'top');
        callNative('didFindCardWithInvalidList', JSON.stringify({
            sequence: badge ? parseInt(badge.textContent, 10) || 0 : 0,
            top: top ? top.textContent : ''
        }));
    }

    // --- Multiple-choice answers: a list marked "__lW-mA" at the start of the answer

    function markRightAnswer(item, right) {
        var last = item.lastChild;
        while (last && last.nodeType === 1 && last.lastChild)
            last = last.lastChild;
        if (last && last.nodeType === 3 && RIGHT_ANSWER_MARK.test(last.data))
            last.data = last.data.replace(RIGHT_ANSWER_MARK, '');
        if (right)
            item.appendChild(document.createTextNode(' (x)'));
    }

    function listStartsEditor(list, editor) {
        for (var node = editor.firstChild; node; node = node.firstChild) {
            while (node && node.nodeType === 3 && !node.data.trim())
                node = node.nextSibling;
            if (!node || node === list)
                return node === list;
            if (node.nodeType !== 1 || !node.contains(list))
                return false;
        }
        return false;
    }

    function toggleChoice(makeChoice, right) {
        var choice = listItemUnderCaret();
        if (!choice)
            return;
        if (!choice.item) {
            if (!makeChoice)
                return;
            document.execCommand('insertUnorderedList', false, null);
            choice = listItemUnderCaret();
            if (!choice || !choice.item)
                return;
        }
        var list = choice.item.parentNode;
        if (!makeChoice) {
            markRightAnswer(choice.item, false);
            document.execCommand(list.nodeName === 'OL' ? 'insertOrderedList' : 'insertUnorderedList', false, null);
        } else {
            if (list.nodeName !== 'UL') {
                document.execCommand('insertUnorderedList', false, null);
                choice = listItemUnderCaret();
                if (!choice || !choice.item)
                    return;
                list = choice.item.parentNode;
            }
            list.classList.add('__lW-mA');
            markRightAnswer(choice.item, right);
            if (!listStartsEditor(list, choice.location.editor))
                callNative('showMultipleChoiceHint');
        }
        reportEditor(choice.location);
        reportFormatting(true);
    }

    function cssURL(link) {
        return 'url("' + String(link).replace(/[\\"]/g, '\\$&').replace(/[\n\r\f]/g, '') + '")';
    }

    // The slice of the progress pie from twelve o'clock clockwise, in a 40 by 40 box.
    function progressPiePath(percent) {
        var angle = Math.round(percent / 100 * 360);
        if (angle >= 360)
            angle = 0;
        function point(degrees) {
            var t = (degrees - 90) * Math.PI / 180;
            return [20 + 20 * Math.cos(t), 20 + 20 * Math.sin(t)];
        }
        var start = point(angle);
        var end = point(0);
        return ['M', start[0], start[1], 'A', 20, 20, 0, angle > 180 ? 1 : 0, 0, end[0], end[1],
            'L', 20, 20, 'L', start[0], start[1]].join(' ');
    }

    // --- Find: one match of the deck's search, selected in its card's side
    //
    // Native code counts and steps through the matches in the model's plain texts of the sides and
    // names the match by its offset in that text; the side's plain text is worked out here from the
    // side's elements by the same rules (LWHtmlToPlainTextValueTransformer): an inline element adds
    // nothing ("Ka<b>tz</b>e" is one word), every other element (blocks, table cells, a line break)
    // adds a blank, white space of the text (blank, tab, CR, LF, FF) folds into one blank, a no-break
    // space stays a character of its own, and the ends are trimmed as QString::trimmed does.

    var INLINE_ELEMENTS = new Set(['a', 'abbr', 'acronym', 'b', 'bdi', 'bdo', 'big', 'cite', 'code', 'data',
        'del', 'dfn', 'em', 'font', 'i', 'img', 'ins', 'kbd', 'label', 'mark', 'nobr', 'q', 'rp', 'rt', 'ruby', 's',
        'samp', 'small', 'span', 'strike', 'strong', 'sub', 'sup', 'time', 'tt', 'u', 'var', 'wbr']);
    // Elements without an end tag: one tag, one blank.
    var VOID_ELEMENTS = new Set(['area', 'base', 'br', 'col', 'embed', 'hr', 'input', 'link', 'meta', 'param',
        'source', 'track']);

    function isFoldedWhiteSpace(c) {
        return c === ' ' || c === '\t' || c === '\n' || c === '\r' || c === '\f';
    }

    // QChar::isSpace: what trimming takes off the ends.
    function isTrimmedSpace(c) {
        var code = c.charCodeAt(0);
        return code === 0x20 || (code >= 0x09 && code <= 0x0d) || code === 0x85 || code === 0xa0 || code === 0x1680
            || (code >= 0x2000 && code <= 0x200a) || code === 0x2028 || code === 0x2029 || code === 0x202f
            || code === 0x205f || code === 0x3000;
    }

    // The side's plain text as an array of characters, each with the DOM points before and after
    // it: [node, offset] in a text node, or [element, 'before' | 'after'] for the blank of a tag.
    function plainTextOfSide(editor) {
        var chars = [];
        var starts = [];
        var ends = [];
        var afterBlank = false;
        function blank(start, end) {
            if (afterBlank)
                return;
            chars.push(' ');
            starts.push(start);
            ends.push(end);
            afterBlank = true;
        }
        function walk(parent) {
            for (var node = parent.firstChild; node; node = node.nextSibling) {
                if (node.nodeType === Node.TEXT_NODE) {
                    var data = node.data;
                    for (var i = 0; i < data.length; i++) {
                        var c = data.charAt(i);
                        if (isFoldedWhiteSpace(c)) {
                            blank([node, i], [node, i + 1]);
                        } else {
                            chars.push(c);
                            starts.push([node, i]);
                            ends.push([node, i + 1]);
                            afterBlank = false;
                        }
                    }
                } else if (node.nodeType === Node.ELEMENT_NODE) {
                    var name = node.localName;
                    var addsBlank = !INLINE_ELEMENTS.has(name);
                    if (addsBlank)
                        blank([node, 'before'], [node, 'before']);
                    if (!VOID_ELEMENTS.has(name)) {
                        walk(node);
                        if (addsBlank)
                            blank([node, 'after'], [node, 'after']);
                    }
                }
            }
        }
        walk(editor);
        var lead = 0;
        while (lead < chars.length && isTrimmedSpace(chars[lead]))
            lead++;
        return { chars: chars, starts: starts, ends: ends, lead: lead };
    }

    function setBoundary(range, point, isStart) {
        if (point[1] === 'before')
            isStart ? range.setStartBefore(point[0]) : range.setEndBefore(point[0]);
        else if (point[1] === 'after')
            isStart ? range.setStartAfter(point[0]) : range.setEndAfter(point[0]);
        else
            isStart ? range.setStart(point[0], point[1]) : range.setEnd(point[0], point[1]);
    }

    // Whether two texts are the same but for case.
    function sameButForCase(a, b) {
        return a.length === b.length && (a.toLowerCase() === b.toLowerCase() || a.toUpperCase() === b.toUpperCase());
    }

    // --- The functions native code calls

    window.cardsPage = {
        updateCardSequenceNumbers: function () {
            renumber();
        },
        selectCardWithId: function (id, animate) {
            var previous = box.querySelectorAll(':scope > .card.selected');
            for (var i = 0; i < previous.length; i++)
                previous[i].classList.remove('selected');
            var card = cardById(id);
            if (!card)
                return;
            card.classList.add('selected');
            scrollToCard(card, animate);
        },
        beginEditingCardWithId: function (id, topSide, animateScrolling) {
            var card = cardById(id);
            if (!card)
                return;
            var editor = card.classList.contains('topic') ? editorOf(card, 'title')
                                                           : editorOf(card, topSide ? 'top' : 'bottom');
            if (!editor)
                return;
            editor.focus({ preventScroll: true });
            placeCaretAtEnd(editor);
            scrollToCard(card, animateScrolling);
        },
        beginEditingCoverCard: function () {
            var cover = cardById('c0');
            if (cover)
                cover.focus();
        },
        // The window of cards to hold, as JSON text: {serial, top, bottom (spacer heights), sequence
        // (study cards before the first), atEnd, selected and reveal (identifiers or null), scaled
        // (whether the spacers are scaled down), position (where the viewport's top belongs, from
        // the top spacer's top, or "end": at the page's end), cards: [[id, html or null], ...]}; the
        // card to reveal is scrolled into view. Cards held already are kept (with their caret and state) unless new HTML
        // comes for them; cards not listed leave the page.
        showWindow: function (json) {
            var update;
            try {
                update = JSON.parse(json);
            } catch (e) {
                return;
            }
            if (!update || !Array.isArray(update.cards))
                return;
            var held = new Map();
            for (var child = topSpacer.nextElementSibling; child && child !== bottomSpacer; child = child.nextElementSibling) {
                if (child.classList.contains('card'))
                    held.set(child.id, child);
            }
            // A big deck's spacers are scaled down (the page would outgrow what the engine can lay
            // out), so a card held before and after keeps its place on screen only if the page
            // scrolls by what changed above it; with no such card, native code names the place.
            var scaled = !!update.scaled;
            // The engine's own anchoring would move the page a second time.
            document.documentElement.style.overflowAnchor = scaled ? 'none' : '';
            var anchor = scaled ? visibleHeldCard() : null;
            var anchorTop = anchor ? anchor.getBoundingClientRect().top : 0;
            var previous = topSpacer;
            update.cards.forEach(function (entry) {
                if (!Array.isArray(entry) || typeof entry[0] !== 'string')
                    return;
                var card = held.get(entry[0]) || null;
                if (typeof entry[1] === 'string') {
                    var made = cardFromHtml(entry[1]);
                    if (made && made.id === entry[0]) {
                        if (card) {
                            sizeWatcher.unobserve(card);
                            card.remove();
                        }
                        card = made;
                    }
                }
                if (!card)
                    return;
                held.delete(entry[0]);
                // Cards already in place stay untouched: moving the card being edited would blur it.
                if (previous.nextElementSibling !== card)
                    box.insertBefore(card, previous.nextSibling);
                card.classList.toggle('selected', card.id === update.selected);
                sizeWatcher.observe(card);
                previous = card;
            });
            held.forEach(function (card) {
                sizeWatcher.unobserve(card);
                reportedHeights.delete(card);
                card.remove();
            });
            topSpacer.style.height = pixels(update.top);
            bottomSpacer.style.height = pixels(update.bottom);
            sequenceStart = Math.max(0, Number(update.sequence) || 0);
            windowReachesEnd = !!update.atEnd;
            windowSerial = Number(update.serial) || 0;
            renumber();
            var revealed = typeof update.reveal === 'string' ? cardById(update.reveal) : null;
            if (revealed) {
                revealed.scrollIntoView({ block: 'center', behavior: 'auto' });
            } else if (anchor && anchor.parentNode === box) {
                window.scrollBy(0, anchor.getBoundingClientRect().top - anchorTop);
            } else if (scaled && update.position === 'end') {
                window.scrollTo(0, document.documentElement.scrollHeight);
            } else if (scaled && typeof update.position === 'number' && isFinite(update.position)) {
                window.scrollTo(0, topSpacer.getBoundingClientRect().top + window.scrollY + update.position);
            }
            scheduleMeasuring();
        },
        execFormattingCommand: function (command) {
            var location = caretLocation();
            if (!location || !location.editor)
                return;
            if (command === 'unscript') {
                if (commandState('superscript'))
                    document.execCommand('superscript', false, null);
                else if (commandState('subscript'))
                    document.execCommand('subscript', false, null);
            } else if (FORMATTING_COMMANDS[command] === true) {
                document.execCommand(command, false, null);
            }
            reportFormatting(true);
        },
        // HTML made by native code (images dropped from other programs), inserted where the point
        // of the viewport lands in an editor; anywhere else nothing happens.
        insertHtmlAtPoint: function (x, y, html) {
            var range = document.caretRangeFromPoint(Number(x), Number(y));
            var location = range ? locate(range.startContainer) : null;
            if (!location || !location.editor)
                return;
            location.editor.focus({ preventScroll: true });
            var selection = window.getSelection();
            selection.removeAllRanges();
            selection.addRange(range);
            document.execCommand('insertHTML', false, String(html));
        },
        // This page draws no resize boxes around images, so there is nothing to take away.
        cleanupImageResizeBoxes: function () {},
        fixInvalidListDivTags: function () {
            // Each repaired side is reported, so the model stores the repaired HTML.
            var repaired = new Map();
            var divs = box.querySelectorAll(':scope > .card .editor li > div');
            for (var i = 0; i < divs.length; i++) {
                var div = divs[i];
                var location = locate(div);
                if (!location || !location.editor)
                    continue;
                var parent = div.parentNode;
                while (div.firstChild)
                    parent.insertBefore(div.firstChild, div);
                if (div.nextSibling)
                    parent.insertBefore(document.createElement('br'), div);
                div.remove();
                repaired.set(location.editor, location);
            }
            repaired.forEach(reportEditor);
        },
        updatePendingImage: function (pendingId, source, width, height, maxWidth) {
            var images = box.querySelectorAll(':scope > .card .editor img');
            for (var i = 0; i < images.length; i++) {
                var image = images[i];
                var src = image.getAttribute('src');
                if (src !== pendingId && src !== 'pending:' + pendingId)
                    continue;
                image.setAttribute('src', String(source));
                if (width > 0 && height > 0) {
                    var shownWidth = Math.round(Math.min(width, maxWidth));
                    var shownHeight = Math.round(width > maxWidth ? height * maxWidth / width : height);
                    image.setAttribute('width', String(shownWidth));
                    image.setAttribute('height', String(shownHeight));
                    image.setAttribute('data-lw-native-width', String(Math.round(width)));
                    image.setAttribute('data-lw-native-height', String(Math.round(height)));
                }
                reportEditor(locate(image));
            }
        },
        setAlignmentOfSelectedImage: function (alignment) {
            var image = selectedImage();
            if (!image)
                return;
            image.classList.remove('lwImgFloatLeft', 'lwImgFloatRight');
            if (alignment === 'left')
                image.classList.add('lwImgFloatLeft');
            else if (alignment === 'right')
                image.classList.add('lwImgFloatRight');
            if (!image.classList.length)
                image.removeAttribute('class');
            reportEditor(locate(image));
            reportFormatting(true);
        },
        clearFocus: function () {
            if (document.activeElement && document.activeElement !== document.body)
                document.activeElement.blur();
            window.getSelection().removeAllRanges();
        },
        alignmentOfSelectedImage: function () {
            var image = selectedImage();
            if (!image)
                return '';
            if (image.classList.contains('lwImgFloatLeft'))
                return 'left';
            return image.classList.contains('lwImgFloatRight') ? 'right' : 'inline';
        },
        listAllCardImageSourcesUsedInCards: function (idsJson) {
            var sources = [];
            parseIds(idsJson).forEach(function (id) {
                var card = cardById(id);
                EDITOR_KEYS.forEach(function (key) {
                    var editor = editorOf(card, key);
                    if (!editor)
                        return;
                    editor.querySelectorAll('img[src]').forEach(function (image) {
                        sources.push(image.getAttribute('src'));
                    });
                });
            });
            return JSON.stringify(sources);
        },
        alignmentOfTextUnderCursor: function () {
            if (commandState('justifyCenter'))
                return 'center';
            return commandState('justifyRight') ? 'right' : 'left';
        },
        setZoomLevel: function (zoomLevel) {
            var zoom = Number(zoomLevel);
            if (!isFinite(zoom) || zoom <= 0)
                return;
            var cards = cardElements();
            for (var i = 0; i < cards.length; i++)
                cards[i].style.zoom = String(zoom);
        },
        setEditorContentsForCard: function (id, key, html) {
            var editor = editorOf(cardById(id), key);
            if (!editor)
                return;
            editor.innerHTML = html === null || html === undefined ? '' : String(html);
            forgetEdits();
            refreshFresh(editor);
        },
        setCoverStyle: function (colorClass, iconClass, imageLink) {
            var cover = cardById('c0');
            if (!cover)
                return;
            Array.prototype.slice.call(cover.classList).forEach(function (name) {
                if (name.indexOf('color-') === 0 || name.indexOf('icon-') === 0)
                    cover.classList.remove(name);
            });
            [colorClass, iconClass].forEach(function (name) {
                if (typeof name === 'string' && /^[A-Za-z0-9_-]+$/.test(name))
                    cover.classList.add(name);
            });
            var icon = document.getElementById('cover-icon-container');
            if (icon && cover.contains(icon))
                icon.style.backgroundImage = typeof imageLink === 'string' && imageLink ? cssURL(imageLink) : '';
        },
        // The match of a search that native code names, as JSON text {card, side (the editor's key),
        // start (the offset in the side's plain text), text (the searched text)}: selected and scrolled
        // into view. Answers whether the side's text holds the match there.
        selectFindMatch: function (json) {
            var request;
            try {
                request = JSON.parse(json);
            } catch (e) {
                return false;
            }
            if (!request || typeof request.text !== 'string' || request.text === '' || EDITOR_KEYS.indexOf(request.side) < 0)
                return false;
            var card = cardById(request.card);
            var editor = editorOf(card, request.side);
            var start = Number(request.start);
            if (!editor || !(start >= 0) || Math.floor(start) !== start)
                return false;
            var plain = plainTextOfSide(editor);
            var first = plain.lead + start;
            var last = first + request.text.length - 1;
            if (last >= plain.chars.length || !sameButForCase(plain.chars.slice(first, last + 1).join(''), request.text)) {
                scrollToCard(card, false);
                return false;
            }
            var range = document.createRange();
            setBoundary(range, plain.starts[first], true);
            setBoundary(range, plain.ends[last], false);
            var selection = window.getSelection();
            selection.removeAllRanges();
            selection.addRange(range);
            // Selecting text in an editor focuses it; a search starts no editing (the selection
            // stays and shows).
            var focused = document.activeElement;
            if (focused && focused !== document.body && box.contains(focused))
                focused.blur();
            // Into view: a third of the way down, unless it shows already.
            var rect = range.getBoundingClientRect();
            if (rect.top < 0 || rect.bottom > window.innerHeight)
                window.scrollBy(0, rect.top - window.innerHeight / 3);
            return true;
        },
        setSearchResultSelectionStyle: function (found) {
            document.body.classList.toggle('search-found', !!found);
            document.body.classList.toggle('search-not-found', !found);
        },
        setDeckProgressInPercent: function (progress) {
            var cover = cardById('c0');
            var pie = cover && cover.querySelector('.cover-pie');
            var arc = pie && pie.querySelector('#cover-pie-arc');
            var percent = Number(progress);
            if (!pie || !arc || !isFinite(percent))
                return;
            pie.style.display = percent === 0 || percent < 0 ? 'none' : 'block';
            pie.classList.toggle('completed', percent >= 100);
            if (percent > 0)
                arc.setAttribute('d', progressPiePath(percent));
        },
        toggleRightMultipleChoiceAnswerOfTextUnderCursor: function (selected) {
            toggleChoice(!!selected, true);
        },
        toggleWrongMultipleChoiceAnswerOfTextUnderCursor: function (selected) {
            toggleChoice(!!selected, false);
        },
        // A hint about the ratings view: this page has none to show.
        showRatingsViewHint: function () {},
        listAllCardImageSources: function () {
            var sources = [];
            box.querySelectorAll(':scope > .card .editor img[src]').forEach(function (image) {
                var location = locate(image);
                if (location && location.editor)
                    sources.push(image.getAttribute('src'));
            });
            return JSON.stringify(sources);
        },
        // The cleaned content of a paste or drop, where it was aimed (or at the caret, when that place
        // has left the page); the empty text only ends the request.
        insertCleanedContent: function (request, html) {
            var range = insertions.get(request);
            insertions.delete(request);
            if (!range || typeof html !== 'string' || html === '')
                return;
            var location = locate(range.startContainer);
            if (!location || !location.editor || !box.contains(range.startContainer)) {
                var selection = window.getSelection();
                location = caretLocation();
                if (!location || !location.editor || !selection.rangeCount)
                    return;
                range = selection.getRangeAt(0);
            }
            // An inert template: nothing in the HTML runs or loads while it is parsed.
            var template = document.createElement('template');
            template.innerHTML = html;
            var last = template.content.lastChild;
            range.deleteContents();
            range.insertNode(template.content);
            if (last && last.parentNode) {
                var caret = document.createRange();
                caret.setStartAfter(last);
                caret.collapse(true);
                window.getSelection().removeAllRanges();
                window.getSelection().addRange(caret);
            }
            refreshFresh(location.editor);
            reportEditor(location);
            checkListsOfCard(location.card, true);
        },
        setWindowIsMain: function (isMain) {
            document.body.classList.toggle('window-inactive', !isMain);
        }
    };

    // Only the user's own input changes cards: events that script made (not trusted) stop here, in
    // the window's capture phase, before any handler of the page sees them.
    ['input', 'beforeinput', 'keydown', 'click', 'paste', 'drop', 'dragstart', 'dragover', 'dragend',
        'focusin', 'focusout'].forEach(function (type) {
        window.addEventListener(type, function (event) {
            if (!event.isTrusted) {
                event.stopImmediatePropagation();
                event.preventDefault();
            }
        }, true);
    });

    // --- Events, delegated

    box.addEventListener('input', function (event) {
        var location = locate(event.target);
        if (!location || !location.editor)
            return;
        refreshFresh(location.editor);
        reportEditor(location);
    });

    box.addEventListener('focusin', function (event) {
        var location = locate(event.target);
        if (!location)
            return;
        if (location.card.id === 'c0' && event.target === location.card) {
            callNative('cardDidReceiveFocusIsInBottomEditor', 'c0', false);
            return;
        }
        if (!location.editor)
            return;
        if (location.editor.classList.contains('fresh'))
            placeCaretAtEnd(location.editor);
        callNative('cardDidReceiveFocusIsInBottomEditor', location.card.id, location.key === 'bottom');
        checkListsOfCard(location.card);
        reportFormatting(true);
    });

    box.addEventListener('focusout', function (event) {
        var next = event.relatedTarget ? locate(event.relatedTarget) : null;
        if (next && (next.editor || next.card.id === 'c0'))
            return;
        lastMask = null;
        callNative('cardEditorLostFocus');
    });

    box.addEventListener('click', function (event) {
        // A click on an image selects it, so its alignment can be changed.
        var target = event.target;
        if (target.nodeName !== 'IMG' || !locate(target) || !locate(target).editor)
            return;
        var range = document.createRange();
        range.selectNode(target);
        var selection = window.getSelection();
        selection.removeAllRanges();
        selection.addRange(range);
        reportFormatting(true);
    });

    // The formatting bar follows the caret a frame later, once for any number of moves: its state
    // queries (about 5 ms on a software-drawn screen) ran before the frame that showed each keystroke.
    // A page that is not drawn gets no frames, so a timer stands in for them.
    var formattingReportPending = false;
    document.addEventListener('selectionchange', function () {
        if (formattingReportPending)
            return;
        formattingReportPending = true;
        function report() {
            if (!formattingReportPending)
                return;
            formattingReportPending = false;
            reportFormatting(false);
        }
        requestAnimationFrame(function () { setTimeout(report, 0); });
        setTimeout(report, 100);
    });

    document.addEventListener('keydown', function (event) {
        var command = event.ctrlKey || event.metaKey;
        var key = event.key.length === 1 ? event.key.toLowerCase() : event.key;
        if (command && !event.altKey && key === 'z') {
            event.preventDefault();
            callNative(event.shiftKey ? 'redo' : 'undo');
        } else if (command && !event.altKey && !event.shiftKey && key === 'y') {
            event.preventDefault();
            callNative('redo');
        } else if (key === 'Escape') {
            event.preventDefault();
            callNative('focusBackOnTOC');
        } else if (key === 'Tab' && !command && !event.altKey && !event.shiftKey) {
            var location = locate(event.target);
            if (location && location.key === 'bottom' && location.card === lastStudyCard()) {
                event.preventDefault();
                callNative('appendNewStudyCardAfterTab');
            }
        }
    }, true);

    // --- Pasted and dropped content
    //
    // Nothing from outside goes into a card as it comes: a paste or drop into an editor is stopped, and
    // what it carries (the markup, the plain text, pictures as data URLs) goes to native code, which
    // cleans it and sends back the HTML to insert where the paste or drop was aimed
    // (insertCleanedContent). Pastes and drops take the same road, so the same content gives the same
    // card HTML. A drop on the cover's icon area is refused. Files dropped elsewhere are neither opened
    // nor inserted.

    var MAX_PICTURES = 64;
    var MAX_PICTURE_BYTES = 48 * 1024 * 1024;
    var insertions = new Map();
    var nextInsertion = 1;
    // The range of a drag that started in an editor of this page, removed when it is dropped as a move.
    var dragSource = null;

    function carriesFiles(dataTransfer) {
        var types = dataTransfer && dataTransfer.types;
        return !!types && Array.prototype.indexOf.call(types, 'Files') >= 0;
    }

    function isCoverIcon(node) {
        var element = node && (node.nodeType === 1 ? node : node.parentNode);
        return !!(element && element.closest && element.closest('#cover-icon-container'));
    }

    // The picture files a paste or drop carries, read while the event lasts.
    function pictureFiles(dataTransfer) {
        var files = [];
        var items = dataTransfer && dataTransfer.items;
        for (var i = 0; items && i < items.length && files.length < MAX_PICTURES; i++) {
            if (items[i].kind === 'file' && /^image\//.test(items[i].type)) {
                var file = items[i].getAsFile();
                if (file && file.size <= MAX_PICTURE_BYTES)
                    files.push(file);
            }
        }
        return files;
    }

    function readAsDataURL(file) {
        return new Promise(function (resolve) {
            var reader = new FileReader();
            reader.onload = function () { resolve(typeof reader.result === 'string' ? reader.result : null); };
            reader.onerror = function () { resolve(null); };
            reader.readAsDataURL(file);
        });
    }

    // Sends what `dataTransfer` carries to be cleaned for insertion at `range` (a live Range).
    function requestInsertion(dataTransfer, range, coverIcon) {
        var markup = dataTransfer.getData('text/html');
        var text = dataTransfer.getData('text/plain');
        var files = pictureFiles(dataTransfer);
        var request = nextInsertion++;
        if (!coverIcon)
            insertions.set(request, range);
        Promise.all(files.map(readAsDataURL)).then(function (images) {
            callNative('cleanInsertion', {
                request: request,
                markup: markup || null,
                text: text || null,
                images: images.filter(function (image) { return typeof image === 'string'; }),
                coverIcon: !!coverIcon
            });
        });
    }

    function liveRange(staticRange) {
        var range = document.createRange();
        range.setStart(staticRange.startContainer, staticRange.startOffset);
        range.setEnd(staticRange.endContainer, staticRange.endOffset);
        return range;
    }

    document.addEventListener('paste', function (event) {
        var selection = window.getSelection();
        var location = selection.rangeCount ? locate(selection.getRangeAt(0).startContainer) : null;
        if (!location || !location.editor || !event.clipboardData)
            return;
        event.preventDefault();
        requestInsertion(event.clipboardData, selection.getRangeAt(0).cloneRange(), false);
    }, true);

    document.addEventListener('dragstart', function (event) {
        var selection = window.getSelection();
        var location = selection.rangeCount ? locate(selection.getRangeAt(0).startContainer) : null;
        dragSource = location && location.editor ? selection.getRangeAt(0).cloneRange() : null;
    }, true);
    document.addEventListener('dragend', function () {
        dragSource = null;
    }, true);

    document.addEventListener('dragover', function (event) {
        var location = locate(event.target);
        if (isCoverIcon(event.target) || (location && location.editor)) {
            event.preventDefault();
        } else if (carriesFiles(event.dataTransfer)) {
            event.preventDefault();
            event.dataTransfer.dropEffect = 'none';
        }
    }, true);

    document.addEventListener('drop', function (event) {
        var coverIcon = isCoverIcon(event.target);
        var range = document.caretRangeFromPoint(event.clientX, event.clientY);
        var location = range ? locate(range.startContainer) : null;
        var intoEditor = !!(location && location.editor);
        if (coverIcon || intoEditor || carriesFiles(event.dataTransfer))
            event.preventDefault();
        if (!event.dataTransfer || !(coverIcon || intoEditor))
            return;
        var source = dragSource;
        dragSource = null;
        if (!coverIcon && source && !event.ctrlKey) {
            // A move inside the page: dropped onto itself, nothing changes; otherwise the text leaves its
            // place (the live target range follows the change).
            if (source.isPointInRange(range.startContainer, range.startOffset))
                return;
            var from = locate(source.startContainer);
            source.deleteContents();
            reportEditor(from);
        }
        requestInsertion(event.dataTransfer, range, coverIcon);
    }, true);

    // The context menu's undo and redo, and any other way the browser would undo on its own; pastes and
    // drops that arrive without a paste or drop event (the middle button's paste) take the road above.
    document.addEventListener('beforeinput', function (event) {
        if (event.inputType === 'historyUndo' || event.inputType === 'historyRedo') {
            event.preventDefault();
            callNative(event.inputType === 'historyUndo' ? 'undo' : 'redo');
        } else if (/^insertFrom(Paste|PasteAsQuotation|Drop|Yank)$/.test(event.inputType)) {
            event.preventDefault();
            var targets = event.getTargetRanges();
            var location = targets.length ? locate(targets[0].startContainer) : null;
            if (event.dataTransfer && location && location.editor)
                requestInsertion(event.dataTransfer, liveRange(targets[0]), false);
        }
    }, true);

    lwWhenBridgeReady(function () {
        nativeReady = true;
        outbox.splice(0).forEach(function (call) { callNative.apply(null, [call[0]].concat(call[1])); });
        callNative('didLoadCards');
    });
})();
