#include "kelvaro/controls.h"

#include <QAccessibleWidget>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace kelvaro {

void SetControlText(QLineEdit *edit, const QString &text) {
    if (edit->text() != text) {
        edit->setText(text);
    }
}

void SetControlText(QLabel *label, const QString &text) {
    if (label->text() == text) {
        return;
    }
    label->setText(text);
    if (auto *autoSized = qobject_cast<TLabel *>(label)) {
        autoSized->AdjustToText();
    }
}

TLabel::TLabel(const QString &name, QWidget *parent) : QLabel(parent) {
    setObjectName(name);
    setFocusPolicy(Qt::NoFocus);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setTextFormat(Qt::PlainText);
}

void TLabel::SetBounds(int left, int top, int width, int height) {
    leastWidth_ = width;
    setGeometry(left, top, width, height);
    AdjustToText();
}

void TLabel::AdjustToText() {
    const int textWidth = QFontMetrics(font()).horizontalAdvance(text());
    resize(std::max(leastWidth_, textWidth), height());
}

void TLabel::changeEvent(QEvent *event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        AdjustToText();
    }
}

void TLabel::mousePressEvent(QMouseEvent *event) {
    pressed_ = event->button() == Qt::LeftButton;
    QLabel::mousePressEvent(event);
}

void TLabel::mouseReleaseEvent(QMouseEvent *event) {
    const bool click = pressed_ && event->button() == Qt::LeftButton &&
                       rect().contains(event->position().toPoint());
    pressed_ = false;
    QLabel::mouseReleaseEvent(event);
    if (click) {
        emit clicked();
    }
}

TLabeledEdit::TLabeledEdit(const QString &name, QWidget *parent)
    : QLineEdit(parent), editLabel_(new TLabel(name + QStringLiteral("EditLabel"), parent)) {
    setObjectName(name);
    editLabel_->setBuddy(this);
    connect(this, &QLineEdit::textEdited, this, [this] { ++editsKept_; });
}

void TLabeledEdit::SetBounds(int left, int top, int width, int height) {
    setGeometry(left, top, width, height);
    PlaceLabel();
}

void TLabeledEdit::SetLabel(const QString &caption, int labelWidth, int labelHeight) {
    editLabel_->setText(caption);
    setAccessibleName(caption);
    editLabel_->SetBounds(x(), y() - labelHeight - 3, labelWidth, labelHeight);
}

void TLabeledEdit::PlaceLabel() {
    editLabel_->move(x(), y() - editLabel_->height() - 3);
}

void TLabeledEdit::moveEvent(QMoveEvent *event) {
    QLineEdit::moveEvent(event);
    PlaceLabel();
}

void TLabeledEdit::focusInEvent(QFocusEvent *event) {
    QLineEdit::focusInEvent(event);
    // Qt selects on Tab, Backtab and shortcut focus; a focus set by the
    // program selects too. A click places the cursor, and a returning
    // window activation leaves the selection as it was.
    if (event->reason() == Qt::OtherFocusReason) {
        selectAll();
    }
}

void TLabeledEdit::keyPressEvent(QKeyEvent *event) {
    if (editsKept_ >= kUndoEdits && !event->matches(QKeySequence::Undo) &&
        !event->matches(QKeySequence::Redo)) {
        ForgetUndoHistory();
    }
    QLineEdit::keyPressEvent(event);
}

void TLabeledEdit::contextMenuEvent(QContextMenuEvent *event) {
    if (editsKept_ >= kUndoEdits) {
        ForgetUndoHistory();
    }
    QLineEdit::contextMenuEvent(event);
}

void TLabeledEdit::ForgetUndoHistory() {
    // QLineEdit forgets its history when its text is set. Set to the text it
    // has, nothing changes and no change is signalled; only the cursor, the
    // selection and the modified flag need putting back.
    const int cursor = cursorPosition();
    const int start = selectionStart();
    const int length = static_cast<int>(selectionLength());
    const bool modified = isModified();
    setText(text());
    if (length > 0) {
        setSelection(cursor == start ? start + length : start, cursor == start ? -length : length);
    } else {
        setCursorPosition(cursor);
    }
    setModified(modified);
    editsKept_ = 0;
}

namespace {

// A picture box is announced as a graphic, under its accessible name.
QAccessibleInterface *PictureBoxAccessible(const QString &className, QObject *object) {
    auto *image = qobject_cast<TImage *>(object);
    if (image == nullptr || className != QLatin1String(TImage::staticMetaObject.className())) {
        return nullptr;
    }
    return new QAccessibleWidget(image, QAccessible::Graphic);
}

} // namespace

TImage::TImage(const QString &name, QWidget *parent) : QWidget(parent) {
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(&PictureBoxAccessible);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    setObjectName(name);
    setFocusPolicy(Qt::NoFocus);
}

void TImage::SetPicture(const QImage &picture) {
    picture_ = picture;
    shown_ = QImage();
    update();
}

QRect TImage::PictureRect() const {
    if (picture_.isNull()) {
        return {};
    }
    // One factor for both directions: the smaller of the two ratios. The
    // products are truncated, so a 500 x 325 picture fills 121 x 78 of a
    // 121 x 81 box.
    const qint64 pw = picture_.width();
    const qint64 ph = picture_.height();
    qint64 w = width();
    qint64 h = height();
    if (w * ph <= h * pw) {
        h = w * ph / pw;
    } else {
        w = h * pw / ph;
    }
    return {0, 0, static_cast<int>(w), static_cast<int>(h)};
}

void TImage::paintEvent(QPaintEvent *) {
    if (picture_.isNull()) {
        return;
    }
    // Drawn at about a quarter of its size, the picture is averaged down
    // first: a smooth draw looks at the nearest source pixels only, which
    // leaves edges jagged and lettering broken at that factor.
    const QRect target = PictureRect();
    const qreal ratio = devicePixelRatioF();
    const QSize pixels = (QSizeF(target.size()) * ratio).toSize();
    if (shown_.size() != pixels || shown_.devicePixelRatio() != ratio) {
        shown_ = picture_.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        shown_.setDevicePixelRatio(ratio);
    }
    QPainter painter(this);
    painter.drawImage(target.topLeft(), shown_);
}

} // namespace kelvaro
