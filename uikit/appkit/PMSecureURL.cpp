/*
 * Checks the scheme before the host; QHostAddress parses literal addresses without a name lookup,
 * so http names other than "localhost" fail.
 */
#include "PMSecureURL.h"

#include <QHostAddress>

bool pmIsSecureOrLoopbackURL(const QUrl& url)
{
    if (url.scheme() == QLatin1String("https"))
        return !url.host().isEmpty();
    if (url.scheme() != QLatin1String("http"))
        return false;
    if (url.host() == QLatin1String("localhost"))
        return true;
    const QHostAddress address(url.host());
    return !address.isNull() && address.isLoopback();
}
