#pragma once

#include <functional>

// Answers, once per run, whether the integrated PDF viewer can be created here: the PDF library is present and
// able to load a document. Every window that would create the viewer asks first.
class TformCheckFoxit final
{
public:
    TformCheckFoxit();
    // For tests: the probe that stands in for loading a document.
    explicit TformCheckFoxit(std::function<bool()> pruefung);

    bool CheckFoxit();

    bool Gepruft = false;
    bool Verfuegbar = false;

private:
    std::function<bool()> m_pruefung;
};

// Loads a small generated document with the PDF library.
bool PdfKomponenteLaedt();

// The program's one instance.
TformCheckFoxit& formCheckFoxit();
