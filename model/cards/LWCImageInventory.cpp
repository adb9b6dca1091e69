#include "LWCImageInventory.h"

#include "FileWrapper.h"
#include "LWCardImageSupport.h"

#include <QRegularExpression>

bool LWCImageInventory::findImageNamesUsedInHtml(const QString& html, QSet<QString>& output)
{
    // (*ANY) makes "." stop at every Unicode line end, not only at line feeds.
    static const QRegularExpression link(
        QStringLiteral("(*ANY)['|\"]%1:(.*?)['|\"]").arg(QRegularExpression::escape(kLWCardAttachmentProtocolScheme)),
        QRegularExpression::CaseInsensitiveOption);
    if (!link.isValid())
        return false;
    for (auto it = link.globalMatch(html); it.hasNext();) {
        const QString name = LWCardImageSupport::_lastPathComponent(it.next().captured(1));
        if (FileWrapper::isSafeFileName(name))
            output.insert(name);
    }
    return true;
}
