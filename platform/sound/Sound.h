#pragma once
// Sound: one of the application's own short sounds ("Plop sound", "Ping"), compiled in as
// ":/sounds/<name>.wav" (written by scripts/make-sounds.py). Linux has no named system sounds, so
// the application ships its own and plays them through the default audio output (QSoundEffect).
// Where the system offers no audio output, an audible play rings the desktop's bell instead
// (QApplication::beep); a play at volume 0 (to have the sound ready) then makes no noise.
//
// Loading is asynchronous: a play asked before the sound has loaded starts once it has. Main
// thread only; needs a QGuiApplication.

#include <QObject>
#include <QUrl>
#include <memory>

class QSoundEffect;

class Sound : public QObject {
    Q_OBJECT
public:
    // The sound of that name, or nullptr when the application has none.
    static std::unique_ptr<Sound> named(const QString& name, QObject* parent = nullptr);
    static QUrl resourceURL(const QString& name);

    ~Sound() override;

    QString name() const { return m_name; }
    // 0 (silent) to 1 (full); values outside are clamped.
    double volume() const { return m_volume; }
    void setVolume(double volume);
    // Plays the sound once from its start, at the current volume.
    void play();
    // Whether plays go to an audio output (false: the bell stands in).
    bool usesAudioOutput() const { return m_effect != nullptr; }
    // Whether the system offers an audio output at all (asked anew each time: devices come and go).
    static bool hasAudioOutput();

signals:
    // Each play, with its volume, whichever way it sounds.
    void played(double volume);

private:
    Sound(const QString& name, QObject* parent);

    QString m_name;
    double m_volume = 1;
    QSoundEffect* m_effect = nullptr;
};
