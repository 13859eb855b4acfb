/*
 * Takes the decimal separator for the program's number format from a locale, once per
 * ReadNumberFormat call and again whenever the watcher sees the application's own LocaleChange
 * event.
 */
#include "kelvaro/regional.h"

#include "kelvaro/state.h"

#include <QEvent>

namespace kelvaro::forms {

namespace {

// Refills the number format when the application hears of a locale change,
// before the event travels on to any widget.
class LocaleWatcher : public QObject {
public:
    LocaleWatcher(QObject *parent, LocaleSource source) : QObject(parent), source_(source) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        // A filter on the application object sees the events of other objects too, hence the check
        // of the receiver.
        if (event->type() == QEvent::LocaleChange && watched == QCoreApplication::instance()) {
            ReadNumberFormat(source_());
        }
        return false;
    }

private:
    LocaleSource source_;
};

// The format takes one byte: a comma passes, while U+066B, being above 0xFF, gives the fallback.
char SingleLatin1(const QString &separator, char fallback) {
    if (separator.size() != 1 || separator.at(0).unicode() > 0xFF) {
        return fallback;
    }
    return static_cast<char>(separator.at(0).unicode());
}

} // namespace

void ReadNumberFormat(const QLocale &locale) {
    const char decimal = SingleLatin1(locale.decimalPoint(), '.');
    SetNumberFormat(std::string_view(&decimal, 1), {});
}

QObject *WatchLocaleChanges(QCoreApplication *application, LocaleSource source) {
    // The application is the parent, so it deletes the watcher.
    auto *watcher = new LocaleWatcher(application, source);
    application->installEventFilter(watcher);
    return watcher;
}

} // namespace kelvaro::forms
