/*
 * Checks the MIME type chosen for a file name and the collection of attachment names from a card's
 * HTML. The HTML tests fill a set that already holds a name, first from text and then from the
 * same text as UTF-8, where both readings must agree.
 */
#include "LWCImageInventory.h"
#include "LWCMimeType.h"
#include "LWTestPrinters.h"

#include <gtest/gtest.h>

namespace {

TEST(LWCMimeType, MimeTypeForFileNameGoesByTheExtension)
{
    // Stands for "no type" in the table. The last extension decides, in any case of letters:
    // archive.tar.gz gives gzip and Photo 1.JPG gives jpeg. A leading dot, as in .png, starts no
    // extension.
    const std::optional<QString> none;
    const struct {
        std::optional<QString> name;
        std::optional<QString> expected;
    } rows[] = {
        { QStringLiteral("a.png"), QStringLiteral("image/png") },
        { QStringLiteral("Photo 1.JPG"), QStringLiteral("image/jpeg") },
        { QStringLiteral("scan.tif"), QStringLiteral("image/tiff") },
        { QStringLiteral("notes.txt"), QStringLiteral("text/plain") },
        { QStringLiteral("archive.tar.gz"), QStringLiteral("application/gzip") },
        { QStringLiteral("noext"), none },
        { QStringLiteral("Makefile"), none },
        { QStringLiteral("a."), none },
        { QStringLiteral(".png"), none },
        { QStringLiteral("a.xyzzy"), none },
        { QString(), none },
        { none, none },
    };
    for (const auto& row : rows)
        EXPECT_EQ(LWCMimeType::mimeTypeForFileName(row.name), row.expected)
            << row.name.value_or("(none)").toStdString();
}

TEST(LWCImageInventory, FindsTheNamesOfQuotedAttachmentLinks)
{
    // Links stand between double quotes, single quotes or bars, and the scheme matches in any case
    // of letters. The last path part is the name, so deck1/b.jpg gives b.jpg. The link ending in
    // .. and the one broken by a newline give nothing, and %41 is not decoded.
    const QString html = QStringLiteral("<img src=\"card-attachment://a.png\"><img src='card-attachment:deck1/b.jpg'>"
                                        "<img src=\"CARD-ATTACHMENT://c.gif\">|card-attachment://d e.png|"
                                        "<img src=\"card-attachment://x/..\"><img src=\"card-attachment://%41.png\">"
                                        "\"card-attachment://broken\nline.png\" 'card-attachment://f.png'");
    // The name already present must survive: found names are added to the set.
    QSet<QString> names { QStringLiteral("kept") };
    EXPECT_TRUE(LWCImageInventory::findImageNamesUsedInHtml(html, names));
    EXPECT_EQ(names, QSet<QString>({ "kept", "a.png", "b.jpg", "c.gif", "d e.png", "%41.png", "f.png" }));
}

TEST(LWCImageInventory, HtmlHeldAsUtf8GivesTheNamesItsTextGives)
{
    // The cases mix what could make the two readings differ: characters of several bytes, the line
    // separator U+2028 inside and outside a link, a misspelt scheme, an empty link, a colon at the
    // very start and an empty text.
    const QString cases[] = {
        QStringLiteral("<img src=\"card-attachment://a.png\"><img src='CARD-Attachment:deck1/b.jpg'>"),
        QStringLiteral("Stra\u00dfe \u4e2d\u6587 |card-attachment://\u00e9t\u00e9.png| \u2028"),
        QStringLiteral("\"card-attachment://line\u2028end.png\" no link: card-attachment://c.png"),
        QStringLiteral("color: red; x:y ::: \"card-attachmen://d.png\" \"card-attachment:\""),
        QStringLiteral(":\"card-attachment://e.png\""),
        QString(),
    };
    for (const QString& html : cases) {
        SCOPED_TRACE(html.toStdString());
        QSet<QString> fromText { QStringLiteral("kept") };
        QSet<QString> fromUtf8 = fromText;
        // The result for the text form is the reference for the UTF-8 form.
        LWCImageInventory::findImageNamesUsedInHtml(html, fromText);
        EXPECT_TRUE(LWCImageInventory::findImageNamesUsedInHtml(rv::Utf8Text::fromString(html), fromUtf8));
        EXPECT_EQ(fromUtf8, fromText);
    }
}

} // namespace
