/*
 * Converts between XML property lists and QVariant trees. read() checks the size and hands the
 * bytes to a Reader, which descends recursively over one QXmlStreamReader; write() walks the tree
 * with writeValue and appends to one buffer. Reading depends on the stream's position: readValue
 * starts on a value's start element and leaves the stream on its end element, so that nextChild
 * can move on to the sibling. A failure at any depth gives up the whole result, and both
 * directions hold to the same nesting limit.
 */
#include "PMPropertyList.h"

#include <QDateTime>
#include <QTimeZone>
#include <QXmlStreamReader>

namespace {

// Used for both reading and writing. The Z is a plain letter in this pattern and sets no time
// zone, so the code sets UTC itself.
const QString kDateFormat = QStringLiteral("yyyy-MM-ddTHH:mm:ssZ");

class Reader {
public:
    explicit Reader(const QByteArray& xml)
        : m_xml(xml)
    {
    }

    std::optional<QVariant> readDocument()
    {
        const Child first = nextChild();
        if (first != Child::Start || m_xml.name() != QLatin1String("plist"))
            return failed(QStringLiteral("no <plist> element at the top"));
        if (nextChild() != Child::Start)
            return failed(QStringLiteral("the <plist> element holds no value"));
        // The top value has depth 1, so a limit of n allows n containers inside each other.
        std::optional<QVariant> value = readValue(1);
        if (!value)
            return std::nullopt;
        // Also reached when nextChild fails for another reason, such as stray text; failed() then
        // keeps that first error and drops this one.
        if (nextChild() != Child::End)
            return failed(QStringLiteral("the <plist> element holds more than one value"));
        // Reads on to the end of the input, so that broken XML after the closing tag is noticed
        // and not just ignored.
        while (!m_xml.atEnd()) {
            const QXmlStreamReader::TokenType token = m_xml.readNext();
            if (token == QXmlStreamReader::StartElement
                || (token == QXmlStreamReader::Characters && !m_xml.isWhitespace()))
                return failed(QStringLiteral("content after the <plist> element"));
        }
        if (m_xml.hasError())
            return failed(m_xml.errorString());
        return value;
    }

    QString error() const { return m_error; }

private:
    enum class Child { Start, End, Error };

    std::nullopt_t failed(const QString& description)
    {
        // The first error wins, because callers further up may report a vaguer one while the
        // failure passes through them. An error of the XML parser itself goes before the given
        // description. The nullopt returned lets a caller fail in one statement.
        if (m_error.isEmpty())
            m_error = m_xml.hasError() ? m_xml.errorString() : description;
        return std::nullopt;
    }

    // Moves to the next element start or to the end of the current element, passing over white space,
    // comments and processing instructions.
    Child nextChild()
    {
        while (!m_xml.atEnd()) {
            switch (m_xml.readNext()) {
            case QXmlStreamReader::StartElement:
                return Child::Start;
            case QXmlStreamReader::EndElement:
                return Child::End;
            case QXmlStreamReader::Characters:
                if (!m_xml.isWhitespace()) {
                    failed(QStringLiteral("text outside a value"));
                    return Child::Error;
                }
                break;
            // A plain DOCTYPE line, such as the one write() puts out, declares nothing and passes.
            case QXmlStreamReader::DTD:
                // Entities would let a small document expand: a property list never needs them.
                if (!m_xml.entityDeclarations().isEmpty() || !m_xml.notationDeclarations().isEmpty()) {
                    failed(QStringLiteral("the document declares entities"));
                    return Child::Error;
                }
                break;
            // The predefined entities, such as the one for an ampersand, are resolved by the
            // parser and arrive as Characters, so they do not end here.
            case QXmlStreamReader::EntityReference:
                failed(QStringLiteral("an undeclared entity"));
                return Child::Error;
            case QXmlStreamReader::Invalid:
                failed(m_xml.errorString());
                return Child::Error;
            default:
                break;
            }
        }
        failed(m_xml.hasError() ? m_xml.errorString() : QStringLiteral("the document ends early"));
        return Child::Error;
    }

    std::optional<QString> elementText()
    {
        // A child element inside the text is an error. On success the stream is left on the end
        // element, as the callers need. Empty elements give an empty text, which is not a failure.
        const QString text = m_xml.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
        if (m_xml.hasError())
            return failed(m_xml.errorString());
        return text;
    }

