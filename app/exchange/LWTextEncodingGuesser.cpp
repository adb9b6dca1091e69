/*
 * Turns bytes of unknown encoding into text by trying candidates from the surest to the weakest. A
 * byte-order mark and the Windows fallback go through decode, which accepts replaced bytes, while
 * the candidates between them must pass strictlyDecoded or give way to the next. A charset name
 * from uchardet first goes through encodingForName, so it comes out in the spelling of
 * availableEncodings. That list, built on first use, is the only shared state.
 */
#include "LWTextEncodingGuesser.h"

#include <QStringDecoder>
#include <uchardet/uchardet.h>
#include <unicode/ucnv.h>

#include <memory>

namespace {

// uchardet and the UTF-16 test look at the beginning only: enough for a sure guess, bounded work.
constexpr qsizetype kSampleSize = 1024 * 1024;

// The name an encoding goes by in files and mail (MIME), else its IANA name.
const char* preferredName(const char* icuName)
{
    // The IANA name serves only converters without a MIME name. The status starts afresh in each
    // round because ICU functions do nothing when handed a failed one.
    for (const char* standard : { "MIME", "IANA" }) {
        UErrorCode status = U_ZERO_ERROR;
        const char* name = ucnv_getStandardName(icuName, standard, &status);
        if (U_SUCCESS(status) && name && *name)
            return name;
    }
    return nullptr;
}

std::optional<QString> strictlyDecoded(const QByteArray& data, const QString& encoding)
{
    // Stateless makes a sequence cut off at the end of the data count as an error instead of
    // waiting for more bytes.
    QStringDecoder decoder(encoding.toLatin1().constData(), QStringConverter::Flag::Stateless);
    if (!decoder.isValid())
        return std::nullopt;
    // decode returns a proxy and the conversion to QString does the work, so hasError is
    // meaningful only after this line.
    QString text = decoder.decode(data);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

// UTF-16 without a byte-order mark: for text in a Latin script, one byte of each pair is zero.
std::optional<QString> utf16WithoutMark(const QByteArray& data)
{
    // Rounded down to whole pairs so that data[i + 1] stays in range: 7 bytes give 6, and 3 give
    // 2, too few to judge.
    const qsizetype size = std::min(data.size(), kSampleSize) & ~qsizetype(1);
    if (size < 4)
        return std::nullopt;
    qsizetype zerosAtEven = 0;
    qsizetype zerosAtOdd = 0;
    for (qsizetype i = 0; i < size; i += 2) {
        zerosAtEven += data[i] == 0;
        zerosAtOdd += data[i + 1] == 0;
    }
    const qsizetype pairs = size / 2;
    // At least 70% of the bytes at odd places must be zero and none at even places. "Hi" as 48 00
    // 69 00 has 2 pairs and 2 such zeros, 20 >= 14, so it is little-endian. Zeros on both sides,
    // as in UTF-32 text, match neither test.
    if (zerosAtOdd * 10 >= pairs * 7 && zerosAtEven == 0)
        return QStringLiteral("UTF-16LE");
    if (zerosAtEven * 10 >= pairs * 7 && zerosAtOdd == 0)
        return QStringLiteral("UTF-16BE");
    return std::nullopt;
}

std::optional<QString> uchardetGuess(const QByteArray& data)
{
    std::unique_ptr<std::remove_pointer_t<uchardet_t>, decltype(&uchardet_delete)> detector(
        uchardet_new(), &uchardet_delete);
    if (!detector)
        return std::nullopt;
    if (uchardet_handle_data(detector.get(), data.constData(), size_t(std::min(data.size(), kSampleSize))) != 0)
        return std::nullopt;
    // Ends the input so that the detector settles on a result; the charset read next is empty if
    // it found none.
    uchardet_data_end(detector.get());
    const QString charset = QString::fromLatin1(uchardet_get_charset(detector.get()));
    if (charset.isEmpty())
        return std::nullopt;
    return LWTextEncodingGuesser::encodingForName(charset);
}

} // namespace

std::optional<QString> LWTextEncodingGuesser::encodingOfByteOrderMark(const QByteArray& data)
{
    const auto startsWith = [&data](std::initializer_list<unsigned char> bytes) {
        if (data.size() < qsizetype(bytes.size()))
            return false;
        qsizetype i = 0;
        for (const unsigned char byte : bytes) {
            if (static_cast<unsigned char>(data[i++]) != byte)
                return false;
        }
        return true;
    };
    if (startsWith({ 0xEF, 0xBB, 0xBF }))
        return QStringLiteral("UTF-8");
    // Tested before UTF-16LE, whose mark FF FE begins this one too; in the other order UTF-32LE
    // would never be found.
    if (startsWith({ 0xFF, 0xFE, 0x00, 0x00 }))
        return QStringLiteral("UTF-32LE");
    if (startsWith({ 0x00, 0x00, 0xFE, 0xFF }))
        return QStringLiteral("UTF-32BE");
    if (startsWith({ 0xFF, 0xFE }))
        return QStringLiteral("UTF-16LE");
    if (startsWith({ 0xFE, 0xFF }))
        return QStringLiteral("UTF-16BE");
    return std::nullopt;
}

std::optional<LWDecodedText> LWTextEncodingGuesser::decode(const QByteArray& data, const QString& encoding)
{
    QStringDecoder decoder(encoding.toLatin1().constData(), QStringConverter::Flag::Stateless);
    if (!decoder.isValid())
        return std::nullopt;
    LWDecodedText decoded;
    decoded.text = decoder.decode(data);
    decoded.encoding = encoding;
    decoded.lossy = decoder.hasError();
    return decoded;
}

std::optional<LWDecodedText> LWTextEncodingGuesser::guess(
    const QByteArray& data, const QStringList& suggestedEncodings, bool fromWindows)
{
    if (data.isEmpty())
        return std::nullopt;
    // A mark is final: if the bytes after it are malformed, the result comes back with lossy set
    // and no other encoding is tried.
    if (const std::optional<QString> marked = encodingOfByteOrderMark(data))
        return decode(data, *marked);
    const auto strict = [&data](const QString& encoding) -> std::optional<LWDecodedText> {
        if (std::optional<QString> text = strictlyDecoded(data, encoding))
            return LWDecodedText { std::move(*text), encoding, false };
        return std::nullopt;
    };
    // Before the suggestions: UTF-16 text of a Latin script is valid UTF-8 too (its zero bytes decode
    // as NUL characters), so a suggested UTF-8 would always take it.
    if (const std::optional<QString> utf16 = utf16WithoutMark(data)) {
        // The zero count saw only the sample, but this decode covers all the data; an odd last
        // byte or a lone surrogate sends it on to the suggestions.
        if (std::optional<LWDecodedText> decoded = strict(*utf16))
            return decoded;
    }
    for (const QString& suggested : suggestedEncodings) {
        if (std::optional<LWDecodedText> decoded = strict(suggested))
            return decoded;
    }
    if (const std::optional<QString> guessed = uchardetGuess(data)) {
        if (std::optional<LWDecodedText> decoded = strict(*guessed))
            return decoded;
    }
    if (fromWindows)
        return decode(data, QStringLiteral("windows-1252"));
    return std::nullopt;
}

QStringList LWTextEncodingGuesser::availableEncodings()
{
    static const QStringList encodings = [] {
        QStringList names;
        const int32_t count = ucnv_countAvailable();
        for (int32_t i = 0; i < count; ++i) {
            const char* iana = preferredName(ucnv_getAvailableName(i));
            if (!iana)
                continue;
            const QString name = QString::fromLatin1(iana);
            // Several converters can share a name, and the first keeps its place. The check with
            // Qt ensures that a listed name can be given to decode.
            if (names.contains(name, Qt::CaseInsensitive) || !QStringDecoder(iana).isValid())
                continue;
            names << name;
        }
        return names;
    }();
    return encodings;
}

std::optional<QString> LWTextEncodingGuesser::encodingForName(const QString& name)
{
    if (name.isEmpty())
        return std::nullopt;
    for (const QString& known : availableEncodings()) {
        if (known.compare(name, Qt::CaseInsensitive) == 0)
            return known;
    }
    // Names ICU knows under an alias ("latin1", "ISO_8859-1:1987").
    UErrorCode status = U_ZERO_ERROR;
    const QByteArray latin = name.toLatin1();
    const char* canonical = ucnv_getCanonicalName(latin.constData(), "", &status);
    if (U_FAILURE(status) || !canonical || !*canonical) {
        // Cleared because the next ICU call would return at once on a failed status. Alias 0 is
        // the converter's own name.
        status = U_ZERO_ERROR;
        canonical = ucnv_getAlias(latin.constData(), 0, &status);
        if (U_FAILURE(status) || !canonical)
            return std::nullopt;
    }
    const char* iana = preferredName(canonical);
    if (!iana)
        return std::nullopt;
    const QString found = QString::fromLatin1(iana);
    // Looked up again because ICU may know a converter that Qt cannot decode; such a name gives
    // nothing.
    for (const QString& known : availableEncodings()) {
        if (known.compare(found, Qt::CaseInsensitive) == 0)
            return known;
    }
    return std::nullopt;
}
