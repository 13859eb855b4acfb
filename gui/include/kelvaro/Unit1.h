// Unit1: the calculator window TForm1, a thin binding of widgets to the
// window's rules (TCalculator, calculator.h, which explains the cascade of
// the handlers). Names kept from the legacy program: see the glossary in
// docs/ARCHITECTURE.md.
//
// The binding. Each edit of the user in an input field (Qt's textChanged)
// goes to the model with the field's new text; the first activation, a click
// on "nach Ri" likewise. Every text the model sets is put into its widget
// (through SetControlText) before the model runs that field's handler, and
// the textChanged that this raises is not passed back. An error that ends an
// event goes to the application's exception reporter, which shows the error
// box once the current event has been handled. "Ende" calls the EndProgram
// the window was made with; the three link controls open the web site.
//
// Field texts reach the model as Latin-1: a character outside it becomes
// '?', which no number rule accepts.
#pragma once

#include "kelvaro/calculator.h"
#include "kelvaro/controls.h"
#include "kelvaro/modules.h"

#include <QPushButton>
#include <QScrollArea>
#include <QWidget>

namespace kelvaro {

// A name kept from the legacy program: see the glossary in docs/ARCHITECTURE.md.
class TForm1 : public QWidget {
    Q_OBJECT
public:
    // How "Ende" ends the program: the immediate end of the run-time shell,
    // which never returns.
    using EndProgram = void (*)(int exitCode);

    explicit TForm1(EndProgram endProgram = &rtl::Halt, QWidget *parent = nullptr);
    ~TForm1() override;

    // The controls, in the order of the window's description. Each one's
    // objectName is its member name.
    QPushButton *ButtonEnde;
    TLabeledEdit *LabeledEditPTtyp;
    TLabeledEdit *LabeledEditT;
    TLabeledEdit *LabeledEditR;
    TLabeledEdit *LabeledEditRout;
    TLabeledEdit *LabeledEditTout;
    TLabel *Label1;
    TLabel *Label2;
    TLabel *Label3;
    QPushButton *ButtonNachR;
    TLabel *LabelPTok;
    TLabel *Label4;
    TImage *Image1;
    QPushButton *ButtonLink;

    // The event handlers. Each takes the object that raised the event and
    // ignores it. The three change handlers and FormActivate and
    // ButtonNachRClick pass the event to the model, which runs the cascade.
    void ButtonEndeClick(QObject *sender);
    void LabeledEditRChange(QObject *sender);
    void FormActivate(QObject *sender);
    void LabeledEditTChange(QObject *sender);
    void LabeledEditPTtypChange(QObject *sender);
    void ButtonNachRClick(QObject *sender);
    void Label3Click(QObject *sender);
    void Label4Click(QObject *sender);
    void ButtonLinkClick(QObject *sender);

    // The scroll area that holds every control, and the widget inside it.
    QScrollArea *ScrollArea() const { return scrollArea_; }
    QWidget *ClientArea() const { return clientArea_; }

    // True once FormActivate has run: the window has filled its fields at its
    // first activation. Part of the window's interface for whoever drives it
    // from outside and must wait for that (the probe program of the
    // end-to-end tests, the benchmarks, the window's tests).
    bool Activated() const { return activated_; }

    // The requested outer geometry: frame and caption bar included.
    static constexpr QPoint kPosition{1356, 62};
    static constexpr QSize kOuterSize{338, 330};

protected:
    bool event(QEvent *event) override;

private:
    void CreateControls();
    void ConnectHandlers();
    TCalculator::Events ModelEvents();
    QLineEdit *Edit(TField field) const;

    QScrollArea *scrollArea_;
    QWidget *clientArea_;
    TCalculator model_;
    bool showingModel_ = false;
    EndProgram endProgram_;
    bool activated_ = false;
};

// The program's main window; null until the program creates it.
// A name kept from the legacy program: see the glossary in docs/ARCHITECTURE.md.
extern TForm1 *Form1;

// The font that "MS Sans Serif" at `pixelSize` becomes here (DejaVu Sans),
// and the one that "Arial" bold becomes (Liberation Sans bold).
QFont WindowFont(int pixelSize, bool bold = false);
QFont ArialBoldFont(int pixelSize);

} // namespace kelvaro
