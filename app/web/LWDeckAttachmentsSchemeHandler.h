#pragma once
// LWDeckAttachmentsSchemeHandler: serves "lwdocument://<transient id>/<file name>" requests of web
// views with the bytes of that attachment of an open deck document.
//
// The answer itself (identifier and name checks, MIME type, case-insensitive second try, the
// logged errors) is LWDeckAttachmentsURLProtocol::answerRequest; this class only connects it to
// QtWebEngine's request jobs. A failed answer fails the job with UrlNotFound; a request other than
// GET is refused with RequestDenied. Only pictures are served, with the type of their bytes
// (answerRequest).
//
// Response headers: QWebEngineUrlRequestJob of Qt 6.4 can set no response headers (no
// Content-Security-Policy, no X-Content-Type-Options), only the content type. What an answer may
// do is bounded instead by what it is: a bitmap picture whose content type is judged from its
// bytes, which Chromium renders as an image and never as a document with script, and by our pages,
// which carry their own policy and never leave their URL (LWWebPage).
//
// Documents are looked up among the open documents of the controller given to the constructor, or
// of DocumentController::sharedInstance() when none is. The controller must outlive the handler.
//
// Threads: QtWebEngine calls requestStarted() on the main thread, where the documents live, so
// attachments are read there, one request at a time, as the model requires.

#include <QWebEngineUrlSchemeHandler>

class DocumentController;

class LWDeckAttachmentsSchemeHandler : public QWebEngineUrlSchemeHandler {
    Q_OBJECT
public:
    explicit LWDeckAttachmentsSchemeHandler(DocumentController* controller = nullptr, QObject* parent = nullptr);

    void requestStarted(QWebEngineUrlRequestJob* job) override;

private:
    DocumentController* m_controller;
};
