// The undo history of an input field: recent edits can be undone, the
// history cannot grow without end, and forgetting it moves neither the
// cursor nor the selection and signals no change.
#include "kelvaro/controls.h"

#include <QSignalSpy>
#include <QTest>

using kelvaro::TLabeledEdit;

class UndoTest : public QObject {
    Q_OBJECT

private slots:
    void RecentEditsUndoOlderOnesAreForgotten() {
        QWidget window;
        auto *edit = new TLabeledEdit(QStringLiteral("Edit"), &window);
        const int edits = TLabeledEdit::kUndoEdits;
        for (int i = 0; i < edits; ++i) {
            QTest::keyClick(edit, Qt::Key_1);
        }
        const QString older = edit->text();
        QSignalSpy changes(edit, &QLineEdit::textChanged);
        QTest::keyClick(edit, Qt::Key_Left); // forgets the history, then moves
        QCOMPARE(changes.count(), 0);
        QCOMPARE(edit->cursorPosition(), edits - 1);

        QTest::keyClicks(edit, "23");
        QCOMPARE(edit->text(), older.left(edits - 1) + "231");
        QTest::keyClick(edit, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(edit->text(), older); // the recent edits undo...
        QTest::keyClick(edit, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(edit->text(), older); // ...the forgotten ones no more
        QVERIFY(!edit->isUndoAvailable());
    }

    void ForgettingKeepsTheSelectionAndItsDirection() {
        QWidget window;
        auto *edit = new TLabeledEdit(QStringLiteral("Edit"), &window);
        for (int i = 0; i < TLabeledEdit::kUndoEdits; ++i) {
            QTest::keyClick(edit, i % 2 == 0 ? Qt::Key_4 : Qt::Key_2);
        }
        edit->setSelection(10, -5); // 5..10, the cursor at 5
        QTest::keyClick(edit, Qt::Key_Left, Qt::ShiftModifier);
        QCOMPARE(edit->selectionStart(), 4);
        QCOMPARE(edit->selectionLength(), 6);
        QTest::keyClick(edit, Qt::Key_X);
        QCOMPARE(edit->text().size(), TLabeledEdit::kUndoEdits - 5);
        QCOMPARE(edit->text().mid(4, 1), QStringLiteral("x"));
    }
};

QTEST_MAIN(UndoTest)
#include "undo_test.moc"
