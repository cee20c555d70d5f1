#pragma once

#include <QDialog>
#include <QPointer>

class QSplitter;
class TformMailansehen;
class TformZuordnung;

// "Email Import": the mail viewer on the left, behind a splitter the tab's own assignment form (mode ztEmail)
// whose file list is the mail work list. The main window takes panelMain into its tab "Email-Import".
class TformMailImport final : public QDialog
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

private:
    void dateiZeigen();
    void ansichtVerbergen();

    TformMailansehen* const m_ansicht;
    QPointer<QWidget> m_panelMain;
    QWidget* m_bereichAnsicht = nullptr;
    QSplitter* m_teiler = nullptr;
};
