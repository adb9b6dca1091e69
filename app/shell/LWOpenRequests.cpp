/*
 * Sorts launch arguments into URL commands and document paths in a single pass that keeps their
 * order. Each argument is settled by the first test it meets, so the order of the tests matters:
 * the specific address forms come before the general one, and a plain path is what remains.
 */
#include "LWOpenRequests.h"

#include "PMLogger.h"

#include <QDir>
#include <QUrl>

QList<LWOpenRequest> LWOpenRequestsFromArguments(
    const QStringList& arguments, const QString& scheme, const QString& workingFolder)
{
    QList<LWOpenRequest> requests;
    const QString schemePrefix = scheme + QStringLiteral("://");
    for (const QString& argument : arguments) {
        if (argument.isEmpty() || argument.startsWith(QLatin1Char('-')))
            continue;
        // The raw text: the commands compare their parts case-sensitively.
        if (!scheme.isEmpty() && argument.startsWith(schemePrefix, Qt::CaseInsensitive)) {
            requests << LWOpenRequest { LWOpenRequest::Kind::URLCommand, argument };
            continue;
        }
        if (argument.startsWith(QStringLiteral("file:"), Qt::CaseInsensitive)) {
            // Only files of this machine: a host name would make a network path of it.
            const QUrl url(argument);
            const bool local = url.host().isEmpty() || url.host() == QLatin1String("localhost");
            if (url.isLocalFile() && local && !url.toLocalFile().isEmpty())
                requests << LWOpenRequest { LWOpenRequest::Kind::Document, QDir::cleanPath(url.toLocalFile()) };
            else
                PMLOG_WARN(QStringLiteral("Cannot open this address: %1").arg(argument));
            continue;
        }
        // Must follow the two tests above, since their addresses can contain "://" too.
        if (argument.contains(QStringLiteral("://"))) {
            PMLOG_WARN(QStringLiteral("Cannot open this address: %1").arg(argument));
            continue;
        }
        // An absolute argument ignores the working folder. "../a.flashcards" given in /home/u/b
        // becomes /home/u/a.flashcards.
        requests << LWOpenRequest { LWOpenRequest::Kind::Document,
            QDir::cleanPath(QDir(workingFolder).absoluteFilePath(argument)) };
    }
    return requests;
}
