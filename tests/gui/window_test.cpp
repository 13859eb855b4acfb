// The calculator window driven as a user drives it: controls found by name,
// typed into with QTest::keyClicks, clicked with QTest::mouseClick.
#include "kelvaro/Dialogs.h"
#include "kelvaro/Forms.h"
#include "kelvaro/Unit1.h"
#include "kelvaro/WebLink.h"
#include "kelvaro/exitprocs.h"
#include "kelvaro/guard.h"
#include "kelvaro/regional.h"
#include "kelvaro/state.h"
#include "kelvaro/window_sequence.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFontInfo>
#include <QMessageBox>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTimer>
#include <QUrl>
#include <QtTest>

#include <memory>

using namespace kelvaro;

namespace {

// Records the web addresses that OpenWebSite hands to the desktop.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    // In order of arrival and with duplicates kept, so that two clicks on the same link give two
    // entries.
    QList<QUrl> urls;
public slots:
    // Must stay a slot with this name: setUrlHandler is given the string "Open" and finds the
    // method through the meta-object, so a rename would not fail to compile.
    void Open(const QUrl &url) { urls << url; }
};

// Accepts every message box as soon as it shows and records it as
// "caption|text|icon".
class BoxCatcher : public QObject {
public:
    // The icon is stored as the number of its QMessageBox::Icon value; expected entries have to be
    // built the same way.
    QStringList seen;
    // Polls with a timer because a box that runs its own event loop keeps the test from reaching
    // its next statement, while timers still fire in that loop. Create the catcher before the
    // input that may raise a box.
    BoxCatcher() {
        timer_.setInterval(5);
        connect(&timer_, &QTimer::timeout, this, [this] {
            for (QWidget *widget : QApplication::topLevelWidgets()) {
                auto *box = qobject_cast<QMessageBox *>(widget);
                // An accepted box is hidden but may still exist at the next tick; the visibility
                // check keeps it from being recorded twice.
                if (box != nullptr && box->isVisible()) {
                    seen << box->windowTitle() + u'|' + box->text() + u'|' +
                                QString::number(box->icon());
                    // Comes after the recording, since accepting may end the box's event loop and
                    // with it the life of the box.
                    box->accept();
                }
            }
        });
        timer_.start();
    }

private:
    // A member, so that the polling ends with the catcher, at the end of the test that created it.
    QTimer timer_;
};

// How the window under test ends the program: it records the exit code.
int endedWith = -1;
// Handed to TForm1 by init() in place of a real end, so that the test program survives a click on
// the exit button. The value -1 stands for "not asked to end"; tests that look at it set it first,
// because the variable outlives the single test.
void RecordEnd(int code) {
    endedWith = code;
}

// A plain function, since its address is passed to WatchLocaleChanges. Language and country are
// both fixed, so the decimal comma does not depend on the machine's settings.
QLocale germanLocale() {
    return QLocale(QLocale::German, QLocale::Germany);
}
// The counterpart with a decimal point, used to set a known format before a change to another
// locale is tested.
QLocale englishLocale() {
    return QLocale(QLocale::English, QLocale::UnitedStates);
}

} // namespace

// Each test function, and each data row of it, gets a window of its own: init() builds it and
// cleanup() destroys it. What is global (the type, the number format, the exception reporter) is
// set again in init(), so tests may change it freely.
class WindowTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TForm1> form;

    // Finds a control by object name and class; a name that exists with another class counts as
    // missing. A missing control ends the whole run through qFatal, because QVERIFY contains a
    // plain return and cannot stand in a function that returns a value. Callers therefore need no
    // null check.
    template <class T = QWidget> T *Control(const char *name) {
        T *control = form->findChild<T *>(QString::fromLatin1(name));
        if (control == nullptr) {
            qFatal("no control %s", name);
        }
        return control;
    }
    QLineEdit *Edit(const char *name) { return Control<QLineEdit>(name); }
    // The label starts out showing its own name, "LabelPTok", and reads "ok" or "PT-Typ falsch"
    // once a type has been handled.
    QString Status() { return Control<QLabel>("LabelPTok")->text(); }

    // Brings the window to the state most tests start from: type 1000 selected, both inputs empty,
    // Rout 1000.00, Tout -999.00, status "ok". The wait is needed because the first activation,
    // not show(), fills the fields.
    void ShowAndActivate() {
        form->show();
        QApplication::setActiveWindow(form.get());
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        QVERIFY(form->Activated());
    }

    // Selects the field's whole text with Ctrl+A, then types `text`.
    void TypeOver(const char *name, const QString &text) {
        // Each key is an edit of its own, so the handlers also see the texts on the way: "500"
        // passes through "5" and "50", which are invalid types. Use PasteOver where that would
        // disturb the result.
        QLineEdit *edit = Edit(name);
        edit->setFocus(Qt::MouseFocusReason);
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(edit, text);
    }

    // Replaces the field's text in one edit, as a paste over the selection.
    void PasteOver(const char *name, const QString &text) {
        QLineEdit *edit = Edit(name);
        edit->setFocus(Qt::MouseFocusReason);
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        // insert() replaces the selection and reports a single change. Going from 1000 to 500 this
        // way never passes through an invalid type.
        edit->insert(text);
    }

    // The order is type, temperature, resistance, Rout, Tout, status. Tests rely on these
    // positions: inputs() writes to indexes 1 to 4, and others drop the type with mid(1).
    QStringList Texts() {
        return {Edit("LabeledEditPTtyp")->text(), Edit("LabeledEditT")->text(),
                Edit("LabeledEditR")->text(),     Edit("LabeledEditRout")->text(),
                Edit("LabeledEditTout")->text(),  Status()};
    }

