#pragma once
// LWCImageInventory: the attachment names that card HTML refers to.
//
// Nothing in the application calls it (the card editor's page script keeps the inventory of used
// images); it stays for tools that need the same answer from stored HTML.
//
// Pure; any thread.

#include <QSet>
#include <QString>

class LWCImageInventory {
public:
    // Adds to `output` the file name of every quoted attachment link in `html`: a double quotation
    // mark, apostrophe or "|", then "card-attachment:" (any case), then the shortest text up to the
    // next such character on the same line; its last path component is the name, verbatim. Names
    // that are not single safe file names ("..", ".") name no attachment and are left out. True when
    // the search could be made (always).
    static bool findImageNamesUsedInHtml(const QString& html, QSet<QString>& output);
};
