/*
 * Keeps requests and contexts behind the C handles as plain C++ objects: a create call makes a
 * context of one kind, drawing fills it, a flush copies the result into the request, and
 * LWContextRelease frees it. The context holds no link to its request, so a flush takes both, and
 * no picture or page reaches the request without one. The request's contextMade flag admits a
 * single context. A null handle or a context of the wrong kind makes a call do nothing, or answer
 * null or false.
 */
#include "LWPluginRequests.h"

#include <QStringList>
#include <cmath>

struct LWGraphicsContext {
    enum class Kind { Bitmap, Pages } kind;
    // Bitmap contexts.
    QImage image;
    // Declared after the image it paints on, so it is destroyed first; a QPainter must not outlive
    // its device. Stays null in page contexts.
    std::unique_ptr<QPainter> painter;
    // Page-description contexts.
    QList<LWHTMLPage> pages;
    bool pageOpen = false;
    QSizeF mediaBox;
};

namespace {

QString keyText(const char* key)
{
    return key ? QString::fromUtf8(key) : QString();
}

} // namespace

extern "C" {

LWMutableAttributesRef LWAttributesCreate(void)
{
    return new LWAttributes;
}

void LWAttributesRelease(LWMutableAttributesRef attributes)
{
    delete attributes;
}

void LWAttributesSetString(LWMutableAttributesRef attributes, const char* key, const char* utf8)
{
    // A null text is stored as an empty string; it does not remove the key.
    if (attributes && key)
        attributes->values.insert(keyText(key), QString::fromUtf8(utf8 ? utf8 : ""));
}

void LWAttributesSetUTF16String(
    LWMutableAttributesRef attributes, const char* key, const uint16_t* units, int64_t length)
{
    if (attributes && key && length >= 0 && (units || length == 0))
        attributes->values.insert(keyText(key), QString(reinterpret_cast<const QChar*>(units), qsizetype(length)));
}

void LWAttributesSetInt64(LWMutableAttributesRef attributes, const char* key, int64_t value)
{
    // The cast makes the variant hold a qlonglong whichever built-in type int64_t is.
    if (attributes && key)
        attributes->values.insert(keyText(key), qint64(value));
}

void LWAttributesSetDouble(LWMutableAttributesRef attributes, const char* key, double value)
{
    if (attributes && key)
        attributes->values.insert(keyText(key), value);
}

void LWAttributesSetLocalizedStrings(LWMutableAttributesRef attributes, const char* key, const char* const* languages,
    const char* const* values, int32_t count)
{
    if (!attributes || !key || count < 0 || (count > 0 && (!languages || !values)))
        return;
    QVariantMap byLanguage;
    for (int32_t i = 0; i < count; ++i) {
        // A pair with a null half is skipped, and a repeated language keeps its last text. With a
        // count of 0 an empty map is stored.
        if (languages[i] && values[i])
            byLanguage.insert(QString::fromUtf8(languages[i]), QString::fromUtf8(values[i]));
    }
    attributes->values.insert(keyText(key), byLanguage);
}

void LWContextRelease(LWContextRef context)
{
    if (context && context->painter)
        context->painter->end();
    delete context;
}

LWContextRef QLThumbnailRequestCreateContext(
    QLThumbnailRequestRef request, LWSize size, bool isBitmap, LWMutableAttributesRef properties)
{
    if (!request || request->contextMade || !isBitmap)
        return nullptr;
    const double width = std::round(size.width);
    const double height = std::round(size.height);
    // Tested after rounding: 0.4 becomes 0 and is refused, 4096.4 becomes 4096 and passes. The
    // negated form also refuses NaN, for which every comparison is false.
    if (!(width >= 1 && height >= 1 && width <= kLWMaximumThumbnailSide && height <= kLWMaximumThumbnailSide))
        return nullptr;
    auto context = std::make_unique<LWGraphicsContext>();
    context->kind = LWGraphicsContext::Kind::Bitmap;
    context->image = QImage(int(width), int(height), QImage::Format_ARGB32_Premultiplied);
    if (context->image.isNull())
        return nullptr;
    context->image.fill(Qt::transparent);
    context->painter = std::make_unique<QPainter>(&context->image);
    context->painter->setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    // Set only once the bitmap exists, so a refused size or failed allocation leaves the request
    // free to try again.
    request->contextMade = true;
    return context.release();
}

void QLThumbnailRequestFlushContext(QLThumbnailRequestRef request, LWContextRef context)
{
    if (!request || !context || context->kind != LWGraphicsContext::Kind::Bitmap)
        return;
    // The painter is ended so that its drawing is complete and the image can be shared rather than
    // copied. Later painting detaches the context's image, so the request keeps the picture as of
    // this flush until another flush replaces it.
    context->painter->end();
    request->flushedImage = context->image;
    context->painter->begin(&context->image);
}

LWContextRef QLPreviewRequestCreatePDFContext(QLPreviewRequestRef request, const LWRect* mediaBox,
    LWMutableAttributesRef auxiliaryInfo, LWMutableAttributesRef properties)
{
    if (!request || request->contextMade || !mediaBox || !(mediaBox->width > 0) || !(mediaBox->height > 0))
        return nullptr;
    auto* context = new LWGraphicsContext;
    context->kind = LWGraphicsContext::Kind::Pages;
    context->mediaBox = QSizeF(mediaBox->width, mediaBox->height);
    request->contextMade = true;
    request->mediaBox = context->mediaBox;
    if (properties)
        request->properties = properties->values;
    return context;
}

void QLPreviewRequestFlushContext(QLPreviewRequestRef request, LWContextRef context)
{
    if (!request || !context || context->kind != LWGraphicsContext::Kind::Pages || request->flushed)
        return;
    // Only the first flush counts; pages begun later never reach the request.
    request->flushed = true;
    request->pages = context->pages;
    if (request->renderer)
        request->rendered = request->renderer->renderPages(request->pages, request->mediaBox, request->properties);
}

void CGPDFContextBeginPage(LWContextRef context, LWMutableAttributesRef)
{
    if (!context || context->kind != LWGraphicsContext::Kind::Pages || context->pageOpen)
        return;
    context->pageOpen = true;
    context->pages.append(LWHTMLPage { QString(), QUrl(), context->mediaBox, {} });
}

void CGPDFContextEndPage(LWContextRef context)
{
    if (context && context->kind == LWGraphicsContext::Kind::Pages)
        context->pageOpen = false;
}

} // extern "C"

QPainter* LWContextPainter(LWContextRef context)
{
    return context && context->kind == LWGraphicsContext::Kind::Bitmap ? context->painter.get() : nullptr;
}

bool LWContextDrawHTMLPage(LWContextRef context, LWHTMLPage page)
{
    if (!context || context->kind != LWGraphicsContext::Kind::Pages || !context->pageOpen)
        return false;
    // Replaces the page that CGPDFContextBeginPage appended, including its size, so a second draw
    // into the same open page overwrites the first.
    context->pages.last() = std::move(page);
    return true;
}
