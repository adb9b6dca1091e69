#pragma once
// LWPluginRequests: the C++ side of the host layer's request objects and drawing contexts, which
// stand in for the platform's thumbnail and preview requests (lw_plugin.h has their C functions).
//
// - A thumbnail request hands out one bitmap context (a premultiplied ARGB QImage with a QPainter
//   on it); its flush keeps the picture, which the host then saves as PNG. A request that was never
//   flushed drew nothing: the hosts report that as a failure, although the entry point answers 0.
// - A preview request hands out one page-description context. Pages of a preview are web pages: a
//   plug-in begins a page, draws one HTML page into it (markup, base URL, size, and how to rewrite
//   resource requests) and ends it. The flush hands the pages to the host's renderer (the preview
//   command renders them with the web engine into a PDF file); without a renderer the request only
//   keeps them, which tests read.
//
// Attribute dictionaries are QVariantMaps behind the C handle.
//
// Threads: a request and its context belong to the thread using them; the renderer runs on the
// thread that flushes (the preview command flushes on its main thread).

#include "lw_plugin.h"

#include <QImage>
#include <QList>
#include <QPainter>
#include <QSizeF>
#include <QString>
#include <QUrl>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>

struct LWAttributes {
    QVariantMap values;
};

// One page of a preview, as the plug-in drew it.
struct LWHTMLPage {
    // The whole page markup; empty when nothing was drawn into the page.
    QString markup;
    // Where the markup's relative references resolve.
    QUrl baseURL;
    // The web view's size (points).
    QSizeF size;
    // The URL a resource request of the page loads instead (nothing: the request is dropped).
    std::function<std::optional<QString>(const QString& url)> rewriteResourceRequest;
};

// Renders the flushed pages of a preview; true when every page was produced.
class LWPreviewRenderer {
public:
    virtual ~LWPreviewRenderer() = default;
    virtual bool renderPages(const QList<LWHTMLPage>& pages, const QSizeF& mediaBox, const QVariantMap& properties) = 0;
};

struct LWThumbnailRequest {
    std::optional<QImage> flushedImage;
    bool contextMade = false;
};

struct LWPreviewRequest {
    LWPreviewRenderer* renderer = nullptr; // not owned
    bool flushed = false;
    bool rendered = false;
    QList<LWHTMLPage> pages;
    QSizeF mediaBox;
    QVariantMap properties;
    bool contextMade = false;
};

// The painter of a bitmap context (save and restore around drawing); null for other contexts.
LW_PLUGIN_EXPORT QPainter* LWContextPainter(LWContextRef context);
// Draws one HTML page into the open page of a page-description context; false without an open page.
LW_PLUGIN_EXPORT bool LWContextDrawHTMLPage(LWContextRef context, LWHTMLPage page);

// The largest bitmap a thumbnail request makes, per side.
inline constexpr int kLWMaximumThumbnailSide = 4096;
