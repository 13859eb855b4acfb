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

} // namespace

std::unique_ptr<QApplication> NewApplication() {
    return std::make_unique<QApplication>(appArgc, appArgv);
}

void SetTitle(const QString &title) {
    QGuiApplication::setApplicationDisplayName(title);
}

QString Title() {
    return QGuiApplication::applicationDisplayName();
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
