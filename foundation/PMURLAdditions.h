#pragma once
// Additions to QUrl: file facts for file URLs, reading a query parameter, and a plain request.
// All functions may run on any thread; the file lookups touch the file system.

#include <QDateTime>
#include <QNetworkRequest>
#include <QUrl>
#include <optional>

// For a file URL, the item's content modification date; otherwise, or when the lookup fails, nothing.
std::optional<QDateTime> pmLastModifiedDate(const QUrl& url);

// Splits the URL's (encoded) query at each "&" and answers the rest of the first piece that begins
// with name + "=". The value is NOT percent-decoded: callers that build paths or URLs from it must
// decode and check it. No query or no such piece gives nothing.
std::optional<QString> pmValueForQueryParameter(const QUrl& url, const QString& name);

// A plain request for the URL with the default cache policy and Qt's default transfer time-out.
QNetworkRequest pmURLRequest(const QUrl& url);

// For a file URL, whether the item is hidden (on Linux: its name starts with a dot); false for other
// URLs or when the item cannot be looked up.
bool pmIsHidden(const QUrl& url);

// For a file URL, whether the item is the root of a mounted volume; false for other URLs or when the
// item cannot be looked up.
bool pmIsVolume(const QUrl& url);
