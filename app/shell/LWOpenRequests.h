#pragma once
// What a launch asks the application to open: the arguments given on the command line (the
// desktop entry passes deck files and addresses of the application's scheme), or forwarded by a
// later launch to the running one.
//
// Pure; any thread.

#include <QList>
#include <QString>
#include <QStringList>

struct LWOpenRequest {
    enum class Kind {
        URLCommand, // an address of the application's scheme, as it was given
        Document, // an absolute file path
    };
    Kind kind = Kind::Document;
    QString text;

    bool operator==(const LWOpenRequest&) const = default;
};

// In the order given: addresses of `scheme` (the scheme name compared without regard to case)
// stay as they are; "file:" URLs of this machine become their local paths; other addresses are
// left out (logged);
// arguments beginning with "-" are options and left out; anything else is a path, made absolute
// against `workingFolder`.
QList<LWOpenRequest> LWOpenRequestsFromArguments(
    const QStringList& arguments, const QString& scheme, const QString& workingFolder);
