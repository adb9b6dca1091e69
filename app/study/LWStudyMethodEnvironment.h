#pragma once
// LWStudyMethodEnvironment: what a study method takes from outside itself, injected so that tests
// repeat: the clock, the random source (shuffling, picking cards), the application's default string
// table and the application-wide animation setting.
//
// standard() answers the real ones: the system clock, the process-wide random generator, the main
// string table ("Localizable", where a missing key reads as the empty text) and the user default
// "LWStudyModeUseAnimations". Copyable; every member is set. Main thread only (standard() reads
// the user defaults when asked).

#include <QDateTime>
#include <QString>
#include <functional>
#include <limits>

struct LWStudyMethodEnvironment {
    std::function<QDateTime()> now;
    std::function<quint32()> random;
    // The text of a key of the default string table; the empty text when the key is missing.
    std::function<QString(const QString& key)> localizedString;
    std::function<bool()> useAnimations;

    static LWStudyMethodEnvironment standard();
};

// Adapts the environment's random source to the generator the list additions take (pmShuffle).
class LWStudyRandomBits {
public:
    using result_type = quint32;
    explicit LWStudyRandomBits(const std::function<quint32()>& source)
        : m_source(source)
    {
    }
    static constexpr result_type min() { return 0; }
    static constexpr result_type max() { return std::numeric_limits<quint32>::max(); }
    result_type operator()() { return m_source(); }

private:
    const std::function<quint32()>& m_source;
};
