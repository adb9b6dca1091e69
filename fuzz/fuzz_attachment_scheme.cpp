// Fuzz target: what the attachment scheme of our pages serves (LWDeckAttachmentsURLProtocol): the
// check of an attachment's bytes and the type it is served with, and the reading of request URLs.
//
// The first byte picks the reading: even, the rest are the bytes of an attachment, asked for under a
// name the first byte picks; odd, the rest are the UTF-8 text of a request URL for a document whose
// attachments are a small picture and an HTML page.
// Properties: an answer is the attachment's bytes unchanged, served only when their header names an
// accepted bitmap type, with that type's MIME type (never SVG, HTML or text); a request URL only
// ever reaches the document with single safe names, and never gets the HTML page.

#include "FileWrapper.h"
#include "LWDeckAttachmentsURLProtocol.h"
#include "LWFuzzSupport.h"
#include "LWImageContent.h"

#include <QBuffer>
#include <QImage>
#include <QStringList>

namespace {

const QString kIdentifier = QStringLiteral("0123456789abcdef0123456789abcdef");

QByteArray smallPicture()
{
    QImage image(3, 2, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

void checkAnswer(const std::optional<LWDeckAttachmentResponse>& answer, const QByteArray& stored)
{
    if (!answer)
        return;
    LW_FUZZ_CHECK(answer->data == stored);
    const std::optional<QString> format = LWImageContent::headerImageFormat(stored);
    LW_FUZZ_CHECK(format.has_value());
    LW_FUZZ_CHECK(LWImageContent::mimeTypeForFormat(*format) == answer->mimeType);
    static const QStringList kServed { "image/png", "image/jpeg", "image/gif", "image/bmp", "image/tiff", "image/webp" };
    LW_FUZZ_CHECK(kServed.contains(answer->mimeType));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    lwFuzzStart(LWFuzzApplication::Gui);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const QByteArray rest(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));
    if ((data[0] & 1) == 0) {
        static const QStringList kNames { "a.png", "a.jpg", "a.gif", "a.svg", "a.html", "a.bmp", "a.webp", "a.tiff" };
        const QString name = kNames.at((data[0] >> 1) % kNames.size());
        const auto lookup = [&rest, &name](const QString&) -> std::optional<LWDeckAttachmentSource> {
            LWDeckAttachmentSource source;
            source.dataForAttachmentWithName = [&rest, &name](const QString& asked) -> std::optional<QByteArray> {
                return asked == name ? std::optional<QByteArray>(rest) : std::nullopt;
            };
            return source;
        };
        checkAnswer(LWDeckAttachmentsURLProtocol::answerRequest(
                        QUrl(QStringLiteral("lwdocument://%1/%2").arg(kIdentifier, name)), lookup),
            rest);
        const std::optional<QString> served = LWDeckAttachmentsURLProtocol::servedMimeTypeForContent(rest);
        LW_FUZZ_CHECK(served.has_value() == LWImageContent::headerImageFormat(rest).has_value());
        return 0;
    }
    static const QByteArray kPicture = smallPicture();
    static const QByteArray kPage = "<html><script>parent.location='https://example.org'</script></html>";
    const auto lookup = [](const QString& identifier) -> std::optional<LWDeckAttachmentSource> {
        LW_FUZZ_CHECK(LWDeckAttachmentsURLProtocol::isWellFormedTransientIdentifier(identifier));
        LWDeckAttachmentSource source;
        source.dataForAttachmentWithName = [](const QString& name) -> std::optional<QByteArray> {
            LW_FUZZ_CHECK(FileWrapper::isSafeFileName(name));
            if (name == QLatin1String("Pic.png"))
                return kPicture;
            if (name == QLatin1String("page.png"))
                return kPage;
            return std::nullopt;
        };
        source.attachmentNames = [] { return QStringList { QStringLiteral("Pic.png"), QStringLiteral("page.png") }; };
        return source;
    };
    const std::optional<LWDeckAttachmentResponse> answer
        = LWDeckAttachmentsURLProtocol::answerRequest(QUrl(QString::fromUtf8(rest)), lookup);
    if (answer)
        checkAnswer(answer, kPicture);
    return 0;
}
