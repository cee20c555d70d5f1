#pragma once

#include <QWidget>

// The window that carries the common routines' version; the routines themselves are free functions
// (common/standardproceduren.h). It is never shown.
class TuStandardRoutinen final : public QWidget
{
    Q_OBJECT
public:
    explicit TuStandardRoutinen(QWidget* parent = nullptr) : QWidget(parent)
    {
        setWindowTitle(QStringLiteral("Standardroutinen V5.0 121219"));
    }
};
