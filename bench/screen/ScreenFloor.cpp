// lernwick-screen-floor: the floor a keystroke into the card page is measured against. It shows one
// window at the top left of the screen, with the caret at the end of a line of text:
//
//   lernwick-screen-floor web WIDTHxHEIGHT    a bare QWebEngineView page holding one contenteditable
//   lernwick-screen-floor text WIDTHxHEIGHT   a plain QTextEdit

#include "LWWebRendering.h"

#include <QApplication>
#include <QTextEdit>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <cstdio>
#include <memory>
#include <string_view>

namespace {

const char* const kPage = R"(<!DOCTYPE html>
<html><head><meta charset="utf-8"><style>
body { margin: 24px; font: 16px sans-serif; }
#editor { min-height: 3em; padding: 8px; border: 1px solid #ccc; outline: none; }
</style></head>
<body><div id="editor" contenteditable="true">Wörterbuch 1: die Haltestelle</div></body></html>)";

// Puts the caret at the end of the editor once the page is there.
const char* const kFocusScript = R"((function () {
    var editor = document.getElementById('editor');
    editor.focus();
    var range = document.createRange();
    range.selectNodeContents(editor);
    range.collapse(false);
    var selection = window.getSelection();
    selection.removeAllRanges();
    selection.addRange(range);
})())";

} // namespace

int main(int argc, char** argv)
{
    int width = 0;
    int height = 0;
    const bool web = argc == 3 && std::string_view(argv[1]) == "web";
    const bool text = argc == 3 && std::string_view(argv[1]) == "text";
    if ((!web && !text) || std::sscanf(argv[2], "%dx%d", &width, &height) != 2 || width <= 0 || height <= 0) {
        std::fprintf(stderr, "usage: %s web|text WIDTHxHEIGHT\n", argv[0]);
        return 2;
    }
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    if (web)
        LWChooseWebRendering();

    std::unique_ptr<QWidget> window;
    if (web) {
        auto view = std::make_unique<QWebEngineView>();
        QWebEngineView* shown = view.get();
        QObject::connect(view->page(), &QWebEnginePage::loadFinished, shown, [shown](bool) {
            shown->setFocus();
            shown->page()->runJavaScript(QString::fromUtf8(kFocusScript));
        });
        view->setHtml(QString::fromUtf8(kPage));
        window = std::move(view);
    } else {
        auto edit = std::make_unique<QTextEdit>();
        edit->setPlainText(QStringLiteral("Wörterbuch 1: die Haltestelle"));
        edit->moveCursor(QTextCursor::End);
        window = std::move(edit);
    }
    window->setGeometry(0, 0, width, height);
    window->show();
    window->activateWindow();
    window->setFocus();
    return app.exec();
}
