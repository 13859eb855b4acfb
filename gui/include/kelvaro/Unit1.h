// Unit1: the calculator window TForm1 and its handlers.
//
// How the handlers cascade. There is no command to calculate: each input
// field's textChanged runs its change handler, and a handler that sets a
// field's text (always through SetControlText) runs that field's handler
// inside the call, only when the text really changes. So the handlers nest.
// The type handler empties the resistance input first, which runs the
// resistance handler under the previous type; it then stores the new type,
// erases a type below 0 or above 1000 (running itself once more, one level
// deep, on the now empty text), calls the temperature and resistance
// handlers directly and sets the status. FormActivate, at the window's first
// activation only, puts "1000" into the type field (which runs the type
// handler) and then calls the type handler directly. "nach Ri" copies the
// resistance output's text into the resistance input, which runs its
// handler when it differs. Every entry from Qt runs inside rtl::Guarded: an
// exception (the overflow when a huge input is stored as a double) stops the
// handler and every handler that called it directly, and is reported in the
// error box once the current event has been handled.
//
// Field texts reach the number rules as Latin-1: a character outside it
// becomes '?', which no number rule accepts.
#pragma once

#include "kelvaro/controls.h"
#include "kelvaro/modules.h"

#include <QPushButton>
#include <QScrollArea>
#include <QWidget>

namespace kelvaro {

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
    // ignores it. They may throw (the overflow of a stored input); the
    // connections run them inside rtl::Guarded.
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

    // True once FormActivate has run.
    bool Activated() const { return activated_; }

    // The requested outer geometry: frame and caption bar included.
    static constexpr QPoint kPosition{1356, 62};
    static constexpr QSize kOuterSize{338, 330};

protected:
    bool event(QEvent *event) override;

private:
    void CreateControls();
    void ConnectHandlers();

    QScrollArea *scrollArea_;
    QWidget *clientArea_;
    EndProgram endProgram_;
    bool activated_ = false;
};

// The program's main window; null until the program creates it.
extern TForm1 *Form1;

// The font that "MS Sans Serif" at `pixelSize` becomes here (DejaVu Sans),
// and the one that "Arial" bold becomes (Liberation Sans bold).
QFont WindowFont(int pixelSize, bool bold = false);
QFont ArialBoldFont(int pixelSize);

} // namespace kelvaro