    // Reads the value whose start element the reader is on; `depth` counts the containers around it.
    std::optional<QVariant> readValue(int depth)
    {
        // Counts containers as well as simple values over the whole document, but not dictionary
        // keys.
        if (++m_count > PMPropertyList::kMaximumValueCount)
            return failed(QStringLiteral("more than %1 values").arg(PMPropertyList::kMaximumValueCount));
        const QStringView name = m_xml.name();
        if (name == QLatin1String("dict") || name == QLatin1String("array")) {
            // Checked before descending, so the limit also bounds how deep readValue,
            // readDictionary and readArray call each other.
            if (depth > PMPropertyList::kMaximumDepth)
                return failed(QStringLiteral("containers nested deeper than %1").arg(PMPropertyList::kMaximumDepth));
            return name == QLatin1String("dict") ? readDictionary(depth) : readArray(depth);
        }
        if (name == QLatin1String("true") || name == QLatin1String("false")) {
            // Worked out before elementText() moves the stream, since the name is only a view into
            // the reader's current token.
            const bool value = name == QLatin1String("true");
            const std::optional<QString> text = elementText();
            if (!text)
                return std::nullopt;
            if (!text->trimmed().isEmpty())
                return failed(QStringLiteral("a Boolean with content"));
            return QVariant(value);
        }
        // A copy for the same reason: the kind is still compared after the text has been read.
        const QString kind = name.toString();
        const std::optional<QString> text = elementText();
        if (!text)
            return std::nullopt;
        if (kind == QLatin1String("string"))
            return QVariant(*text);
        if (kind == QLatin1String("integer")) {
            bool ok = false;
            // Base 10 only, so "0x10" is refused, and so is a number outside 64 bits. White space
            // around the digits is allowed. The error text quotes at most 40 characters of the
            // input.
            const qint64 value = text->trimmed().toLongLong(&ok, 10);
            if (!ok)
                return failed(QStringLiteral("not an integer: %1").arg(text->left(40)));
            return QVariant::fromValue(value);
        }
        if (kind == QLatin1String("real")) {
            bool ok = false;
            const double value = text->trimmed().toDouble(&ok);
            if (!ok)
                return failed(QStringLiteral("not a real number: %1").arg(text->left(40)));
            return QVariant(value);
        }
        if (kind == QLatin1String("date")) {
            QDateTime date = QDateTime::fromString(text->trimmed(), kDateFormat);
            if (!date.isValid())
                return failed(QStringLiteral("not a date: %1").arg(text->left(40)));
            // Parsing gives a local time. setTimeZone() changes the zone and keeps the clock
            // reading, so 10:00:00Z stays 10:00 in UTC; toUTC() would shift it by the local
            // offset.
            date.setTimeZone(QTimeZone::utc());
            return QVariant(date);
        }
        if (kind == QLatin1String("data")) {
            // Base64 text is often broken into indented lines, and the strict decoding below stops
            // at any foreign character, so white space goes first: "AQ ID" becomes "AQID" and
            // gives the bytes 1, 2, 3. Characters outside Latin-1 turn into question marks here
            // and fail the decoding.
            QByteArray base64 = text->toLatin1();
            base64.replace(' ', QByteArray())
                .replace('\n', QByteArray())
                .replace('\t', QByteArray())
                .replace('\r', QByteArray());
            const auto decoded = QByteArray::fromBase64Encoding(base64, QByteArray::AbortOnBase64DecodingErrors);
            if (!decoded)
                return failed(QStringLiteral("data that is not base64"));
            return QVariant(*decoded);
        }
        return failed(QStringLiteral("unknown element <%1>").arg(kind.left(40)));
    }

    std::optional<QVariant> readDictionary(int depth)
    {
        QVariantMap dictionary;
        for (;;) {
            // Each round takes one key and its value. The end of the dictionary is accepted only
            // here, before a key, so a key without a value is an error.
            const Child child = nextChild();
            if (child == Child::End)
                return QVariant(dictionary);
            if (child == Child::Error)
                return std::nullopt;
            if (m_xml.name() != QLatin1String("key"))
                return failed(QStringLiteral("a dictionary value without its key"));
            const std::optional<QString> key = elementText();
            if (!key)
                return std::nullopt;
            if (nextChild() != Child::Start)
                return failed(QStringLiteral("a dictionary key without its value"));
            std::optional<QVariant> value = readValue(depth + 1);
            if (!value)
                return std::nullopt;
            // A repeated key replaces the earlier value. The map sorts by key, so the order in the
            // document is not kept.
            dictionary.insert(*key, *value);
        }
    }

    std::optional<QVariant> readArray(int depth)
    {
        QVariantList array;
        for (;;) {
            const Child child = nextChild();
            if (child == Child::End)
                return QVariant(array);
            if (child == Child::Error)
                return std::nullopt;
            std::optional<QVariant> value = readValue(depth + 1);
            if (!value)
                return std::nullopt;
            array.append(*value);
        }
    }

