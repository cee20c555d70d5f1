#pragma once

#include <QByteArray>
#include <QImage>
#include <QSizeF>
#include <QString>

class QWidget;

// The program module "pdf" (Qt's PDF renderer with its viewer): documents are read, rendered and shown through
// it, so that the renderer's libraries stay off the program's start. Documents and views are handed out as
// opaque handles; a view is a widget of the module, placed like any other.
namespace pdfmodul {

enum class Laden { Gut, Kennwort, Unlesbar };

struct Modul
{
    void* (*Oeffnen)(const QString& datei, Laden* ergebnis);
    void* (*OeffnenAus)(const QByteArray& daten, Laden* ergebnis);
    void (*Schliessen)(void* dokument);
    int (*Seitenzahl)(void* dokument);
    QString (*Seitentext)(void* dokument, int seite);
    QSizeF (*Seitengroesse)(void* dokument, int seite);
    QImage (*Rendern)(void* dokument, int seite, QSize pixel);

    // A view of several pages fitted to its width, with a document of its own, as a child of `eltern`.
    QWidget* (*AnsichtErzeugen)(QWidget* eltern);
    Laden (*AnsichtLaden)(QWidget* ansicht, const QString& datei);
    void (*AnsichtLeeren)(QWidget* ansicht);
    int (*AnsichtSeitenzahl)(QWidget* ansicht);
    int (*AktuelleSeite)(QWidget* ansicht);
    void (*SeiteZeigen)(QWidget* ansicht, int seite);
    QString (*AnsichtTitel)(QWidget* ansicht);
    int (*AnsichtStatus)(QWidget* ansicht); // the renderer's own number, for the test control's report
};

// Loaded on first use and kept; programmmodul::ModulFehler when the module is missing.
const Modul& Pdf();

// A document opened through the module, closed with the object.
class Dokument
{
public:
    explicit Dokument(const QString& datei);
    explicit Dokument(const QByteArray& daten);
    ~Dokument();
    Dokument(const Dokument&) = delete;
    Dokument& operator=(const Dokument&) = delete;

    Laden Ergebnis() const { return m_ergebnis; }
    int Seitenzahl() const;
    QString Seitentext(int seite) const;
    QSizeF Seitengroesse(int seite) const;
    QImage Rendern(int seite, QSize pixel) const;

private:
    const Modul& m_modul;
    Laden m_ergebnis = Laden::Unlesbar;
    void* m_dokument = nullptr;
};

} // namespace pdfmodul
