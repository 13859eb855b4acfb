// The platform module and the JPEG picture support: the first and the third
// module of the program's start-up order (see Kelvaro.cpp).
//
// The platform's start-up creates the QApplication, gives the run-time shell
// its error boxes (Dialogs.h), sets the program's icon and fills the number
// format from the system locale, before any window exists; the format is
// filled again at every QEvent::LocaleChange (regional.h). Its teardown
// releases the QApplication.
#pragma once

namespace kelvaro::forms {

void PlatformStartup();
void PlatformTeardown() noexcept;

// Makes sure that Qt's image reader handles "jpeg" and "jpg". Throws
// std::runtime_error if it does not.
void JpegStartup();
void JpegTeardown() noexcept;

} // namespace kelvaro::forms

// Registers the window's pictures (the photo and the program's icon) with
// Qt's resource system. Called before they are first read; safe to repeat.
void KelvaroInitArt();