private slots:
    // Set once for the whole run; it is expected both as the window's title and as the caption of
    // the error box.
    void initTestCase() { forms::SetTitle(QStringLiteral("Kelvaro")); }

    void init() {
        // The type is a global that the previous test may have left at any value. It is reset
        // before the window is built, so that a test can tell that the activation set it.
        PtTyp = 0;
        // Decimal point and thousands comma, whatever the machine's locale. The expected texts
        // such as "1097.30" depend on it, and so does "25,5" being no number.
        SetNumberFormat(".", ",");
        rtl::SetExceptionReporter(&dialogs::ShowException);
        form = std::make_unique<TForm1>(&RecordEnd);
    }

    void cleanup() {
        // The window goes first, while the reporter is still installed; the exit routines run
        // last, after each test and not just at the end of the run.
        form.reset();
        rtl::SetExceptionReporter(nullptr);
        rtl::RunExitProcs();
    }

    // ---- The worked sequence ------------------------------------------------

    void sequence_data();
    void sequence();

    // ---- Activation ---------------------------------------------------------

    void activationRunsOnceAndSelectsTheType() {
        // Nothing has been converted yet: the outputs are blank and the status label still shows
        // its own name.
        QCOMPARE(Texts(), (QStringList{"", "", "", "", "", "LabelPTok"}));
        form->show();
        // Shown but not yet active: still the state before the first activation.
        QCOMPARE(Texts(), (QStringList{"", "", "", "", "", "LabelPTok"}));
        // Showing the window has not touched the global type either; init() set it to 0.
        QCOMPARE(PtTyp, 0);
        QApplication::setActiveWindow(form.get());
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        // The empty inputs count as 0: 0 °C gives 1000.00 ohms for type 1000, and 0 ohms lies
        // outside the range and gives -999.00.
        QCOMPARE(Texts(), (QStringList{"1000", "", "", "1000.00", "-999.00", "ok"}));
        QVERIFY(Edit("LabeledEditPTtyp")->hasFocus());
        QCOMPARE(Edit("LabeledEditPTtyp")->selectedText(), QStringLiteral("1000"));

        // A type other than the initial 1000, so that a second run of the activation code would
        // show itself by putting 1000 back.
        TypeOver("LabeledEditPTtyp", "500");
        // A second window has to take the activation away; without it the form would stay active
        // and the next activation would be no change.
        QWidget other;
        other.show();
        QApplication::setActiveWindow(&other);
        QVERIFY(QTest::qWaitForWindowActive(&other));
        QApplication::setActiveWindow(form.get());
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        QCOMPARE(Texts(), (QStringList{"500", "", "", "500.00", "-999.00", "ok"}));
        QCOMPARE(PtTyp, 500);
    }

    // ---- The type field -----------------------------------------------------

    void typeField_data() {
        // "rout" tells whether the temperature was converted again. A valid type gives a new
        // value, such as 109.73 for 100; an invalid one leaves the 1097.30 that type 1000 had
        // produced.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("ptTyp");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("rout");
        // Before each row: type 1000, temperature 25, resistance 1000.
        QTest::newRow("100") << "100"
                             << "100" << 100 << "ok"
                             << "109.73";
        QTest::newRow("500") << "500"
                             << "500" << 500 << "ok"
                             << "548.67";
        QTest::newRow("1000 again") << "1000"
                                    << "1000" << 1000 << "ok"
                                    << "1097.30";
        QTest::newRow("0500 kept as typed") << "0500"
                                            << "0500" << 500 << "ok"
                                            << "548.67";
        QTest::newRow("hexadecimal $1F4") << "$1F4"
                                          << "$1F4" << 500 << "ok"
                                          << "548.67";
        // A readable 0 and an unreadable text such as "abc" end alike: type 0, the text left in
        // the field, the status wrong.
        QTest::newRow("0") << "0"
                           << "0" << 0 << "PT-Typ falsch"
                           << "1097.30";
        // A number up to 1000 is stored even if it is no valid type: PtTyp becomes 999 and it is
        // the status that marks it as wrong.
        QTest::newRow("999") << "999"
                             << "999" << 999 << "PT-Typ falsch"
                             << "1097.30";
        QTest::newRow("abc") << "abc"
                             << "abc" << 0 << "PT-Typ falsch"
                             << "1097.30";
        QTest::newRow("lone minus") << "-"
                                    << "-" << 0 << "PT-Typ falsch"
                                    << "1097.30";
        // Above 1000 or below 0 the handler empties the field, and the type ends as 0. Compare
        // 999, which stays in the field and in PtTyp.
        QTest::newRow("1001 erased") << "1001"
                                     << "" << 0 << "PT-Typ falsch"
                                     << "1097.30";
        QTest::newRow("-5 erased") << "-5"
                                   << "" << 0 << "PT-Typ falsch"
                                   << "1097.30";
        // The smallest 32-bit integer can still be read, so it is treated as a negative number and
        // erased.
        QTest::newRow("-2147483648 erased") << "-2147483648"
                                            << "" << 0 << "PT-Typ falsch"
                                            << "1097.30";
        // One more than the largest 32-bit integer, 2147483647. It reads as no number at all, so
        // the text stays, unlike 1001, which is read and erased.
        QTest::newRow("2147483648 unreadable") << "2147483648"
                                               << "2147483648" << 0 << "PT-Typ falsch"
                                               << "1097.30";
        // The type field takes no blank after the number, whereas the temperature field accepts "
        // 25  ".
        QTest::newRow("1000 with a trailing blank") << "1000 "
                                                    << "1000 " << 0 << "PT-Typ falsch"
                                                    << "1097.30";
    }

    void typeField() {
        QFETCH(QString, typed);
        ShowAndActivate();
        // Both inputs are filled so that each handler has something to lose: 25 °C gives 1097.30
        // and 1000 ohms give 0.00.
        QTest::keyClicks(Edit("LabeledEditT"), "25");
        QTest::keyClicks(Edit("LabeledEditR"), "1000");
        QCOMPARE(Texts(), (QStringList{"1000", "25", "1000", "1097.30", "0.00", "ok"}));

        // Pasted, so that the handler runs once for the complete text and comes straight from the
        // valid type 1000.
        PasteOver("LabeledEditPTtyp", typed);

        QTEST(Edit("LabeledEditPTtyp")->text(), "field");
        // The cast gives QTEST the type of the data column; it compares values of exactly the same
        // type.
        QTEST(int(PtTyp), "ptTyp");
        QTEST(Status(), "status");
        QTEST(Edit("LabeledEditRout")->text(), "rout");
        // Every change of the type empties the resistance input, and the
        // resistance handler ran under the previous, valid type.
        QCOMPARE(Edit("LabeledEditR")->text(), QString());
        // The emptied field was converted as 0 ohms. Had the type already been invalid by then,
        // the conversion would have been suspended and the old 0.00 would still stand here.
        QCOMPARE(Edit("LabeledEditTout")->text(), QStringLiteral("-999.00"));
        QCOMPARE(Edit("LabeledEditT")->text(), QStringLiteral("25"));
    }

    // While "200" is typed, the type passes through 2 and 20, all of them invalid, so both outputs
    // keep the texts from the activation whatever is typed into the inputs.
    void invalidTypeSuspendsTheConversionsButNachRiStillCopies() {
        ShowAndActivate();
        TypeOver("LabeledEditPTtyp", "200");
        QTest::keyClicks(Edit("LabeledEditT"), "50");
        QTest::keyClicks(Edit("LabeledEditR"), "150");
        QCOMPARE(Texts(), (QStringList{"200", "50", "150", "1000.00", "-999.00", "PT-Typ falsch"}));
        // The button copies the text of Rout over the 150. Under type 1000 this 1000.00 would turn
        // Tout into 0.00; here Tout stays at -999.00.
        QTest::mouseClick(Control("ButtonNachR"), Qt::LeftButton);
        QCOMPARE(Texts(),
                 (QStringList{"200", "50", "1000.00", "1000.00", "-999.00", "PT-Typ falsch"}));
    }

    void nachRiWithTheSameTextChangesNothing() {
        ShowAndActivate();
        QTest::mouseClick(Control("ButtonNachR"), Qt::LeftButton);
        QCOMPARE(Edit("LabeledEditR")->text(), QStringLiteral("1000.00"));
        QCOMPARE(Edit("LabeledEditTout")->text(), QStringLiteral("0.00"));
        // The spy starts after the first click, which did change the field. The second click
        // writes the same text, and QLineEdit sends no textChanged for that, so no conversion
        // runs.
        QSignalSpy changes(Edit("LabeledEditR"), &QLineEdit::textChanged);
        QTest::mouseClick(Control("ButtonNachR"), Qt::LeftButton);
        QCOMPARE(changes.count(), 0);
    }

    // ---- Inputs, good and bad -----------------------------------------------

    void inputs_data() {
        // Two different fallbacks occur for the temperature: a text that is no number counts as 0
        // °C and gives 1000.00, while a number outside the range gives 0.00. For the resistance
        // both cases end in -999.00.
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("output");
        const QString t = "LabeledEditT";
        const QString r = "LabeledEditR";
        // Type 1000. The temperature input writes Rout (1000.00 for 0 °C),
        // the resistance input Tout (-999.00 for 0 ohms).
        QTest::newRow("T 25 between blanks") << t << "  25  "
                                             << "1097.30";
        QTest::newRow("T -200") << t << "-200"
                                << "185.20";
        QTest::newRow("T 850.2 out of range") << t << "850.2"
                                              << "0.00";
        QTest::newRow("T letters") << t << "abc"
                                   << "1000.00";
        // The whole text has to be a number; a readable beginning does not count.
        QTest::newRow("T 25abc") << t << "25abc"
                                 << "1000.00";
        // Blanks around the number are accepted, a tab is not.
        QTest::newRow("T tab before 25") << t << "\t25"
                                         << "1000.00";
        QTest::newRow("T lone sign") << t << "-"
                                     << "1000.00";
        // So large an exponent makes the text unreadable and it counts as 0 °C. 1e400, in the
        // overflow test below, raises the error box instead.
        QTest::newRow("T 1e5000") << t << "1e5000"
                                  << "1000.00";
        QTest::newRow("T 1e-400") << t << "1e-400"
                                  << "1000.00";
        QTest::newRow("T INF") << t << "INF"
                               << "1000.00";
        // These are the digits 2 and 5 in another script. Qt would class them as digits, but the
        // conversion does not read them as such.
        QTest::newRow("T arabic-indic digits")
            << t << QString::fromUtf8("\u0662\u0665") << "1000.00";
        QTest::newRow("T 2 and an arabic-indic 5")
            << t << QString::fromUtf8("2\u0665") << "1000.00";
        QTest::newRow("T cyrillic") << t << QString::fromUtf8("\u0434\u0432\u0430") << "1000.00";
        QTest::newRow("T 10,000 nines") << t << QString(10000, u'9') << "1000.00";
        QTest::newRow("T 10,000 zeros") << t << QString(10000, u'0') << "1000.00";
        // The comma is no decimal separator under the format set by init(); the locale test below
        // shows the same text accepted under a German one.
        QTest::newRow("T comma") << t << "25,5"
                                 << "1000.00";
        // 138.51 ohms belongs to 100 °C for type 100. Type 1000 needs ten times as much, which the
        // next row shows: 1385.1 gives 100.01.
        QTest::newRow("R 138.51 for Pt1000 out of range") << r << "138.51"
                                                          << "-999.00";
        QTest::newRow("R 1385.1") << r << "1385.1"
                                  << "100.01";
        // This row and the next enclose the upper limit: 3905 is still converted, 3905.5 no
        // longer.
        QTest::newRow("R 3905 upper limit") << r << "3905"
                                            << "850.06";
        QTest::newRow("R 3905.5 above") << r << "3905.5"
                                        << "-999.00";
        QTest::newRow("R letters") << r << "ohm"
                                   << "-999.00";
        QTest::newRow("R lone plus") << r << "+"
                                     << "-999.00";
        QTest::newRow("R 10,000 ones") << r << QString(10000, u'1') << "-999.00";
        QTest::newRow("R CJK") << r << QString::fromUtf8("\u4e00\u5343") << "-999.00";
    }

    void inputs() {
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QString, output);
        ShowAndActivate();
        // Keeps the bytes alive for the calls to constData() below; a pointer taken from a
        // temporary would dangle after its statement.
        const QByteArray name = field.toLatin1();
        const bool temperature = field == "LabeledEditT";
        PasteOver(name.constData(), text);
        // Unlike the type field, these fields keep what was entered, however useless it is.
        QCOMPARE(Edit(name.constData())->text(), text);
        QStringList expected{"1000", "", "", "1000.00", "-999.00", "ok"};
        // An input and its output lie two places apart in Texts(): temperature 1 and 3, resistance
        // 2 and 4. All other entries keep the values from the activation, so the comparison also
        // proves that the other half was left alone.
        expected[temperature ? 1 : 2] = text;
        expected[temperature ? 3 : 4] = output;
        QCOMPARE(Texts(), expected);
        QCOMPARE(PtTyp, 1000);
    }

    void bigTypeTextsLeaveEverythingElseAlone() {
        ShowAndActivate();
        // Each text replaces the one before it, so the first arrives under the valid type 1000 and
        // the rest under type 0. None may be erased or change an output.
        for (const QString &text : {QString(10000, u'1'), QStringLiteral("1e400"),
                                    QString::fromUtf8("\u0661\u0660\u0660"),
                                    QStringLiteral("\t100"), QStringLiteral("+")}) {
            PasteOver("LabeledEditPTtyp", text);
            QCOMPARE(Edit("LabeledEditPTtyp")->text(), text);
            QCOMPARE(PtTyp, 0);
            QCOMPARE(Texts().mid(1), (QStringList{"", "", "1000.00", "-999.00", "PT-Typ falsch"}));
        }
    }

    // ---- The overflow box ---------------------------------------------------

    void overflowShowsTheBoxAndKeepsTheOutput() {
        ShowAndActivate();
        // In place before the first key, as the box may open while a key is still being handled.
        BoxCatcher boxes;
        QTest::keyClicks(Edit("LabeledEditT"), "1e40");
        // 1e40 is an ordinary number far out of range, hence 0.00 and no box. This is the text
        // that the overflow must then leave standing.
        QCOMPARE(Edit("LabeledEditRout")->text(), QStringLiteral("0.00"));
        // Appends to the text and makes it 1e400, which overflows.
        QTest::keyClicks(Edit("LabeledEditT"), "0");
        // Runs the event loop while it waits, which gives the catcher's timer its chance to fire.
        QTRY_COMPARE(boxes.seen,
                     (QStringList{QString::fromUtf8("Kelvaro|Gleitkomma\u00fcberlauf.|") +
                                  QString::number(QMessageBox::Critical)}));
        QCOMPARE(Texts(), (QStringList{"1000", "1e400", "", "0.00", "-999.00", "ok"}));
        // The program goes on: the next edit converts again.
        QTest::keyClick(Edit("LabeledEditT"), Qt::Key_Backspace);
        // Back at 1e40 the result is 0.00 as before, which alone would not show a new conversion;
        // the 25 pasted next does.
        QCOMPARE(Edit("LabeledEditRout")->text(), QStringLiteral("0.00"));
        PasteOver("LabeledEditT", "25");
        QCOMPARE(Edit("LabeledEditRout")->text(), QStringLiteral("1097.30"));
        // Still the one box: the two edits after the overflow raised none.
        QCOMPARE(boxes.seen.size(), 1);
    }

    void overflowStopsTheTypeHandlerBeforeTheOtherOutputAndTheStatus() {
        ShowAndActivate();
        BoxCatcher boxes;
        // With an invalid type the huge temperature is not read yet.
        TypeOver("LabeledEditPTtyp", "2");
        // Just above the largest double, about 1.8e308. The type is 2, so the text is accepted
        // without being converted.
        QTest::keyClicks(Edit("LabeledEditT"), "2e308");
        QCOMPARE(Texts(), (QStringList{"2", "2e308", "", "1000.00", "-999.00", "PT-Typ falsch"}));
        // A valid type makes the type handler call the temperature handler,
        // which throws: Rout keeps its text, the resistance handler is not
        // called and the status still reads "PT-Typ falsch".
        PasteOver("LabeledEditPTtyp", "500");
        QTRY_COMPARE(boxes.seen.size(), 1);
        // The type is stored before the handler converts anything, so it is already 500 although
        // the status has not caught up.
        QCOMPARE(PtTyp, 500);
        QCOMPARE(Texts(), (QStringList{"500", "2e308", "", "1000.00", "-999.00", "PT-Typ falsch"}));
        // "50" is invalid again: the conversions are suspended, no second box.
        QTest::keyClick(Edit("LabeledEditPTtyp"), Qt::Key_Backspace);
        QCOMPARE(Status(), QStringLiteral("PT-Typ falsch"));
        QTRY_COMPARE(boxes.seen.size(), 1);
    }

    // ---- The decimal separator ----------------------------------------------

    void separatorFollowsTheLocaleChange() {
        forms::ReadNumberFormat(englishLocale());
        ShowAndActivate();
        QTest::keyClicks(Edit("LabeledEditT"), "25.5");
        QCOMPARE(Edit("LabeledEditRout")->text(), QStringLiteral("1099.30"));

        // Takes the function, not a locale, so the new locale is asked for when the event arrives.
        // The test owns the watcher, and it is gone before later tests set their own format.
        const std::unique_ptr<QObject> watcher(forms::WatchLocaleChanges(qApp, &germanLocale));
        QEvent change(QEvent::LocaleChange);
        // sendEvent delivers the event before it returns, so the new separator can be checked
        // without waiting.
        QCoreApplication::sendEvent(qApp, &change);
        QCOMPARE(NumberFormat().decimalSeparator, ',');
        // Texts already shown stay. A result written before the change no
        // longer reads as a number once copied.
        QCOMPARE(Edit("LabeledEditRout")->text(), QStringLiteral("1099.30"));
        // Copies "1099.30", which is no number now that the separator is a comma. It counts as 0
        // ohms, and the -999,00 is already written with the new separator.
        QTest::mouseClick(Control("ButtonNachR"), Qt::LeftButton);
        QCOMPARE(Edit("LabeledEditR")->text(), QStringLiteral("1099.30"));
        QCOMPARE(Edit("LabeledEditTout")->text(), QStringLiteral("-999,00"));
        // The field holding 25.5 reads as no number at its next change.
        QTest::keyClicks(Edit("LabeledEditT"), "0");
        // The field now reads "25.50", which counts as 0 °C under the comma.
        QCOMPARE(Edit("LabeledEditRout")->text(), QStringLiteral("1000,00"));
        PasteOver("LabeledEditT", "25,5");
        // The same temperature and the same resistance as at the start of the test, both now
        // written with a comma.
        QCOMPARE(Edit("LabeledEditRout")->text(), QStringLiteral("1099,30"));
    }

    void separatorsOfMoreThanOneLatin1CharacterFallBack() {
        // Starts from the comma, so that the point expected after the Arabic locale cannot be the
        // one left by init().
        forms::ReadNumberFormat(QLocale(QLocale::French, QLocale::France));
        QCOMPARE(NumberFormat().decimalSeparator, ',');
        // Arabic as written in Egypt separates decimals with U+066B.
        const QLocale arabic(QLocale::Arabic, QLocale::Egypt);
        // Checks the precondition: if Qt's locale data had another separator here, the fallback
        // would not be tested at all.
        QCOMPARE(arabic.decimalPoint(), QStringLiteral("\u066B"));
        forms::ReadNumberFormat(arabic);
        QCOMPARE(NumberFormat().decimalSeparator, '.');
        // Back to the comma for the same reason, before the English locale has to set the point.
        forms::ReadNumberFormat(QLocale(QLocale::French, QLocale::France));
        forms::ReadNumberFormat(englishLocale());
        QCOMPARE(NumberFormat().decimalSeparator, '.');
    }

    // ---- Links and the exit button -------------------------------------------

    void eachLinkControlOpensTheWebSiteOncePerClick() {
        UrlCatcher catcher;
        const QString scheme = net::WebSiteUrl().scheme();
        // Takes over the scheme of the web site's address, so the clicks reach the catcher and no
        // browser opens.
        QDesktopServices::setUrlHandler(scheme, &catcher, "Open");
        ShowAndActivate();
        QTest::mouseClick(Control("ButtonLink"), Qt::LeftButton);
        QTest::mouseClick(Control("Label3"), Qt::LeftButton);
        QTest::mouseClick(Control("Label4"), Qt::LeftButton);
        QTest::mouseClick(Control("Label4"), Qt::LeftButton);
        // Done before the comparison, because a failing QCOMPARE returns at once and would leave
        // Qt with a handler that points to a destroyed catcher.
        QDesktopServices::unsetUrlHandler(scheme);
        // One each from ButtonLink and Label3 and two from Label4, all with the same address.
        QCOMPARE(catcher.urls, QList<QUrl>(4, net::WebSiteUrl()));
        // Neither the photo nor the status label is a link.
        QTest::mouseClick(Control("Image1"), Qt::LeftButton);
        QTest::mouseClick(Control("LabelPTok"), Qt::LeftButton);
        QCOMPARE(catcher.urls.size(), 4);
    }

    // What the end does (exit routines, teardown, exit code) is the
    // program's; the window only asks for it, with 0.
    void endeEndsTheProgramWithExitCodeZero() {
        ShowAndActivate();
        endedWith = -1;
        QTest::mouseClick(Control("ButtonEnde"), Qt::LeftButton);
        QCOMPARE(endedWith, 0);
    }

    // ---- Layout -------------------------------------------------------------

    void layout_data();
    void layout();
    void tabVisitsTheFiveTabStopsInOrder();
    void windowAndPictures();
};

