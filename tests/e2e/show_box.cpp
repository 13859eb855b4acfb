// Shows the program's "Anwendungsfehler" box on the display, made by the
// program's own box routine as when its window cannot be made, and returns
// once the box has been closed: for the end-to-end test that reads the
// box's title from the window system.
#include "kelvaro/Dialogs.h"
#include "kelvaro/Forms.h"

#include <QApplication>

#include <stdexcept>

int main() {
    const std::unique_ptr<QApplication> application = kelvaro::forms::NewApplication();
    kelvaro::forms::SetTitle(QStringLiteral("Kelvaro"));
    kelvaro::dialogs::ShowApplicationError(std::runtime_error("Fehler beim Erzeugen des Fensters"));
    return 0;
}
