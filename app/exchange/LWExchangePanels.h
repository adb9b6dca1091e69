#pragma once
// LWExchangePanels: the file panels and error alerts of the imports and exports, as sheets on a deck
// window. shared() starts with the real panels (QFileDialog, window-modal); tests replace single
// members to answer at once. Every member calls its callback exactly once. Main thread only.

#include "Error.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QWidget;

struct LWExchangePanels {
    using PathChosen = std::function<void(std::optional<QString> path)>;

    // One existing file with one of `suffixes`; `prompt` titles the default button.
    std::function<void(QWidget* window, const QString& prompt, const QStringList& suffixes, PathChosen chosen)>
        chooseFileToOpen;
    // A path to write, with `suffix` as its only type; `proposedName` is offered. Folders may be made.
    std::function<void(QWidget* window, const QString& prompt, const QString& suffix, const QString& proposedName,
        PathChosen chosen)>
        chooseSavePath;
    // The error's description and recovery suggestion as an alert sheet; `dismissed` when it closes.
    std::function<void(QWidget* window, const Error& error, std::function<void()> dismissed)> presentError;

    static LWExchangePanels standard();
    static LWExchangePanels& shared();
};