// ---- The sequence ---------------------------------------------------------------

namespace {

// The worked sequence, as the model's test and the end-to-end test run it.
const std::vector<test::SequenceStep> &Sequence() {
    // Read from the file on the first call and kept for the whole run, so the row numbers handed
    // out by sequence_data() fit the steps that sequence() looks up.
    static const std::vector<test::SequenceStep> steps =
        test::ReadSequence(KELVARO_WINDOW_SEQUENCE);
    return steps;
}

QString FromStd(const std::string &text) {
    return QString::fromStdString(text);
}

} // namespace

void WindowTest::sequence_data() {
    QTest::addColumn<int>("last");
    for (std::size_t i = 0; i < Sequence().size(); ++i) {
        // A row carries just the index of its last step; sequence() replays everything before it.
        QTest::newRow(Sequence()[i].name.c_str()) << int(i);
    }
}

// Every row starts with a new window and replays the steps from 0 to `last`: row 3 runs steps 0,
// 1, 2 and 3. The first failing row thus names the step that goes wrong. The full state is
// compared after the last step alone, since the earlier ones have rows of their own.
void WindowTest::sequence() {
    QFETCH(int, last);
    form->show();
    for (int i = 0; i <= last; ++i) {
        const test::SequenceStep &step = Sequence()[std::size_t(i)];
        if (step.action == "activate") {
            QApplication::setActiveWindow(form.get());
            QVERIFY(QTest::qWaitForWindowActive(form.get()));
            QVERIFY(Edit("LabeledEditPTtyp")->hasFocus());
            // texts[0] is the type field's entry, in the order of Texts().
            QCOMPARE(Edit("LabeledEditPTtyp")->selectedText(), FromStd(step.texts[0]));
        } else if (step.action == "nachri") {
            QTest::mouseClick(Control("ButtonNachR"), Qt::LeftButton);
        } else if (step.action == "over" || step.action == "append") {
            QLineEdit *edit = Edit(step.field.c_str());
            if (step.action == "append") {
                edit->setFocus(Qt::MouseFocusReason);
                QTest::keyClick(edit, Qt::Key_End);
            } else if (!edit->hasFocus() || edit->selectedText() != edit->text()) {
                // Right after the activation the type field's whole text is
                // selected already, and typing replaces that selection.
                edit->setFocus(Qt::MouseFocusReason);
                QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
            }
            // Checks the starting point for both actions: "over" needs the whole text selected,
            // "append" needs nothing selected. In an empty field both sides are empty.
            QCOMPARE(edit->selectedText(), step.action == "over" ? edit->text() : QString());
            for (std::size_t k = 0; k < step.keys.size(); ++k) {
                QTest::keyClick(edit, step.keys[k]);
                // Intermediate results are compared in the row of this step and not in later rows.
                // A step may list fewer results than it has keys; the remaining keys are typed
                // unchecked.
                if (i == last && k < step.afterKeys.size()) {
                    QCOMPARE(Edit("LabeledEditRout")->text(), FromStd(step.afterKeys[k].rout));
                    QCOMPARE(Edit("LabeledEditTout")->text(), FromStd(step.afterKeys[k].tout));
                    QCOMPARE(Status(), FromStd(step.afterKeys[k].status));
                }
            }
        } else {
            // "shown" needs no action, as the window is shown before the loop. An action name
            // unknown to this test fails here instead of being skipped.
            QCOMPARE(FromStd(step.action), QStringLiteral("shown"));
        }
    }
    const test::SequenceStep &step = Sequence()[std::size_t(last)];
    QStringList expected;
    for (const std::string &text : step.texts) {
        expected << FromStd(text);
    }
    // The step holds the five field texts; the status is added last to match the order of Texts().
    QCOMPARE(Texts(), expected << FromStd(step.status));
    QCOMPARE(PtTyp, step.ptTyp);
}

