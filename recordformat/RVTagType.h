#pragma once
// RVTagType: the value type of a mapped property. The number is part of no stored byte; it tells the
// schema how the bytes after a tag are written and read.

#include <QtGlobal>

enum class RVTagType : quint64 {
    String = 0,
    Array = 1,
    Double = 2,
    SignedInteger = 3,
    UnsignedInteger = 4,
    DateWithSecondsPrecision = 5,
    MutableArray = 6,
    Object = 7,
    Bool = 8,
    Data = 9,
};
