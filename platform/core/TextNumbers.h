#pragma once
// Numbers at the start of a text, read the way the platform's strings read them: leading white space
// (any Unicode space or line break), an optional sign, then the longest run of ASCII digits (for a
// double: with an optional fraction and an optional exponent); whatever follows is ignored, and a
// text without digits reads as 0. So "1\n" and "12abc" read as 1 and 12, "abc" and "-" as 0.
//
// Integers saturate at the 64-bit limits. Doubles are independent of the user's locale; beyond the
// range of a double they are infinite (with the text's sign), below it 0.
//
// Every reader of numbers written as text (user defaults, file entries, deck files, card keys) uses
// these two, so the rule is the same everywhere. Thread-safe.

#include <QStringView>
#include <QtGlobal>

qint64 integerValueOfText(QStringView text);
double doubleValueOfText(QStringView text);
