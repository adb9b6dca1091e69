#include "LWWebSchemes.h"

#include <QWebEngineUrlScheme>
#include <gtest/gtest.h>

TEST(WebSchemes, DocumentSchemeIsRegisteredBeforeTheApplication)
{
    const QWebEngineUrlScheme scheme = QWebEngineUrlScheme::schemeByName("lwdocument");
    EXPECT_EQ(scheme.name(), QByteArray("lwdocument"));
    EXPECT_TRUE(scheme.flags() & QWebEngineUrlScheme::SecureScheme);
}
