/*
 * Trims each text before testing it, so a text of white space alone is dropped as well.
 */
#include "PMArrayAdditions.h"

#include "PMStringAdditions.h"

QStringList pmArrayByTrimmingStringsAndRemovingEmptyOnes(const QStringList& list)
{
    QStringList result;
    result.reserve(list.size());
    for (const QString& s : list) {
        QString trimmed = pmStringByTrimming(s);
        if (!trimmed.isEmpty())
            result.append(std::move(trimmed));
    }
    return result;
}
