#pragma once
// Card-like HTML for the benchmarks: about 150 characters of a small vocabulary with a few accented
// words and a varying number, the shape of real card sides. Deterministic for a given generator.

#include <QString>
#include <random>

inline QString benchCardHtml(std::mt19937& random, const char* kind)
{
    static const char* const kWords[] = { "the", "heart", "pumps", "blood", "through", "arteries", "capital",
        "Paris", "mitochondria", "cell", "verb", "présent", "tense", "photosynthesis", "Energie", "glucose",
        "derivative", "integral", "theorem", "river", "century", "treaty", "signed", "in", "of", "is" };
    std::uniform_int_distribution<int> word(0, int(std::size(kWords)) - 1);
    QString html = QStringLiteral("<div class=\"%1\"><p>").arg(QLatin1String(kind));
    while (html.size() < 130) {
        html += QString::fromUtf8(kWords[word(random)]);
        html += QLatin1Char(' ');
    }
    html += QStringLiteral("<b>%1</b></p></div>").arg(random() % 1000);
    return html;
}
