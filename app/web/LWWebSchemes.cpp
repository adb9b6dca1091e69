#include "LWWebSchemes.h"

#include "LWCardImageSupport.h"
#include "LWDeckAttachmentsSchemeHandler.h"
#include "LWWebPageSchemeHandler.h"

#include <QCoreApplication>
#include <QWebEngineProfile>
#include <QWebEngineUrlScheme>
#include <utility>

namespace {

void registerLocalScheme(const QString& name, QWebEngineUrlScheme::Syntax syntax)
{
    QWebEngineUrlScheme scheme(name.toLatin1());
    scheme.setSyntax(syntax);
    scheme.setFlags(
        QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::LocalScheme | QWebEngineUrlScheme::LocalAccessAllowed);
    QWebEngineUrlScheme::registerScheme(scheme);
}

} // namespace

void LWRegisterWebSchemes()
{
    // Card images of open documents: card-attachment links are rewritten to this scheme. Path syntax
    // keeps the file name (the last path component) as written.
    registerLocalScheme(kLWFlashcardsDocumentAttachmentURLScheme, QWebEngineUrlScheme::Syntax::Path);
    // Our pages need an origin of their own for 'self' in their security policy: host syntax.
    registerLocalScheme(kLWWebPageScheme, QWebEngineUrlScheme::Syntax::Host);
}

void LWInstallWebSchemeHandlers(QWebEngineProfile* profile, DocumentController* controller)
{
    if (!profile)
        return;
    profile->installUrlSchemeHandler(
        kLWFlashcardsDocumentAttachmentURLScheme.toLatin1(), new LWDeckAttachmentsSchemeHandler(controller, profile));
    profile->installUrlSchemeHandler(kLWWebPageScheme.toLatin1(), new LWWebPageSchemeHandler(profile));
}

QWebEngineProfile* LWSharedWebProfile()
{
    static QWebEngineProfile* shared = nullptr;
    if (!shared) {
        shared = new QWebEngineProfile();
        LWInstallWebSchemeHandlers(shared);
        // The engine's context, made with the profile, is taken down by a routine of its own when the
        // application ends; routines added later run first, so the profile goes before its context.
        qAddPostRoutine([] { delete std::exchange(shared, nullptr); });
    }
    return shared;
}

void LWConfigureWebProcessModel()
{
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    // A process model the user chose stands.
    for (const QByteArray& flag : flags.split(' ')) {
        if (flag == "--process-per-site" || flag == "--process-per-site-instance" || flag == "--process-per-tab"
            || flag == "--single-process")
            return;
    }
    if (!flags.isEmpty())
        flags += ' ';
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags + "--process-per-site");
}

QUrl LWWebPageURL(const QString& resourcePath)
{
    QUrl url;
    url.setScheme(kLWWebPageScheme);
    url.setHost(kLWWebPageHost);
    url.setPath(QLatin1Char('/') + resourcePath);
    return url;
}

bool LWIsOwnPageURL(const QUrl& url)
{
    return url.isValid() && url.scheme().compare(kLWWebPageScheme, Qt::CaseInsensitive) == 0
        && url.host() == kLWWebPageHost;
}

bool LWIsApplicationSchemeURL(const QUrl& url)
{
    const QString scheme = url.scheme();
    return scheme.compare(kLWWebPageScheme, Qt::CaseInsensitive) == 0
        || scheme.compare(kLWFlashcardsDocumentAttachmentURLScheme, Qt::CaseInsensitive) == 0;
}
