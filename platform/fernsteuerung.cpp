/*
 * Finds windows of another program by class, title or width, and keeps the one Fernsteuerung
 * object the program works with. The searches ask the object passed in for a fresh list on each
 * call and return 0 when nothing fits. Dienst and DienstEinsetzen share one function-local store:
 * whichever runs first settles which object is used, and a later DienstEinsetzen replaces it.
 */
#include "platform/fernsteuerung.h"

namespace fernsteuerung {

namespace {

QString klassenname(const Fensterangaben& f)
{
    return f.klasse.trimmed().toUpper();
}

Fenster ersterNachfahr(Fernsteuerung& f, Fenster fenster, const std::function<bool(const Fensterangaben&)>& passt)
{
    for (const Fensterangaben& n : f.Nachfahren(fenster))
        if (passt(n))
            return n.fenster;
    return 0;
}

struct Dienststelle
{
    // May stay null after the system was asked; bestimmt tells that case from not having asked
    // yet, so SystemFernsteuerung is not tried again.
    std::unique_ptr<Fernsteuerung> dienst;
    bool bestimmt = false;
};

Dienststelle& dienststelle()
{
    static Dienststelle d;
    return d;
}

} // namespace

Fenster FindAWindow(Fernsteuerung& f, const QString& klasse, const QString& titel)
{
    // A match has to lie wholly within the first 254 characters of the title.
    for (const Fensterangaben& h : f.Hauptfenster())
        if (h.titel.left(254).contains(titel, Qt::CaseSensitive) &&
            (klasse.isEmpty() || h.klasse.contains(klasse, Qt::CaseSensitive)))
            return h.fenster;
    return 0;
}

Fenster FensterDerKlasse(Fernsteuerung& f, const QString& klasse)
{
    for (const Fensterangaben& h : f.Hauptfenster())
        if (h.klasse == klasse)
            return h.fenster;
    return 0;
}

Fenster FindTabSheet(Fernsteuerung& f, Fenster fenster)
{
    return ersterNachfahr(f, fenster, [](const Fensterangaben& n) {
        return klassenname(n) == QLatin1String("TADVTABSHEET") && n.titel.startsWith(QLatin1String("Kunden"));
    });
}

Fenster FindEditPLZ(Fernsteuerung& f, Fenster fenster)
{
    return ersterNachfahr(f, fenster, [](const Fensterangaben& n) {
        return klassenname(n) == QLatin1String("TEDIT") && n.breite == 50;
    });
}

Fenster FindEdit(Fernsteuerung& f, Fenster fenster)
{
    // Unlike the other searches this one runs to the end, so with several matching fields the last
    // one wins.
    Fenster letztes = 0;
    for (const Fensterangaben& n : f.Nachfahren(fenster)) {
        const QString k = klassenname(n);
        if (k == QLatin1String("TEDIT") || k == QLatin1String("TLABELEDEDIT"))
            letztes = n.fenster;
    }
    return letztes;
}

Fenster FindButton(Fernsteuerung& f, Fenster fenster)
{
    return ersterNachfahr(f, fenster, [](const Fensterangaben& n) {
        return klassenname(n) == QLatin1String("TBUTTON") && n.titel.contains(QLatin1String("Selektio"));
    });
}

Fenster FindInputStrDialog(Fernsteuerung& f)
{
    for (const Fensterangaben& h : f.Hauptfenster())
        if (klassenname(h) == QLatin1String("TINPUTSTRSEARCHDLG"))
            return h.fenster;
    return 0;
}

Fernsteuerung* Dienst(const Zeitgeber& zeit)
{
    Dienststelle& d = dienststelle();
    if (!d.bestimmt) {
        d.dienst = SystemFernsteuerung(zeit);
        d.bestimmt = true;
    }
    return d.dienst.get();
}

void DienstEinsetzen(std::unique_ptr<Fernsteuerung> dienst)
{
    Dienststelle& d = dienststelle();
    // Destroys the object held before, so pointers obtained earlier from Dienst must not be used
    // any more.
    d.dienst = std::move(dienst);
    d.bestimmt = true;
}

} // namespace fernsteuerung
