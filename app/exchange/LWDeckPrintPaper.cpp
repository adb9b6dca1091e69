/*
 * Finds a Qt page size by comparing a cleaned-up name with Qt's keys, falling back to the locale's
 * measurement system.
 */
#include "LWDeckPrintPaper.h"

QPageSize LWDeckPrintPaper::pageSizeForPaperName(const QString& name, const QLocale& locale)
{
    QString wanted = name.trimmed().toLower();
    // Removes the naming-scheme prefix, which the comparison needs: "ISO-A4" is lowered to
    // "iso-a4", then cut to "a4".
    for (const QLatin1String prefix : { QLatin1String("iso-"), QLatin1String("na-"), QLatin1String("jis-") }) {
        if (wanted.startsWith(prefix))
            wanted = wanted.mid(prefix.size());
    }
    if (!wanted.isEmpty()) {
        for (int id = 0; id <= int(QPageSize::LastPageSize); ++id) {
            const auto size = QPageSize::PageSizeId(id);
            if (size != QPageSize::Custom && QPageSize::key(size).toLower() == wanted)
                return QPageSize(size);
        }
    }
    return QPageSize(locale.measurementSystem() == QLocale::MetricSystem ? QPageSize::A4 : QPageSize::Letter);
}
