/*
 * Builds the converter's window and passes events between its controls and the calculation model.
 * A user's edit travels from textChanged through a handler into model_.Edit; what the model wants
 * shown comes back through the callbacks of ModelEvents, which write into the fields and the
 * status label. The flag showingModel_ separates the two directions, so a text written by the
 * model is not fed back as an edit. The constructor depends on its order: controls first, then
 * their measured size, the connections and the focus, and the outer geometry last.
 */
#include "kelvaro/Unit1.h"

#include "kelvaro/Platform.h"
#include "kelvaro/WebLink.h"
#include "kelvaro/guard.h"
#include "kelvaro/placement.h"
#include "kelvaro/state.h"

#include <QAccessibleWidget>
#include <QEvent>
#include <QImageReader>
#include <QScopedValueRollback>
#include <QVBoxLayout>

#include <string>

namespace kelvaro {

// The destructor resets this when it points to the form being destroyed.
TForm1 *Form1 = nullptr;

namespace {

// The text of an edit field as the number rules read it: Latin-1 bytes.
std::string FieldText(const QLineEdit *edit) {
    // One byte per character, the counterpart of the fromLatin1 calls in ModelEvents, so a text
    // such as "°C" keeps its length in both directions.
    return edit->text().toLatin1().toStdString();
}

// Assistive technology sees the window as a window (a frame), named by its
// caption, rather than as a plain pane.
QAccessibleInterface *WindowAccessible(const QString &className, QObject *object) {
    // Qt offers a factory objects of other classes too, and asks again with the names of base
    // classes. Only a TForm1 under its own class name is answered; null lets Qt go on to its other
    // factories.
    auto *form = qobject_cast<TForm1 *>(object);
    if (form == nullptr || className != QLatin1String(TForm1::staticMetaObject.className())) {
        return nullptr;
    }
    return new QAccessibleWidget(form, QAccessible::Window);
}

QPushButton *MakeButton(const QString &name, const QString &caption, QWidget *parent) {
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(name);
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

} // namespace

// The size is in pixels, not points, because the controls are laid out at fixed pixel positions; a
// point size would grow with the screen's DPI setting and outgrow them.
QFont WindowFont(int pixelSize, bool bold) {
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

QFont ArialBoldFont(int pixelSize) {
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(pixelSize);
    font.setBold(true);
    return font;
}

// ModelEvents() runs here before any control exists. That works because its callbacks look up the
// controls only when they are called, so none of them may run before CreateControls() has
// finished.
TForm1::TForm1(EndProgram endProgram, QWidget *parent)
    : QWidget(parent), scrollArea_(new QScrollArea(this)), clientArea_(new QWidget(this)),
      model_(PtTyp, NumberFormat(), ModelEvents()), endProgram_(endProgram) {
    // CreateControls() reads the photo from this resource, so it has to be registered first.
    KelvaroInitArt();
    // A local static is initialised once per process, so further forms do not install the factory
    // again.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(&WindowAccessible);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Kelvaro"));
    setFont(WindowFont(11));

    // The labels have no colour of their own: they show the window's, the
    // system's tooltip background.
    QPalette windowPalette = palette();
    windowPalette.setColor(QPalette::Window, windowPalette.color(QPalette::ToolTipBase));
    setPalette(windowPalette);
    setAutoFillBackground(true);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scrollArea_);
    scrollArea_->setObjectName(QStringLiteral("ScrollArea"));
    scrollArea_->setFrameShape(QFrame::NoFrame);
    scrollArea_->setFocusPolicy(Qt::NoFocus);
    scrollArea_->setWidgetResizable(true);
    clientArea_->setObjectName(QStringLiteral("ClientArea"));
    clientArea_->setAutoFillBackground(true);

    // Must come before the measuring below. bottomRight() is the last pixel inside the rectangle,
    // hence the + 1: Label4 at (24, 256) with 278 x 24 ends at (301, 279), which calls for at
    // least 302 x 280. A label widened by its text raises the minimum accordingly.
    CreateControls();
    // The contents scroll when the window is smaller than the controls need.
    clientArea_->setMinimumSize(clientArea_->childrenRect().bottomRight().x() + 1,
                                clientArea_->childrenRect().bottomRight().y() + 1);
    scrollArea_->setWidget(clientArea_);

    // Needs the controls to exist, since connect() takes their pointers.
    ConnectHandlers();

    // The first tab stop holds the focus when the window first activates.
    LabeledEditPTtyp->setFocus(Qt::ActiveWindowFocusReason);

    placement::KeepOuterGeometry(this, QRect(kPosition, kOuterSize));
}

TForm1::~TForm1() {
    // Destroying a different form leaves the global pointer as it is.
    if (Form1 == this) {
        Form1 = nullptr;
    }
}

// The controls are children of clientArea_, which deletes them with itself; the coordinates below
// are relative to it and scroll with it.
void TForm1::CreateControls() {
    QWidget *client = clientArea_;

    ButtonEnde = MakeButton(QStringLiteral("ButtonEnde"), QStringLiteral("Ende"), client);
    LabeledEditPTtyp = new TLabeledEdit(QStringLiteral("LabeledEditPTtyp"), client);
    LabeledEditT = new TLabeledEdit(QStringLiteral("LabeledEditT"), client);
    LabeledEditR = new TLabeledEdit(QStringLiteral("LabeledEditR"), client);
    LabeledEditRout = new TLabeledEdit(QStringLiteral("LabeledEditRout"), client);
    LabeledEditTout = new TLabeledEdit(QStringLiteral("LabeledEditTout"), client);
    Label1 = new TLabel(QStringLiteral("Label1"), client);
    Label2 = new TLabel(QStringLiteral("Label2"), client);
    Label3 = new TLabel(QStringLiteral("Label3"), client);
    ButtonNachR = MakeButton(QStringLiteral("ButtonNachR"), QStringLiteral("nach Ri"), client);
    LabelPTok = new TLabel(QStringLiteral("LabelPTok"), client);
    Label4 = new TLabel(QStringLiteral("Label4"), client);
    Image1 = new TImage(QStringLiteral("Image1"), client);
    ButtonLink = MakeButton(QStringLiteral("ButtonLink"), net::WebSiteHost(), client);

    const QString temperatureCaption = QStringLiteral("Temperatur °C");
    // The top edge leaves room for the caption: 13 pixels high and 3 above the field, it starts at
    // 24 - 3 - 13 = 8. In the next row the caption starts at 64 - 16 = 48, just below this field,
    // which ends before 45. Moving a row has to keep that gap.
    LabeledEditPTtyp->SetBounds(24, 24, 89, 21);
    LabeledEditPTtyp->SetLabel(QStringLiteral("PTtyp [100,500,1000]"), 103, 13);
    LabeledEditT->SetBounds(24, 64, 89, 21);
    LabeledEditT->SetLabel(temperatureCaption, 68, 13);
    LabeledEditRout->SetBounds(160, 64, 73, 21);
    LabeledEditRout->SetLabel(QStringLiteral("Ro [ohm]"), 43, 13);
    LabeledEditR->SetBounds(24, 104, 89, 21);
    LabeledEditR->SetLabel(QStringLiteral("Ri [ohm]"), 39, 13);
    LabeledEditTout->SetBounds(160, 104, 73, 21);
    LabeledEditTout->SetLabel(temperatureCaption, 68, 13);

    // Read-only blocks typing but not setText, so the model can still write here. Click focus lets
    // the user select and copy a result with the mouse.
    for (TLabeledEdit *output : {LabeledEditRout, LabeledEditTout}) {
        output->setReadOnly(true);
        output->setFocusPolicy(Qt::ClickFocus);
    }
    // A screen reader names each field by its caption; the two outputs also
    // say what they show, since "Temperatur °C" names an input and an output.
    LabeledEditRout->setAccessibleDescription(
        QStringLiteral("Widerstand für die eingegebene Temperatur"));
    LabeledEditTout->setAccessibleDescription(
        QStringLiteral("Temperatur für den eingegebenen Widerstand"));

    // Shown until statusSet brings another text.
    LabelPTok->setText(QStringLiteral("LabelPTok"));
    LabelPTok->SetBounds(160, 24, 52, 13);

    for (TLabel *arrow : {Label1, Label2}) {
        arrow->setFont(ArialBoldFont(13));
        arrow->setText(QStringLiteral(">>"));
    }
    Label1->SetBounds(128, 64, 16, 16);
    Label2->SetBounds(128, 104, 16, 16);

    Label3->setFont(ArialBoldFont(15));
    Label3->setText(QStringLiteral("Weitere Infos:"));
    Label3->SetBounds(24, 184, 98, 18);

    Label4->setFont(ArialBoldFont(21));
    Label4->setText(net::WebSiteNames());
    Label4->SetBounds(24, 256, 278, 24);

    // Stands 7 pixels to the right of LabeledEditRout, which ends at 160 + 73 = 233.
    ButtonNachR->setGeometry(240, 64, 57, 17);
    ButtonEnde->setGeometry(24, 136, 273, 17);
    ButtonEnde->setFocusPolicy(Qt::ClickFocus);

    ButtonLink->setGeometry(24, 216, 129, 25);
    ButtonLink->setFont(WindowFont(11, true));
    QPalette linkPalette = ButtonLink->palette();
    // Without a colour group this sets the active, inactive and disabled text alike, so the
    // caption stays black whatever the system's theme.
    linkPalette.setColor(QPalette::ButtonText, Qt::black);
    ButtonLink->setPalette(linkPalette);
    ButtonLink->setToolTip(net::WebSiteLinkHint());

    Image1->setGeometry(176, 160, 121, 81);
    // Decoding relies on Qt's JPEG support, which JpegStartup checks for. read() does not throw on
    // failure but returns a null image.
    Image1->SetPicture(QImageReader(QStringLiteral(":/kelvaro/photo.jpg")).read());
    Image1->setToolTip(QStringLiteral("TevrinNet"));
    Image1->setAccessibleName(QStringLiteral("TevrinNet"));

    // Tab order 0 to 7; the outputs and ButtonEnde are in the order but no
    // tab stops (click focus), so Tab skips them.
    const QList<QWidget *> tabOrder{LabeledEditPTtyp, LabeledEditT, LabeledEditR,
                                    LabeledEditRout,  ButtonEnde,   LabeledEditTout,
                                    ButtonNachR,      ButtonLink};
    // Each call puts the second widget right after the first, so the pairs must run from front to
    // back: eight entries give seven calls, each building on the one before.
    for (qsizetype i = 1; i < tabOrder.size(); ++i) {
        setTabOrder(tabOrder[i - 1], tabOrder[i]);
    }
}

// The callbacks capture `this`, so they must not be used after the form is gone; they are handed
// to model_, a member of the form.
TCalculator::Events TForm1::ModelEvents() {
    TCalculator::Events events;
    events.textSet = [this](TField field, const std::string &text) {
        // The model runs the field's handler itself: the change that this
        // setting raises in the widget is not an edit of the user.
        const QScopedValueRollback showing(showingModel_, true);
        // textChanged is emitted inside this call, so the flag has to stay set until it returns.
        // The rollback then restores the earlier value, even if an exception leaves the call or
        // the callbacks nest.
        SetControlText(Edit(field), QString::fromLatin1(text));
    };
    // Needs no flag, since no edit handler listens to this label.
    events.statusSet = [this](const std::string &status) {
        SetControlText(LabelPTok, QString::fromLatin1(status));
    };
    events.error = [](std::string_view message) { rtl::ReportException(message); };
    return events;
}

// Never returns null: Tout, and any value without a case, ends at LabeledEditTout. A new TField
// therefore needs its own case, or its text would land in that field.
QLineEdit *TForm1::Edit(TField field) const {
    switch (field) {
    case TField::PTtyp:
        return LabeledEditPTtyp;
    case TField::T:
        return LabeledEditT;
    case TField::R:
        return LabeledEditR;
    case TField::Rout:
        return LabeledEditRout;
    case TField::Tout:
        break;
    }
    return LabeledEditTout;
}

void TForm1::ConnectHandlers() {
    // Each edit of the user goes into the model.
    const auto userEdit = [this](void (TForm1::*handler)(QObject *), QLineEdit *edit) {
        // textChanged also fires for texts set by the program, which is why the flag is tested.
        // With `this` as context, the connection ends with the form.
        connect(edit, &QLineEdit::textChanged, this, [this, handler, edit] {
            if (!showingModel_) {
                rtl::Guarded([this, handler, edit] { (this->*handler)(edit); });
            }
        });
    };
    // Only the three inputs are connected; a change in an output never reaches the model.
    userEdit(&TForm1::LabeledEditPTtypChange, LabeledEditPTtyp);
    userEdit(&TForm1::LabeledEditTChange, LabeledEditT);
    userEdit(&TForm1::LabeledEditRChange, LabeledEditR);
    // The clicks go through rtl::Guarded like the edits. A new connection should do the same,
    // because Qt does not support exceptions that leave a slot.
    connect(ButtonEnde, &QPushButton::clicked, this,
            [this] { rtl::Guarded([this] { ButtonEndeClick(ButtonEnde); }); });
    connect(ButtonNachR, &QPushButton::clicked, this,
            [this] { rtl::Guarded([this] { ButtonNachRClick(ButtonNachR); }); });
    connect(ButtonLink, &QPushButton::clicked, this,
            [this] { rtl::Guarded([this] { ButtonLinkClick(ButtonLink); }); });
    connect(Label3, &TLabel::clicked, this,
            [this] { rtl::Guarded([this] { Label3Click(Label3); }); });
    connect(Label4, &TLabel::clicked, this,
            [this] { rtl::Guarded([this] { Label4Click(Label4); }); });
}

bool TForm1::event(QEvent *event) {
    // The base class goes first, so Qt has finished its own handling of the activation before the
    // model starts. Its result is returned unchanged, as the code below only reacts to the event.
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::WindowActivate && !activated_) {
        // Qt sends WindowActivate at every activation; the window's own
        // activation event fires only at the first.
        activated_ = true;
        // The flag is already set here, so an activation that arrives while this runs does not
        // start the model a second time.
        rtl::Guarded([this] { FormActivate(this); });
        // Setting a field's text drops its selection, so the text is selected again after the
        // model has run, and the user's first key replaces it. If the focus has moved elsewhere,
        // the field is left alone.
        if (focusWidget() == LabeledEditPTtyp) {
            LabeledEditPTtyp->selectAll();
        }
    }
    return handled;
}

// How the program ends is decided by the function given to the constructor.
void TForm1::ButtonEndeClick(QObject *) {
    endProgram_(0);
}

void TForm1::LabeledEditTChange(QObject *) {
    model_.Edit(TField::T, FieldText(LabeledEditT));
}

void TForm1::LabeledEditRChange(QObject *) {
    model_.Edit(TField::R, FieldText(LabeledEditR));
}

// The field's whole text is handed over at every change, so the model also sees half-typed values:
// entering 100 passes "1", "10" and "100".
void TForm1::LabeledEditPTtypChange(QObject *) {
    model_.Edit(TField::PTtyp, FieldText(LabeledEditPTtyp));
}

// Reached through event() at the first activation only.
void TForm1::FormActivate(QObject *) {
    model_.Activate();
}

void TForm1::ButtonNachRClick(QObject *) {
    model_.ClickNachR();
}

// The sender is ignored; both labels and ButtonLink lead to the same call.
void TForm1::Label3Click(QObject *) {
    net::OpenWebSite();
}

void TForm1::Label4Click(QObject *) {
    net::OpenWebSite();
}

void TForm1::ButtonLinkClick(QObject *) {
    net::OpenWebSite();
}

} // namespace kelvaro
