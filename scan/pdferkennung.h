#pragma once

#include <QString>

#include <atomic>

// Text recognition of a PDF whose pages are pictures only: each page rendered at 300 dpi, the pages recognised in
// parallel (one engine per worker) and their texts joined in page order.
namespace pdferkennung {

inline constexpr int Aufloesung = 300;

struct Fortschritt
{
    std::atomic_int seiten{0};
    std::atomic_int fertig{0};
    std::atomic_bool abbrechen{false};
};

// false with `fehler` (German) when the file cannot be opened, a page fails or the work was cancelled. The file
// is read into memory first and not held open while its pages are recognised.
bool TextErkennen(const QString& pdf, QString* text, QString* fehler, Fortschritt* fortschritt = nullptr);

} // namespace pdferkennung
