#pragma once

#include <QDialog>
#include <QString>

class Seitenansicht;

// Text recognition for the rest of the program: whether it is available, the text of an image file, and the
// number of pure black pixels of an area. An invisible window made at program start; the work itself runs on
// workers (scan_core's texterkennung), while the window keeps handling its events.
class TformWordOCR final : public QDialog
{
    Q_OBJECT
public:
    explicit TformWordOCR(QWidget* parent = nullptr);
    ~TformWordOCR() override;

    // True when a German engine can be made (it is then kept). Missing language data is reported once per run,
    // each kind with its own message naming the package.
    bool IstWordOCRVerfuegbar();
    // The text of every page of the file; "" on failure, with "Fehler bei der Texterkennung!" while
    // bFehlerMelden is set.
    QString TextErkennen(const QString& sFilename);
    // The pure black pixels of the area (page pixels) of the page shown; the area becomes the view's selection.
    int GetImgPixels(Seitenansicht& ansicht, int x, int y, int w, int h);
    // −1 when the clipboard holds no picture, else its pure black pixels.
    int GetClipboardPixels();

    bool bFehlerMelden = true;

private:
    bool m_deuGemeldet = false;
    bool m_osdGemeldet = false;
};

// The program's recognition window (the one of the window table; one of its own when there is none, as in the
// scan window's tests).
TformWordOCR& formWordOCR();
