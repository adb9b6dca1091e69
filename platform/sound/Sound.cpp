/*
 * Plays a bundled WAV through a QSoundEffect, or rings the bell when there is none to use. The
 * constructor settles which: without a default output m_effect stays null, and the other methods
 * test for that.
 */
#include "Sound.h"

#include <QApplication>
#include <QAudioDevice>
#include <QFile>
#include <QMediaDevices>
#include <QSoundEffect>
#include <algorithm>

QUrl Sound::resourceURL(const QString& name)
{
    return QUrl(QStringLiteral("qrc:/sounds/") + name + QStringLiteral(".wav"));
}

std::unique_ptr<Sound> Sound::named(const QString& name, QObject* parent)
{
    // Names come from the code, but a path piece in one must not reach outside the folder.
    if (name.isEmpty() || name.contains(QLatin1Char('/'))
        || !QFile::exists(QStringLiteral(":/sounds/") + name + QStringLiteral(".wav")))
        return nullptr;
    // The constructor is private, so std::make_unique could not call it.
    return std::unique_ptr<Sound>(new Sound(name, parent));
}

Sound::Sound(const QString& name, QObject* parent)
    : QObject(parent)
    , m_name(name)
{
    const QAudioDevice output = QMediaDevices::defaultAudioOutput();
    if (output.isNull())
        return;
    m_effect = new QSoundEffect(output, this);
    m_effect->setSource(resourceURL(name));
    m_effect->setVolume(float(m_volume));
}

Sound::~Sound() = default;

bool Sound::hasAudioOutput()
{
    return !QMediaDevices::audioOutputs().isEmpty();
}

void Sound::setVolume(double volume)
{
    // Kept even without an effect, because play() reports it and uses it to decide whether the
    // bell rings.
    m_volume = std::clamp(volume, 0.0, 1.0);
    if (m_effect)
        m_effect->setVolume(float(m_volume));
}

void Sound::play()
{
    // An effect that failed to load falls back to the bell too.
    if (m_effect && m_effect->status() != QSoundEffect::Error) {
        m_effect->play();
    } else if (m_volume > 0 && qobject_cast<QApplication*>(QCoreApplication::instance())) {
        QApplication::beep();
    }
    emit played(m_volume);
}
