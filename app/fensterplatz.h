#pragma once

class QRect;
class QWidget;

// The main window's placement as the window system shows it: the stored bounds (AVLeft, AVTop, AVWidth,
// AVHeight) are the outer ones, frame included, both when saved and when restored, so a window saved and
// restored any number of times stays where it was.
namespace fensterplatz {

// Applies the stored placement (maximized, or the stored outer bounds) to a top-level window that is being
// shown.
void Herstellen(QWidget& fenster);
// Stores AVMax and, when not maximized, the window's outer bounds.
void Speichern(const QWidget& fenster);
// Gives the window the outer bounds `grenzen`. Before the window system has put its frame around the window
// the frame is not known; the size is corrected once when it is.
void AeussereGrenzenSetzen(QWidget& fenster, const QRect& grenzen);

} // namespace fensterplatz
