#include "LWWebSchemes.h"

#include <QWebEngineUrlScheme>

void LWRegisterWebSchemes()
{
    // Card images of open documents: card-attachment links are rewritten to this scheme.
    QWebEngineUrlScheme attachments("lwdocument");
    attachments.setSyntax(QWebEngineUrlScheme::Syntax::Path);
    attachments.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::LocalScheme
        | QWebEngineUrlScheme::LocalAccessAllowed);
    QWebEngineUrlScheme::registerScheme(attachments);
}
