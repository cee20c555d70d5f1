#pragma once

#include <QString>

#include <atomic>

// Text recognition of a PDF whose pages are pictures only: each page rendered at 300 dpi, the pages recognised in
// parallel (one engine per worker) and their texts joined in page order.
namespace pdferkennung {

inline constexpr int Aufloesung = 300;

// false with `fehler` (German) when the file cannot be opened or a page fails; `fertig` counts pages done,
// `abbrechen` stops before the next page.
bool TextErkennen(const QString& pdf, QString* text, QString* fehler, std::atomic_int* fertig = nullptr,
                  const std::atomic_bool* abbrechen = nullptr);

} // namespace pdferkennung
