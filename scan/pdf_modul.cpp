// The program module "pdf": Qt's PDF renderer and its viewer behind the table of scan/pdfmodul.h.
#include "common/programmmodul.h"
#include "scan/pdfmodul.h"

#include <QBuffer>
#include <QPdfDocument>
#include <QPdfPageNavigator>
#include <QPdfSelection>
#include <QPdfView>

namespace {

using pdfmodul::Laden;

// An unsupported protection scheme is reported like a wrong password; every other error, a missing
// file included, becomes Unlesbar.
Laden ergebnisAus(QPdfDocument::Error fehler)
{
    switch (fehler) {
    case QPdfDocument::Error::None:
        return Laden::Gut;
    case QPdfDocument::Error::IncorrectPassword:
    case QPdfDocument::Error::UnsupportedSecurityScheme:
        return Laden::Kennwort;
    default:
        return Laden::Unlesbar;
    }
}

// A document read from memory keeps its bytes beside it for as long as it is open.
struct Speicherdokument
{
    // The order matters: members are destroyed in reverse, so the document goes while the buffer
    // it reads from still exists.
    QBuffer puffer;
    QPdfDocument dokument;
};

// The handle must come from oeffnen or oeffnenAus; the cast from void* checks nothing, and a view
// is a different kind of handle.
QPdfDocument* dok(void* d) { return &static_cast<Speicherdokument*>(d)->dokument; }

// The result is written in every case, and a handle is returned only with Laden::Gut. After a
// failure the document is already deleted and the caller has nothing to close.
void* oeffnen(const QString& datei, Laden* ergebnis)
{
    auto* d = new Speicherdokument;
    *ergebnis = ergebnisAus(d->dokument.load(datei));
    if (*ergebnis == Laden::Gut)
        return d;
    delete d;
    return nullptr;
}

void* oeffnenAus(const QByteArray& daten, Laden* ergebnis)
{
    auto* d = new Speicherdokument;
    // The buffer holds its own reference to the bytes, so the caller's array may go away while the
    // document is open.
    d->puffer.setData(daten);
    d->puffer.open(QIODevice::ReadOnly);
    // This overload of load returns nothing, so the outcome is taken from the document's status
    // and error afterwards.
    d->dokument.load(&d->puffer);
    *ergebnis = d->dokument.status() == QPdfDocument::Status::Ready ? ergebnisAus(d->dokument.error())
                                                                      : Laden::Unlesbar;
    if (*ergebnis == Laden::Gut)
        return d;
    delete d;
    return nullptr;
}

void schliessen(void* d) { delete static_cast<Speicherdokument*>(d); }
int seitenzahl(void* d) { return dok(d)->pageCount(); }
QString seitentext(void* d, int seite) { return dok(d)->getAllText(seite).text(); }
QSizeF seitengroesse(void* d, int seite) { return dok(d)->pagePointSize(seite); }
QImage rendern(void* d, int seite, QSize pixel) { return dok(d)->render(seite, pixel); }

// The view with its document, which it lets go of before the document ends (a document closing as it ends tells
// its view, which must not be half gone by then).
class Ansicht final : public QPdfView
{
public:
    explicit Ansicht(QWidget* eltern) : QPdfView(eltern)
    {
        setDocument(&m_dokument);
        setPageMode(QPdfView::PageMode::MultiPage);
        setZoomMode(QPdfView::ZoomMode::FitToWidth);
    }
    // m_dokument is destroyed before the QPdfView base, so the view has to be detached here, while
    // both are still whole.
    ~Ansicht() override { setDocument(nullptr); }

private:
    QPdfDocument m_dokument;
};

// Only for widgets made by ansichtErzeugen: the static_cast doesn't check the type.
QPdfView* ansicht(QWidget* w) { return static_cast<QPdfView*>(w); }

// With a parent, the widget is deleted by it, as usual in Qt; without one, the caller owns it.
QWidget* ansichtErzeugen(QWidget* eltern) { return new Ansicht(eltern); }

Laden ansichtLaden(QWidget* w, const QString& datei)
{
    // The former document is closed first, so a load that fails doesn't leave its pages on show.
    ansicht(w)->document()->close();
    return ergebnisAus(ansicht(w)->document()->load(datei));
}

void ansichtLeeren(QWidget* w) { ansicht(w)->document()->close(); }
int ansichtSeitenzahl(QWidget* w) { return ansicht(w)->document()->pageCount(); }
int aktuelleSeite(QWidget* w) { return ansicht(w)->pageNavigator()->currentPage(); }

void seiteZeigen(QWidget* w, int seite)
{
    // A jump also carries a zoom, so the current one is passed back to keep it unchanged.
    QPdfPageNavigator* n = ansicht(w)->pageNavigator();
    n->jump(seite, {}, n->currentZoom());
}

QString ansichtTitel(QWidget* w)
{
    return ansicht(w)->document()->metaData(QPdfDocument::MetaDataField::Title).toString();
}

int ansichtStatus(QWidget* w) { return static_cast<int>(ansicht(w)->document()->status()); }

// The entries are matched to the fields of Modul by position. Several share a signature, such as
// ansichtSeitenzahl, aktuelleSeite and ansichtStatus, so swapping them would still compile.
const pdfmodul::Modul tabelle{oeffnen,       oeffnenAus,        schliessen,    seitenzahl,  seitentext,
                              seitengroesse, rendern,           ansichtErzeugen, ansichtLaden, ansichtLeeren,
                              ansichtSeitenzahl, aktuelleSeite, seiteZeigen,   ansichtTitel, ansichtStatus};

} // namespace

ABLAVO_PROGRAMMMODUL(tabelle)
