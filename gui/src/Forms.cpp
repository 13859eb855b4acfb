#include "kelvaro/Forms.h"

#include "kelvaro/exitprocs.h"

#include <QPointer>

#include <vector>

namespace kelvaro::forms {

namespace {

// Every QApplication keeps references to these for its whole life.
int appArgc = 1;
char appName[] = "kelvaro";
char *appArgv[] = {appName, nullptr};

std::vector<QPointer<QWidget>> ownedForms;
QString applicationTitle;

} // namespace

std::unique_ptr<QApplication> NewApplication() {
    return std::make_unique<QApplication>(appArgc, appArgv);
}

// Kept here rather than as Qt's application display name: Qt appends that
// name to every window title that does not end with it ("Anwendungsfehler —
// Kelvaro"), and the boxes must carry exactly their captions.
void SetTitle(const QString &title) {
    applicationTitle = title;
}

QString Title() {
    return applicationTitle;
}

void AdoptForm(QWidget *form) {
    ownedForms.emplace_back(form);
}

QWidget *MainForm() {
    for (const QPointer<QWidget> &form : ownedForms) {
        if (form) {
            return form;
        }
    }
    return nullptr;
}

void Run() {
    rtl::AddExitProc(&ApplicationExitProc);
    if (QWidget *main = MainForm()) {
        main->show();
    }
    QApplication::exec();
}

void ApplicationExitProc() {
    std::vector<QPointer<QWidget>> forms;
    forms.swap(ownedForms);
    for (const QPointer<QWidget> &form : forms) {
        delete form.data();
    }
}

} // namespace kelvaro::forms