// ---- Layout ------------------------------------------------------------------------

void WindowTest::layout_data() {
    // The columns have the types that layout() fetches and compares: the focus policy travels as
    // an int, and "readOnly" is looked at for input fields only, other rows just carry false.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("family");
    QTest::addColumn<int>("pixelSize");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<int>("focusPolicy");
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<QString>("hint");

    const QString dejaVu = "DejaVu Sans";
    const QString liberation = "Liberation Sans";
    const int tab = Qt::StrongFocus;
    const int click = Qt::ClickFocus;
    const int none = Qt::NoFocus;
    const QString degrees = QString::fromUtf8("Temperatur \u00b0C");
    // Names the data row after the control and puts the arguments into column order. The hint may
    // be left out, which means that the control must have no tooltip.
    auto row = [](const QString &name, QRect geometry, const QString &text, const QString &family,
                  int px, bool bold, int focus, bool readOnly, const QString &hint = {}) {
        QTest::newRow(name.toLatin1().constData())
            << name << geometry << text << family << px << bold << focus << readOnly << hint;
    };
    // Labels are given their laid-out size; one whose text is wider in the
    // substitute font grows to its text (checked separately below).
    row("LabeledEditPTtyp", {24, 24, 89, 21}, "", dejaVu, 11, false, tab, false);
    row("LabeledEditPTtypEditLabel", {24, 8, 103, 13}, "PTtyp [100,500,1000]", dejaVu, 11, false,
        none, false);
    row("LabelPTok", {160, 24, 52, 13}, "LabelPTok", dejaVu, 11, false, none, false);
    row("LabeledEditT", {24, 64, 89, 21}, "", dejaVu, 11, false, tab, false);
    row("LabeledEditTEditLabel", {24, 48, 68, 13}, degrees, dejaVu, 11, false, none, false);
    row("Label1", {128, 64, 16, 16}, ">>", liberation, 13, true, none, false);
    // The outputs are read-only and take the focus by click but not by Tab, so their text can
    // still be selected and copied.
    row("LabeledEditRout", {160, 64, 73, 21}, "", dejaVu, 11, false, click, true);
    row("LabeledEditRoutEditLabel", {160, 48, 43, 13}, "Ro [ohm]", dejaVu, 11, false, none, false);
    row("ButtonNachR", {240, 64, 57, 17}, "nach Ri", dejaVu, 11, false, tab, false);
    row("LabeledEditR", {24, 104, 89, 21}, "", dejaVu, 11, false, tab, false);
    row("LabeledEditREditLabel", {24, 88, 39, 13}, "Ri [ohm]", dejaVu, 11, false, none, false);
    row("Label2", {128, 104, 16, 16}, ">>", liberation, 13, true, none, false);
    row("LabeledEditTout", {160, 104, 73, 21}, "", dejaVu, 11, false, click, true);
    row("LabeledEditToutEditLabel", {160, 88, 68, 13}, degrees, dejaVu, 11, false, none, false);
    row("ButtonEnde", {24, 136, 273, 17}, "Ende", dejaVu, 11, false, click, false);
    row("Label3", {24, 184, 98, 18}, "Weitere Infos:", liberation, 15, true, none, false);
    row("Image1", {176, 160, 121, 81}, "", dejaVu, 11, false, none, false, "TevrinNet");
    // Text and hint come from the same functions as the address, so this row needs no change when
    // the web site does.
    row("ButtonLink", {24, 216, 129, 25}, net::WebSiteHost(), dejaVu, 11, true, tab, false,
        net::WebSiteLinkHint());
    row("Label4", {24, 256, 278, 24}, net::WebSiteNames(), liberation, 21, true, none, false);
}

