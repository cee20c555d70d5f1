#pragma once

#include "assignment/zuordnungshost.h"

#include <QDialog>
#include <QPointer>

class Anmeldestand;
class QSplitter;
class TformMailansehen;
class TformZuordnung;

// "Email Import": the mail viewer on the left, behind a splitter the tab's own assignment form (mode ztEmail)
// whose file list is the mail work list. The main window takes panelMain into its tab "Email-Import". The tab
// answers its form as its host: the selected mail is shown, hidden while none is selected and after a hand-over.
class TformMailImport final : public QDialog, public Zuordnungshost
{
    Q_OBJECT
public:
    // `ansicht` is the program's viewer instance kept for this tab.
    explicit TformMailImport(TformMailansehen* ansicht, QWidget* parent = nullptr);
    ~TformMailImport() override;

    QWidget* panelMain() const { return m_panelMain; }
    TformZuordnung* const ZuOrd;
    // The showing step: the viewer into this tab, the form's own show, the first mail selected and shown.
    void FormShow();
    // Takes panelMain (and the viewer's panel) back before the window goes.
    void PanelZurueck();
    // The logged-in user, whose inbox the hand-over uses.
    void SetAnmeldung(const Anmeldestand* anmeldung) { m_anmeldung = anmeldung; }

    void DateiZeigen(const QString& fileName) override;
    void DateiVerbergen() override;
    bool VorBelegzuordnung(QString&) override { return true; }
    // "Kfz-Kennzeichen suchen": the first plate in the text of the mail's PDF attachments goes into the form.
    void KfzKzSuchen() override;
    void NachBelegzuordnung() override { DateiVerbergen(); }
    QString TirvoExpPfad() override { return TirvoExpPfadFuer(m_anmeldung); }

private:
    const Anmeldestand* m_anmeldung = nullptr;

    TformMailansehen* const m_ansicht;
    QPointer<QWidget> m_panelMain;
    QWidget* m_bereichAnsicht = nullptr;
    QSplitter* m_teiler = nullptr;
};
