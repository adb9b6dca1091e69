#pragma once
// ImportedCard: one row of the delimited-text import's preview; ImportedCardValueTransformer: how a
// preview cell shows its text on one line. Plain values; any thread.

#include <QString>
#include <QVariant>
#include <utility>

struct ImportedCard {
    QString number; // the row's position from 1, followed by "."
    QString question; // field 1 (after HTML removal when it is on)
    QString answer; // field 2 (after HTML removal when it is on); empty with one field
    QString ignored; // fields 3 and later joined by one space

    bool operator==(const ImportedCard&) const = default;
};

// The two sides of the card a row becomes: question HTML, answer HTML.
using ImportedCardSides = std::pair<QString, QString>;

class ImportedCardValueTransformer {
public:
    // A text with every carriage return and then every line feed replaced by one space; any other
    // value (also an invalid one) unchanged.
    static QVariant transformedValue(const QVariant& value);
};