// Runs on a window that is never shown: everything checked here has to be in place once the
// constructor is done.
void WindowTest::layout() {
    QFETCH(QString, name);
    QFETCH(QRect, geometry);
    QFETCH(QString, text);
    QWidget *control = form->findChild<QWidget *>(name);
    QVERIFY(control != nullptr);
    QCOMPARE(control->objectName(), name);

    // Stays empty for a control that is neither label, input field nor button, which is why such a
    // row has an empty text.
    QString shown;
    if (auto *label = qobject_cast<QLabel *>(control)) {
        shown = label->text();
    } else if (auto *edit = qobject_cast<QLineEdit *>(control)) {
        shown = edit->text();
        QTEST(edit->isReadOnly(), "readOnly");
    } else if (auto *button = qobject_cast<QPushButton *>(control)) {
        shown = button->text();
        // A default button would react to Enter pressed in a field.
        QVERIFY(!button->isDefault() && !button->autoDefault());
    }
    QCOMPARE(shown, text);

    QCOMPARE(control->pos(), geometry.topLeft());
    QCOMPARE(control->height(), geometry.height());
    if (qobject_cast<QLabel *>(control) != nullptr) {
        const int textWidth = QFontMetrics(control->font()).horizontalAdvance(text);
        // With a text 110 pixels wide, a label laid out at 103 would have to be 110; one laid out
        // at 120 stays at 120. Position and height are not allowed to move.
        QCOMPARE(control->width(), std::max(geometry.width(), textWidth));
    } else {
        QCOMPARE(control->width(), geometry.width());
    }

    // QFontInfo names the font really in use. QFont would repeat the requested family even where
    // another one was substituted.
    QTEST(QFontInfo(control->font()).family(), "family");
    QTEST(control->font().pixelSize(), "pixelSize");
    QTEST(control->font().bold(), "bold");
    QTEST(int(control->focusPolicy()), "focusPolicy");
    QTEST(control->toolTip(), "hint");
    // isVisible() would be false here, as the window is hidden; this asks whether the control
    // would appear along with the form.
    QVERIFY(control->isVisibleTo(form.get()));
    QVERIFY(control->isEnabled());
}

