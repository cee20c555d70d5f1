#pragma once

#include <QDialog>

// "Info": product name, version, release date and the maker's contact data.
class TAboutBox final : public QDialog
{
    Q_OBJECT
public:
    explicit TAboutBox(QWidget* parent = nullptr);
};
