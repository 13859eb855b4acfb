// What a screen reader learns about the window through Qt's accessibility
// interface: every control's role and name (its caption, its text, or for
// the photo its hint), the outputs' descriptions, and that every control is
// reachable from the window's own interface.
#include "kelvaro/Forms.h"
#include "kelvaro/Unit1.h"
#include "kelvaro/WebLink.h"
#include "kelvaro/exitprocs.h"
#include "kelvaro/state.h"

#include <QAccessible>
#include <QApplication>
#include <QtTest>

#include <memory>

using namespace kelvaro;

namespace {

struct Row {
    QString name;
    QAccessible::Role role;
    QString accessibleName;
    QString description = {};
    bool readOnly = false;
};

// Every control of the window and what assistive technology hears of it.
QList<Row> Rows() {
    const QString degrees = QString::fromUtf8("Temperatur \u00b0C");
    const auto edit = QAccessible::EditableText;
    const auto button = QAccessible::Button;
    const auto text = QAccessible::StaticText;
    return {
        {"LabeledEditPTtyp", edit, "PTtyp [100,500,1000]"},
        {"LabeledEditT", edit, degrees},
        {"LabeledEditR", edit, "Ri [ohm]"},
        {"LabeledEditRout", edit, "Ro [ohm]",
         QString::fromUtf8("Widerstand f\u00fcr die eingegebene Temperatur"), true},
        {"LabeledEditTout", edit, degrees,
         QString::fromUtf8("Temperatur f\u00fcr den eingegebenen Widerstand"), true},
        {"ButtonEnde", button, "Ende"},
        {"ButtonNachR", button, "nach Ri"},
        {"ButtonLink", button, net::WebSiteHost(), net::WebSiteLinkHint()},
        {"Label1", text, ">>"},
        {"Label2", text, ">>"},
        {"Label3", text, "Weitere Infos:"},
        {"Label4", text, net::WebSiteNames()},
        {"LabelPTok", text, "ok"}, // after the first activation
        {"Image1", QAccessible::Graphic, "TevrinNet", "TevrinNet"},
        {"LabeledEditPTtypEditLabel", text, "PTtyp [100,500,1000]"},
        {"LabeledEditTEditLabel", text, degrees},
        {"LabeledEditREditLabel", text, "Ri [ohm]"},
        {"LabeledEditRoutEditLabel", text, "Ro [ohm]"},
        {"LabeledEditToutEditLabel", text, degrees},
    };
}

// Every accessible interface below `iface`, depth first.
void Collect(QAccessibleInterface *iface, QList<QAccessibleInterface *> &out) {
    for (int i = 0; i < iface->childCount(); ++i) {
        if (QAccessibleInterface *child = iface->child(i)) {
            out << child;
            Collect(child, out);
        }
    }
}

} // namespace

class AccessibilityTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TForm1> form;

    void ShowAndActivate() {
        form->show();
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        QVERIFY(form->Activated());
    }

    QAccessibleInterface *Interface(const QString &name) {
        QWidget *control = form->findChild<QWidget *>(name);
        if (control == nullptr) {
            qFatal("no control %s", qPrintable(name));
        }
        return QAccessible::queryAccessibleInterface(control);
    }

private slots:
    void init() {
        PtTyp = 0;
        SetNumberFormat(".", ",");
        form = std::make_unique<TForm1>();
    }

    void cleanup() {
        form.reset();
        rtl::RunExitProcs();
    }

    void everyControl_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QAccessible::Role>("role");
        QTest::addColumn<QString>("accessibleName");
        QTest::addColumn<QString>("description");
        QTest::addColumn<bool>("readOnly");
        for (const Row &row : Rows()) {
            QTest::newRow(row.name.toLatin1().constData())
                << row.name << row.role << row.accessibleName << row.description << row.readOnly;
        }
    }

    void everyControl() {
        QFETCH(QString, name);
        ShowAndActivate();
        QAccessibleInterface *iface = Interface(name);
        QVERIFY(iface != nullptr && iface->isValid());
        QTEST(iface->role(), "role");
        QTEST(iface->text(QAccessible::Name), "accessibleName");
        QTEST(iface->text(QAccessible::Description), "description");
        QVERIFY(!iface->state().invisible);
        if (iface->role() == QAccessible::EditableText) {
            // The outputs are announced as read-only, the inputs as editable.
            QTEST(bool(iface->state().readOnly), "readOnly");
            QVERIFY(iface->state().editable);
        }
    }

    // A screen reader walks the tree from the window: it reaches every
    // control, and none of them is nameless. A control added to the window
    // must be added to the table above as well.
    void theWindowLeadsToEveryControlAndNoneIsNameless() {
        ShowAndActivate();
        QAccessibleInterface *window = QAccessible::queryAccessibleInterface(form.get());
        QCOMPARE(window->role(), QAccessible::Window);
        QCOMPARE(window->text(QAccessible::Name), QStringLiteral("Kelvaro"));

        QList<QAccessibleInterface *> all;
        Collect(window, all);
        QStringList reached;
        for (QAccessibleInterface *iface : all) {
            auto *widget = qobject_cast<QWidget *>(iface->object());
            if (widget != nullptr && widget->parentWidget() == form->ClientArea()) {
                reached << widget->objectName();
                QVERIFY2(!iface->text(QAccessible::Name).isEmpty(),
                         qPrintable(widget->objectName()));
            }
        }
        reached.sort();

        QStringList controls;
        for (QObject *child : form->ClientArea()->children()) {
            if (child->isWidgetType()) {
                controls << child->objectName();
            }
        }
        controls.sort();
        QCOMPARE(reached, controls);

        QStringList listed;
        for (const Row &row : Rows()) {
            listed << row.name;
        }
        listed.sort();
        QCOMPARE(controls, listed);
    }

    // What is announced follows what is shown: the status label's name and
    // the outputs' values change with their texts.
    void namesAndValuesFollowTheTexts() {
        QCOMPARE(Interface("LabelPTok")->text(QAccessible::Name), QStringLiteral("LabelPTok"));
        ShowAndActivate();
        QCOMPARE(Interface("LabelPTok")->text(QAccessible::Name), QStringLiteral("ok"));
        QCOMPARE(Interface("LabeledEditRout")->text(QAccessible::Value), QStringLiteral("1000.00"));
        QCOMPARE(Interface("LabeledEditTout")->text(QAccessible::Value), QStringLiteral("-999.00"));

        QTest::keyClicks(form->LabeledEditPTtyp, "200");
        QCOMPARE(Interface("LabelPTok")->text(QAccessible::Name), QStringLiteral("PT-Typ falsch"));
        QCOMPARE(Interface("LabeledEditPTtyp")->text(QAccessible::Value), QStringLiteral("200"));
        // The field's name stays its caption, whatever it holds.
        QCOMPARE(Interface("LabeledEditPTtyp")->text(QAccessible::Name),
                 QStringLiteral("PTtyp [100,500,1000]"));
    }
};

QTEST_MAIN(AccessibilityTest)
#include "accessibility_test.moc"
