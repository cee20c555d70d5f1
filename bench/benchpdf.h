#pragma once

#include <QPainter>
#include <QPdfWriter>

#include <functional>

// A text PDF of `seiten` pages of 60 lines in a small font; `zeile(seite, zeile)` gives each line.
inline void TextPdfSchreiben(const QString& datei, int seiten, const std::function<QString(int, int)>& zeile)
{
    QPdfWriter schreiber(datei);
    schreiber.setResolution(72);
    QPainter maler(&schreiber);
    QFont schrift(QStringLiteral("DejaVu Sans"));
    schrift.setPixelSize(9);
    maler.setFont(schrift);
    for (int s = 0; s < seiten; ++s) {
        if (s > 0)
            schreiber.newPage();
        for (int z = 0; z < 60; ++z)
            maler.drawText(30, 20 + z * 12, zeile(s, z));
    }
}