    QXmlStreamReader m_xml;
    qsizetype m_count = 0;
    QString m_error;
};

// The text as XML character data, or nothing when it holds a character XML cannot carry. A carriage
// return is written as a reference, since readers turn a literal one into a line feed.
std::optional<QByteArray> escaped(const QString& text)
{
    // Goes through UTF-16 units. Of the control characters below 0x20, XML 1.0 allows only tab,
    // line feed and carriage return, and escaping cannot carry the others.
    for (const QChar c : text) {
        if (c.unicode() < 0x20 && c != QLatin1Char('\t') && c != QLatin1Char('\n') && c != QLatin1Char('\r'))
            return std::nullopt;
        if (c.unicode() == 0xFFFE || c.unicode() == 0xFFFF)
            return std::nullopt;
    }
    // Half of a surrogate pair has no UTF-8 form; toUtf8() would replace it and change the text
    // unnoticed.
    if (!QString(text).isValidUtf16())
        return std::nullopt;
    // The carriage return is replaced after the escaping, or the ampersand of its reference would
    // be escaped as well.
    return text.toHtmlEscaped().replace(QLatin1Char('\r'), QLatin1String("&#13;")).toUtf8();
}

// Appends the value to `out`, one tab of indent per depth. Returns false for a value a property
// list cannot hold; `out` then keeps what was already added, and write() throws it away.
bool writeValue(const QVariant& value, int depth, QByteArray& out)
{
    const QByteArray indent(depth, '\t');
    switch (value.typeId()) {
    case QMetaType::QVariantMap: {
        // The top value has depth 0 here and 1 in the reader; adding 1 makes both refuse the same
        // nesting.
        if (depth + 1 > PMPropertyList::kMaximumDepth)
            return false;
        const QVariantMap map = value.toMap();
        if (map.isEmpty()) {
            out += indent + "<dict/>\n";
            return true;
        }
        out += indent + "<dict>\n";
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            const std::optional<QByteArray> key = escaped(it.key());
            if (!key)
                return false;
            out += indent + "\t<key>" + *key + "</key>\n";
            if (!writeValue(it.value(), depth + 1, out))
                return false;
        }
        out += indent + "</dict>\n";
        return true;
    }
    case QMetaType::QVariantList:
    // A string list is written like any other list, so it reads back as a QVariantList.
    case QMetaType::QStringList: {
        if (depth + 1 > PMPropertyList::kMaximumDepth)
            return false;
        const QVariantList list = value.toList();
        if (list.isEmpty()) {
            out += indent + "<array/>\n";
            return true;
        }
        out += indent + "<array>\n";
        for (const QVariant& item : list)
            if (!writeValue(item, depth + 1, out))
                return false;
        out += indent + "</array>\n";
        return true;
    }
    case QMetaType::QString: {
        const std::optional<QByteArray> text = escaped(value.toString());
        if (!text)
            return false;
        out += indent + "<string>" + *text + "</string>\n";
        return true;
    }
    case QMetaType::Bool:
        out += indent + (value.toBool() ? "<true/>\n" : "<false/>\n");
        return true;
    case QMetaType::Int:
    // These types all fit into 64 signed bits. Unsigned 64-bit numbers are not among them and end
    // in the default case.
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Long:
    case QMetaType::Short:
        out += indent + "<integer>" + QByteArray::number(value.toLongLong()) + "</integer>\n";
        return true;
    case QMetaType::Double:
    case QMetaType::Float:
        // 17 significant digits are enough to read back exactly the same double: 0.1 is written as
        // 0.10000000000000001.
        out += indent + "<real>" + QByteArray::number(value.toDouble(), 'g', 17) + "</real>\n";
        return true;
    case QMetaType::QDateTime: {
        const QDateTime date = value.toDateTime();
        if (!date.isValid())
            return false;
        // Converted to UTC to match the Z, and cut to whole seconds: 12:00:00.500 at two hours
        // ahead of UTC is written as 10:00:00Z.
        out += indent + "<date>" + date.toUTC().toString(kDateFormat).toLatin1() + "</date>\n";
        return true;
    }
    case QMetaType::QByteArray:
        out += indent + "<data>" + value.toByteArray().toBase64() + "</data>\n";
        return true;
    // An invalid QVariant ends here too, so one empty entry in a map or list makes the whole write
    // fail.
    default:
        return false;
    }
}

} // namespace

namespace PMPropertyList {

std::optional<QVariant> read(const QByteArray& xml, QString* errorDescription)
{
    // Checked before the parser sees a byte; a list of exactly the maximum size is still read.
    if (xml.size() > kMaximumInputSize) {
        if (errorDescription)
            *errorDescription = QStringLiteral("the list is larger than %1 bytes").arg(kMaximumInputSize);
        return std::nullopt;
    }
    Reader reader(xml);
    std::optional<QVariant> value = reader.readDocument();
    // On success the caller's text is left as it was, so the returned optional is what tells the
    // outcome.
    if (!value && errorDescription)
        *errorDescription = reader.error();
    return value;
}

std::optional<QByteArray> write(const QVariant& value)
{
    QByteArray out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                     "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                     "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                     "<plist version=\"1.0\">\n";
    // The buffer holds the header and perhaps half a tree when this fails, so it is dropped and
    // the caller gets nothing.
    if (!writeValue(value, 0, out))
        return std::nullopt;
    out += "</plist>\n";
    return out;
}

} // namespace PMPropertyList
