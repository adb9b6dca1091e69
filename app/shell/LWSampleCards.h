#pragma once
// The sample deck: a small deck document compiled into the program (the resource
// ":/sample/Sample Cards.flashcards", generated at build time from resources/sample/Sample Cards.json).
// The welcome page opens an untitled copy of it. The resource itself is read-only; the document
// framework reads real files, so callers copy it out first.
//
// Any thread.

#include "Error.h"

#include <QString>
#include <optional>

class LWSampleCards {
public:
    LWSampleCards() = delete;

    static QString resourcePath();
    // Writes a copy of the sample deck into `folder` under a new name ("Sample Cards-XXXXXX.flashcards",
    // readable and writable by the user only) and answers its path; nothing with an error otherwise.
    static std::optional<QString> copyToFolder(const QString& folder, Error* error = nullptr);
};
