#pragma once
// LWWebPageTheme: the application's palette as our pages see it, so that pages shown on screen
// (card editor, study, welcome and preview pages) are dark when the desktop's palette is dark.
//
// A page that follows the palette gets, on its root element, the palette's colours as CSS custom
// properties (variables()) and the scheme: the attribute "data-lw-scheme" ("dark" or "light") and the
// CSS property color-scheme, which also darkens scroll bars and form controls. The page's style sheet
// keeps its own light look and takes its colours from those properties under
// :root[data-lw-scheme="dark"]. They are set as each document of the page is made and again, on the
// document shown, whenever the application's palette changes. Print pages do not follow: paper is white.
//
// The values reach the page as JSON inside a fixed script (never pasted into script text by hand),
// in the application script world; card HTML cannot change them, and a page without our style sheet
// is only given the properties.
//
// Threads: main thread only. The shared watch lives as long as the application; pages are not owned.

#include <QObject>
#include <QString>
#include <QList>
#include <utility>

class QPalette;
class QWebEnginePage;

class LWWebPageTheme : public QObject {
    Q_OBJECT
public:
    static LWWebPageTheme& sharedInstance();

    // Whether the palette is dark: its window is darker than the window's text.
    static bool isDark(const QPalette& palette);
    // The custom properties for the palette, by name ("--lw-window", ...), as "#rrggbb" colours.
    static QList<std::pair<QString, QString>> variables(const QPalette& palette);
    // The script that applies the palette to the document of a page.
    static QString scriptForPalette(const QPalette& palette);

    // Makes the page follow the application's palette from now on (from its next document, and at
    // once on the document it shows).
    static void follow(QWebEnginePage* page);

signals:
    // The application's palette changed.
    void paletteChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    LWWebPageTheme();
};