void WindowTest::tabVisitsTheFiveTabStopsInOrder() {
    // The tab order 0 to 7 as Qt's focus chain holds it.
    const QStringList ordered{"LabeledEditPTtyp", "LabeledEditT", "LabeledEditR",
                              "LabeledEditRout",  "ButtonEnde",   "LabeledEditTout",
                              "ButtonNachR",      "ButtonLink"};
    QStringList chain;
    QWidget *widget = Control("LabeledEditPTtyp");
    // The chain is a ring that also holds widgets outside the tab order, so the loop filters by
    // name and ends when it is back at the first field.
    do {
        if (ordered.contains(widget->objectName())) {
            chain << widget->objectName();
        }
        widget = widget->nextInFocusChain();
    } while (widget != Control("LabeledEditPTtyp"));
    QCOMPARE(chain, ordered);

    ShowAndActivate();
    QStringList visited;
    // Six rounds for five stops: the last one proves that Tab returns to the start. The name is
    // noted before the key is pressed, so the list begins with the field focused by the
    // activation.
    for (int i = 0; i < 6; ++i) {
        visited << QApplication::focusWidget()->objectName();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    // Three of the eight in the chain are missing, LabeledEditRout, ButtonEnde and
    // LabeledEditTout: they take the focus by click only.
    QCOMPARE(visited, (QStringList{"LabeledEditPTtyp", "LabeledEditT", "LabeledEditR",
                                   "ButtonNachR", "ButtonLink", "LabeledEditPTtyp"}));
    // Entering a field by Tab selects its text.
    QVERIFY(Edit("LabeledEditT")->hasFocus());
    QTest::keyClicks(Edit("LabeledEditT"), "25");
    // Typing has left nothing selected, so the field is left backwards and entered again by Tab.
    QTest::keyClick(Edit("LabeledEditT"), Qt::Key_Backtab);
    QTest::keyClick(Edit("LabeledEditPTtyp"), Qt::Key_Tab);
    QCOMPARE(Edit("LabeledEditT")->selectedText(), QStringLiteral("25"));
    // Enter and Escape trigger no button.
    endedWith = -1;
    QTest::keyClick(Edit("LabeledEditT"), Qt::Key_Return);
    QTest::keyClick(Edit("LabeledEditT"), Qt::Key_Escape);
    QCOMPARE(endedWith, -1);
}

void WindowTest::windowAndPictures() {
    QCOMPARE(form->windowTitle(), QStringLiteral("Kelvaro"));
    QCOMPARE(form->pos(), TForm1::kPosition);
    QCOMPARE(QFontInfo(form->font()).family(), QStringLiteral("DejaVu Sans"));
    QCOMPARE(form->font().pixelSize(), 11);
    // The same 13 pixels as the labels' height in the layout table; another font height would cut
    // off or misplace their text.
    QCOMPARE(QFontMetrics(form->font()).height(), 13);
    const QColor tooltip = form->palette().color(QPalette::ToolTipBase);
    QCOMPARE(form->palette().color(QPalette::Window), tooltip);
    QCOMPARE(Control("LabelPTok")->palette().color(QPalette::Window), tooltip);
    // The label does not paint a background itself, so the form's tooltip colour shows through.
    QVERIFY(!Control("LabelPTok")->autoFillBackground());
    QVERIFY(form->toolTip().isEmpty());

    auto *image = Control<TImage>("Image1");
    QCOMPARE(image->Picture().size(), QSize(500, 325));
    QVERIFY(!image->Picture().isGrayscale());
    // The photo keeps its proportions and the width is the tighter limit: 121 * 325 / 500 = 78.65,
    // cut to 78 of the 81 rows available.
    QCOMPARE(image->PictureRect(), QRect(0, 0, 121, 78));

    const QImage icon(QStringLiteral(":/kelvaro/kelvaro.ico"));
    QCOMPARE(icon.size(), QSize(32, 32));
    // A set, so that its size is the number of different colours: more than one rules out a blank
    // icon, and the upper limit is a palette of 16.
    QSet<QRgb> colours;
    for (int y = 0; y < icon.height(); ++y) {
        for (int x = 0; x < icon.width(); ++x) {
            colours.insert(icon.pixel(x, y));
        }
    }
    QVERIFY(colours.size() > 1 && colours.size() <= 16);

    // The contents scroll once the window is smaller than the controls.
    ShowAndActivate();
    QVERIFY(!form->ScrollArea()->verticalScrollBar()->isVisible());
    form->resize(200, 150);
    // Waits, because the scroll area may lay itself out only after resize() has returned.
    QTRY_VERIFY(form->ScrollArea()->verticalScrollBar()->isVisible());
    QVERIFY(form->ScrollArea()->horizontalScrollBar()->isVisible());
    // The position is relative to the control's parent, so it shows that the controls are not
    // rearranged to fit the smaller window.
    QCOMPARE(Control("ButtonEnde")->pos(), QPoint(24, 136));
}

// Supplies main() with a QApplication, which widgets need. The .moc file has to be included after
// the classes, because UrlCatcher and WindowTest use Q_OBJECT in a .cpp file.
QTEST_MAIN(WindowTest)
#include "window_test.moc"
