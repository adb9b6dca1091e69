#pragma once
// A deck file as another zip writer would have written it, for the benchmarks of the first save after
// opening such a file.
//
// rewriteWithOtherWriter copies every entry of the archive at `from` into a new archive at `to`,
// written straight with minizip in another way than the application writes: entries in reverse name
// order, "All cards.lwick" and text deflated at zlib's default level, every other attachment stored
// (method 0) and the rest deflated at level 1, entry dates kept. False when an entry cannot be read or
// written.

#include <QString>

bool rewriteWithOtherWriter(const QString& from, const QString& to);
