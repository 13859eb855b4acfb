// The three control kinds that Qt does not offer as such, and the one way the
// window sets a control's text.
//
// TLabeledEdit is an edit field that carries its caption in a label bound to
// it: the label stands 3 pixels above the field, flush with its left edge,
// and moves with it. TLabel is a label that sizes itself to its text and
// reports clicks. TImage draws a picture stretched and proportional at its
// top-left corner.
//
// SetControlText is how the program sets any control's text: it compares
// first and does nothing when the text is equal, so an edit field's change
// handler (connected to QLineEdit::textChanged) runs inside the call exactly
// when the text really changes, and an equal caption causes no repaint.
#pragma once

#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QString>
#include <QWidget>

namespace kelvaro {

class TLabel;

// Sets `text` as the edit's text unless it is equal (every character
// compared; null and empty are equal). textChanged is emitted inside the
// call when the text changes.
void SetControlText(QLineEdit *edit, const QString &text);

// Sets `text` as the label's caption unless it is equal; a TLabel then sizes
// itself to the new text.
void SetControlText(QLabel *label, const QString &text);

// A label whose width follows its text: never narrower than the width it was
// laid out with, and wider when the text needs it in the font at hand. Its
// height stays as laid out. Emits clicked() when the left button is pressed
// and released over it.
// A name kept from the legacy program: see the glossary in docs/ARCHITECTURE.md.
class TLabel : public QLabel {
    Q_OBJECT
public:
    explicit TLabel(const QString &name, QWidget *parent);

    // Places the label and records `width` as its least width.
    void SetBounds(int left, int top, int width, int height);

    // Sets the width to the larger of the least width and the text's width.
    void AdjustToText();

signals:
    void clicked();

protected:
    void changeEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    int leastWidth_ = 0;
    bool pressed_ = false;
};

// An edit field with its caption label. The label is a sibling of the field
// (same parent) named <field name>EditLabel, and its caption is the field's
// accessible name. The field selects its whole text when the focus enters it
// by keyboard or by program, not by a click.
// A name kept from the legacy program: see the glossary in docs/ARCHITECTURE.md.
class TLabeledEdit : public QLineEdit {
    Q_OBJECT
public:
    TLabeledEdit(const QString &name, QWidget *parent);

    TLabel *EditLabel() const { return editLabel_; }

    // Places the field and its caption: the caption of least width
    // `labelWidth` and height `labelHeight` stands above the field.
    void SetBounds(int left, int top, int width, int height);
    void SetLabel(const QString &caption, int labelWidth, int labelHeight);

    // The undo history is kept for the last kUndoEdits edits or more: when
    // that many have gathered, the field forgets them before the next key
    // or context menu (Undo and Redo excepted), so that it cannot grow
    // through a long day of typing and pasting.
    static constexpr int kUndoEdits = 100;

protected:
    void moveEvent(QMoveEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void PlaceLabel();
    void ForgetUndoHistory();

    TLabel *editLabel_;
    int editsKept_ = 0;
};

// A picture box: draws its picture scaled by one factor in both directions
// to fit the box, the size truncated to whole pixels, at the top-left corner.
// Assistive technology sees it as a graphic (QAccessible::Graphic) named by
// its accessibleName.
// A name kept from the legacy program: see the glossary in docs/ARCHITECTURE.md.
class TImage : public QWidget {
    Q_OBJECT
public:
    TImage(const QString &name, QWidget *parent);

    void SetPicture(const QImage &picture);
    const QImage &Picture() const { return picture_; }

    // Where the picture is drawn, in the box's coordinates.
    QRect PictureRect() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage picture_;
    QImage shown_; // picture_ averaged down to the drawn size, made once per size
};

} // namespace kelvaro
