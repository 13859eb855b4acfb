// The regional settings: the number format that the window's number texts
// use, filled from a locale at start and again whenever the application
// hears that the locale has changed.
#pragma once

#include <QCoreApplication>
#include <QLocale>

namespace kelvaro::forms {

// Where the regional settings are read: QLocale::system in the program.
using LocaleSource = QLocale (*)();

// Fills the number format from `locale`: its decimal separator when it is
// exactly one Latin-1 character, else ".". The group separator is not read:
// no number text reads or writes one, so the thousands separator keeps ",".
void ReadNumberFormat(const QLocale &locale);

// Makes `application` refill the number format from `source()` whenever it
// receives QEvent::LocaleChange, before the event reaches any widget. The
// returned watcher is owned by `application`; deleting it stops the watch.
QObject *WatchLocaleChanges(QCoreApplication *application, LocaleSource source);

} // namespace kelvaro::forms
