// The application's own sounds: each is there under its name as a short PCM WAV file that the
// multimedia library plays, and a play reports its volume whether an audio output exists or not
// (these tests need none).
#include "Sound.h"

#include <QFile>
#include <QSignalSpy>
#include <QtEndian>
#include <gtest/gtest.h>

TEST(Sound, EachNamedSoundIsAShortPcmWaveAndOtherNamesHaveNone)
{
    for (const QString& name : { QStringLiteral("Plop sound"), QStringLiteral("Ping") }) {
        SCOPED_TRACE(name.toStdString());
        ASSERT_NE(Sound::named(name), nullptr);
        QFile file(QStringLiteral(":/sounds/") + name + QStringLiteral(".wav"));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        ASSERT_GE(bytes.size(), 44);
        EXPECT_EQ(bytes.left(4), "RIFF");
        EXPECT_EQ(bytes.mid(8, 8), "WAVEfmt ");
        const auto u16 = [&bytes](int at) { return qFromLittleEndian<quint16>(bytes.constData() + at); };
        const auto u32 = [&bytes](int at) { return qFromLittleEndian<quint32>(bytes.constData() + at); };
        EXPECT_EQ(u16(20), 1) << "PCM";
        EXPECT_EQ(u16(22), 1) << "mono";
        EXPECT_EQ(u16(34), 16) << "bits per sample";
        const double seconds = double(u32(40)) / (u32(24) * 2);
        EXPECT_GT(seconds, 0.05);
        EXPECT_LT(seconds, 0.5);
    }
    for (const QString& name : { QString(), QStringLiteral("Glass"), QStringLiteral("../sounds/Ping") })
        EXPECT_EQ(Sound::named(name), nullptr) << name.toStdString();
}

TEST(Sound, PlaysReportTheirClampedVolume)
{
    std::unique_ptr<Sound> plop = Sound::named(QStringLiteral("Plop sound"));
    ASSERT_NE(plop, nullptr);
    QSignalSpy played(plop.get(), &Sound::played);
    plop->setVolume(0);
    plop->play();
    plop->setVolume(3);
    plop->play();
    ASSERT_EQ(played.size(), 2);
    EXPECT_EQ(played.at(0).at(0).toDouble(), 0.0);
    EXPECT_EQ(played.at(1).at(0).toDouble(), 1.0);
}
