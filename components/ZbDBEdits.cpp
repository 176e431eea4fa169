#include "ZbDBEdits.h"

#include "SilentAbort.h"
#include "ZbDateTime.h"

#include <QClipboard>
#include <QFileDialog>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPolygon>
#include <QScopedValueRollback>

#include <algorithm>
#include <cmath>

namespace zb {

// ---------------------------------------------------------------------------------------------
// TZbEditButton

namespace {
QPixmap *g_defaultGlyph = nullptr;

// A 16 x 16 open folder: the back of the folder with its tab, and the opened front flap.
QPixmap drawOpenFolder() {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    const QColor outline(120, 90, 0);
    p.setPen(outline);
    p.setBrush(QColor(230, 190, 60));
    p.drawPolygon(
        QPolygon({QPoint(1, 3), QPoint(6, 3), QPoint(7, 4), QPoint(13, 4), QPoint(13, 13), QPoint(1, 13)}));
    p.setBrush(QColor(255, 225, 110));
    p.drawPolygon(QPolygon({QPoint(3, 7), QPoint(15, 7), QPoint(13, 13), QPoint(1, 13)}));
    return pixmap;
}

void releaseDefaultGlyph() {
    delete g_defaultGlyph;
    g_defaultGlyph = nullptr;
}
} // namespace

TZbEditButton::TZbEditButton(QWidget *parent) : TsBitBtnZB(parent) {
    setObjectName(QStringLiteral("EditButton"));
    setText(QString());
    FGlyphKind = gkCustom; // set directly: no picture is loaded for a custom button
}

TZbEditButton::~TZbEditButton() {
    releaseDefaultGlyph();
}

QPixmap TZbEditButton::GetDefaultGlyph() {
    if (!g_defaultGlyph)
        g_defaultGlyph = new QPixmap(drawOpenFolder());
    return *g_defaultGlyph;
}

void TZbEditButton::SetGlyphKind(TGlyphKind kind) {
    FGlyphKind = kind;
    if (kind == gkDefault) {
        SetGlyph(GetDefaultGlyph());
        update();
    }
}

// ---------------------------------------------------------------------------------------------
// Number fields

namespace {
// What a number field can hold, character by character: digits and a sign for an integer, also a
// decimal separator (either notation) and an exponent for a floating number. Any character suits
// the other fields; control characters (shortcuts) are no text at all.
bool fieldTakesChar(const TField &field, QChar c) {
    if (c.unicode() < 0x20 || c.unicode() == 0x7f)
        return true;
    const FieldType type = field.dataType();
    const bool integral = isIntegerType(type);
    if (!integral && !isFloatType(type))
        return true;
    if ((c >= u'0' && c <= u'9') || c == u'+' || c == u'-')
        return true;
    return !integral && (c == u',' || c == u'.' || c == u'e' || c == u'E');
}

bool fieldTakesText(const TField *field, const QString &text) {
    return !field ||
           std::all_of(text.begin(), text.end(), [field](QChar c) { return fieldTakesChar(*field, c); });
}
} // namespace

QString FieldValueRefusal(const TField &field, const QString &text) {
    const FieldType type = field.dataType();
    const QString pattern =
        isIntegerType(type) ? QStringLiteral("\"%1\" alanı için \"%2\" geçerli bir tam sayı değil.")
        : isFloatType(type) ? QStringLiteral("\"%1\" alanı için \"%2\" geçerli bir sayı değil.")
                            : QStringLiteral("\"%1\" alanı için \"%2\" geçerli bir değer değil.");
    return ComponentText(pattern).arg(field.displayLabel(), text);
}

// ---------------------------------------------------------------------------------------------
// TZbDBCustomEdit

TZbDBCustomEdit::TZbDBCustomEdit(QWidget *parent)
    : QLineEdit(parent), FButton(new TZbEditButton(this)), FDataLink(new FieldDataLink(this)) {
    // The button works the edit from inside it; clicking it must not take the focus (and with it
    // the edit's pending value) away.
    FButton->setFocusPolicy(Qt::NoFocus);
    FButton->setCursor(Qt::PointingHandCursor);
    FButton->setAutoFillBackground(true);
    FButton->setBackgroundRole(QPalette::Button);
    FButton->resize(FButtonWidth, FButton->height());
    FButton->installEventFilter(this);

    connect(FDataLink, &FieldDataLink::dataChanged, this, &TZbDBCustomEdit::dataChange);
    connect(FDataLink, &FieldDataLink::editingChanged, this, &TZbDBCustomEdit::updateReadOnly);
    connect(this, &QLineEdit::textEdited, this, [this] { writeField(false); });
    FDataLink->onUpdateData = [this] { updateRecord(); };

    detail::placeSideButton(this, FButton);
    SetEditRect();
    dataChange();
}

TZbDBCustomEdit::~TZbDBCustomEdit() {
    FDataLink->onUpdateData = nullptr;
    FDataLink->disconnect(this);
    FButton->removeEventFilter(this);
    delete FButton;
    FButton = nullptr;
}

void TZbDBCustomEdit::SetButtonWidth(int value) {
    FButton->setVisible(value > 1); // on every write, so hiding it by hand is undone
    if (value == FButtonWidth)
        return;
    FButtonWidth = value;
    FButton->resize(qMax(0, value), FButton->height());
    detail::placeSideButton(this, FButton);
    SetEditRect();
}

void TZbDBCustomEdit::SetEditRect() {
    if (FButton)
        setTextMargins(0, 0, FButton->width(), 0);
}

bool TZbDBCustomEdit::eventFilter(QObject *watched, QEvent *event) {
    if (watched == FButton && event->type() == QEvent::Resize) {
        detail::placeSideButton(this, FButton);
        SetEditRect();
    }
    return QLineEdit::eventFilter(watched, event);
}

void TZbDBCustomEdit::resizeEvent(QResizeEvent *e) {
    QLineEdit::resizeEvent(e);
    detail::placeSideButton(this, FButton);
    SetEditRect();
}

void TZbDBCustomEdit::SetDataSource(TDataSet *dataSet) {
    FDataLink->setDataSet(dataSet);
    dataChange();
}

void TZbDBCustomEdit::SetDataField(const QString &name) {
    FDataLink->setFieldName(name);
    dataChange();
}

void TZbDBCustomEdit::SetReadOnly(bool value) {
    FReadOnly = value;
    updateReadOnly();
}

void TZbDBCustomEdit::dataChange() {
    if (m_writing)
        return;
    m_unwritten = false;
    const TField *field = Field();
    // A text field takes no more characters than its size.
    if (field && field->dataType() == FieldType::String && field->size() > 0)
        setMaxLength(field->size());
    else
        setMaxLength(32767);
    const QString shown = field ? field->asString() : QString();
    if (shown != text()) {
        setText(shown);
        setCursorPosition(0); // a long path shows its beginning, as edits do
    }
    updateReadOnly();
}

void TZbDBCustomEdit::updateReadOnly() {
    setReadOnly(FReadOnly || !FDataLink->canModify());
}

bool TZbDBCustomEdit::enterEditing() {
    if (FReadOnly)
        return false;
    bool ok = false;
    QScopedValueRollback guard(m_writing, true); // the state change does not reload the text
    RunComponentHandler([&] { ok = FDataLink->edit(); });
    return ok;
}

bool TZbDBCustomEdit::writeField(bool report, QString *errorOut) {
    if (!Field() || !enterEditing()) {
        dataChange(); // refused: show the field's value again
        return false;
    }
    QString error;
    {
        QScopedValueRollback guard(m_writing, true);
        try {
            Field()->setAsString(text());
        } catch (const DataSetError &) {
            // Said in the user's words, naming the field as the form shows it.
            error = FieldValueRefusal(*Field(), text());
        }
    }
    // A text the field cannot take yet (a number half typed) stays in the edit; leaving the edit
    // tries again and says why it cannot be taken.
    m_unwritten = !error.isEmpty();
    if (m_unwritten && report)
        ShowComponentMessage(error, this);
    if (errorOut)
        *errorOut = error;
    return !m_unwritten;
}

void TZbDBCustomEdit::updateRecord() {
    if (!m_unwritten)
        return;
    QString error;
    if (!writeField(false, &error) && m_unwritten)
        throw DataSetError(error);
}

void TZbDBCustomEdit::focusInEvent(QFocusEvent *e) {
    const bool select = detail::shouldAutoSelect(FAutoSelect, e);
    if (!FAutoSelect && (e->reason() == Qt::TabFocusReason || e->reason() == Qt::BacktabFocusReason ||
                         e->reason() == Qt::ShortcutFocusReason)) {
        QFocusEvent plain(QEvent::FocusIn, Qt::OtherFocusReason);
        QLineEdit::focusInEvent(&plain);
    } else {
        QLineEdit::focusInEvent(e);
    }
    if (select)
        selectAll();
}

void TZbDBCustomEdit::focusOutEvent(QFocusEvent *e) {
    const bool exit = e->reason() != Qt::ActiveWindowFocusReason && e->reason() != Qt::PopupFocusReason &&
                      e->reason() != Qt::MenuBarFocusReason && !detail::focusBeingTakenBackFrom(this);
    if (exit && m_unwritten && !writeField(true))
        detail::takeFocusBack(this);
    QLineEdit::focusOutEvent(e);
}

void TZbDBCustomEdit::keyPressEvent(QKeyEvent *e) {
    if (e->matches(QKeySequence::Paste) && !isReadOnly()) {
        pasteRequest();
        e->accept();
        return;
    }
    // A character the field cannot hold never reaches the text.
    if (!isReadOnly() && !fieldTakesText(Field(), e->text())) {
        e->accept();
        return;
    }
    // Enter never reaches the text; it goes on to the dialog.
    QLineEdit::keyPressEvent(e);
}

void TZbDBCustomEdit::pasteRequest() {
    if (isReadOnly()) {
        paste(); // the plain paste, which a read-only edit refuses
        return;
    }
    // A text with a character the field cannot hold is not taken at all.
    const QClipboard *clipboard = QGuiApplication::clipboard();
    if (!fieldTakesText(Field(), RemoveLineBreaks(clipboard ? clipboard->text() : QString())))
        return;
    if (Field() && !enterEditing())
        return;
    PasteWithoutLineBreaks(this); // reports a user edit, which writes the field
}

QMenu *TZbDBCustomEdit::createEditContextMenu() {
    QMenu *menu = createStandardContextMenu();
    detail::redirectPaste(menu, this, [this] { pasteRequest(); });
    return menu;
}

void TZbDBCustomEdit::contextMenuEvent(QContextMenuEvent *e) {
    QMenu *menu = createEditContextMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(e->globalPos());
}

// ---------------------------------------------------------------------------------------------
// TZbDBBtnEdit

TZbDBBtnEdit::TZbDBBtnEdit(QWidget *parent) : TZbDBCustomEdit(parent) {
    connect(ZbWinButton(), &QAbstractButton::clicked, this, [this] { emit OnBtnClick(this); });
}

QString TZbDBBtnEdit::GetTanim() const {
    return QStringLiteral("ZEMBRAKO TZbDBBtnEdit\r\nZembrako Yazılım\r\n15.03.2009");
}

// ---------------------------------------------------------------------------------------------
// TZbFileOpDl

namespace {
TZbFileOpDl::Chooser &defaultChooser() {
    static TZbFileOpDl::Chooser chooser;
    return chooser;
}
} // namespace

TZbFileOpDl::TZbFileOpDl(QObject *parent) : QObject(parent), FTitle(QStringLiteral("Dosya Seç")) {
    setObjectName(QStringLiteral("SubOpDl"));
}

TZbFileOpDl::Chooser TZbFileOpDl::setDefaultChooser(Chooser chooser) {
    Chooser previous = std::move(defaultChooser());
    defaultChooser() = std::move(chooser);
    return previous;
}

bool TZbFileOpDl::Execute(QWidget *parent) {
    const Chooser &chooser = m_chooser ? m_chooser : defaultChooser();
    QString chosen;
    if (chooser) {
        chosen = chooser(*this, parent);
    } else {
        const QString start = FFileName.isEmpty() ? FInitialDir : FFileName;
        chosen = QFileDialog::getOpenFileName(parent, FTitle, start, FFilter);
    }
    if (chosen.isEmpty())
        return false;
    FFileName = chosen;
    return true;
}

// ---------------------------------------------------------------------------------------------
// TZbDBFileEdit

TZbDBFileEdit::TZbDBFileEdit(QWidget *parent) : TZbDBCustomEdit(parent), FOpenDialog(new TZbFileOpDl(this)) {
    connect(ZbWinButton(), &QAbstractButton::clicked, this, &TZbDBFileEdit::ButtonClick);
}

QString TZbDBFileEdit::GetTanim() const {
    return QStringLiteral("ZEMBRAKO TZbDBFileEdit\r\nZembrako Yazılım\r\n15.03.2009");
}

void TZbDBFileEdit::ButtonClick() {
    const TDataSet *dataSet = DataSource();
    if (!dataSet || DataField().isEmpty() || !dataSet->active() || ReadOnly() || !DataLink()->canModify())
        return;
    if (!FOpenDialog->Execute(this))
        return;
    RunComponentHandler([this] {
        if (!DataLink()->edit())
            return;
        Field()->setValue(QVariant(FOpenDialog->FileName())); // shown through the data link
    });
}

// ---------------------------------------------------------------------------------------------
// TZbDBTimeEdit

TZbDBTimeEdit::TZbDBTimeEdit(QWidget *parent) : TZbTimeEdit(parent), FDataLink(new FieldDataLink(this)) {
    setReadOnly(true); // until the data set is being edited
    connect(FDataLink, &FieldDataLink::dataChanged, this, &TZbDBTimeEdit::DataChange);
    connect(FDataLink, &FieldDataLink::editingChanged, this, &TZbDBTimeEdit::EditingChange);
    connect(this, &QLineEdit::textEdited, this, &TZbDBTimeEdit::userEdited);
    FDataLink->onUpdateData = [this] { updateRecord(); };
    DataChange();
}

TZbDBTimeEdit::~TZbDBTimeEdit() {
    FDataLink->onUpdateData = nullptr;
    FDataLink->disconnect(this);
    delete FDataLink;
    FDataLink = nullptr;
}

void TZbDBTimeEdit::SetDataSource(TDataSet *dataSet) {
    FDataLink->setDataSet(dataSet);
    DataChange();
}

void TZbDBTimeEdit::SetDataField(const QString &name) {
    FDataLink->setFieldName(name);
    DataChange();
}

void TZbDBTimeEdit::SetReadOnly(bool value) {
    FReadOnly = value;
    EditingChange();
}

void TZbDBTimeEdit::DataChange() {
    if (m_writing)
        return;
    m_modified = false;
    const TField *field = Field();
    double value = kNoTimeEntered;
    if (field && !field->isNull()) {
        try {
            value = field->asDateTime();
        } catch (const DataSetError &) {
            value = kNoTimeEntered; // a text field holding no date-time shows no time
        }
    }
    SetTime(value);
    EditingChange();
}

void TZbDBTimeEdit::EditingChange() {
    setReadOnly(!(FDataLink->editing() && FDataLink->canModify() && !FReadOnly));
}

void TZbDBTimeEdit::UpdateData() {
    TField *field = Field();
    if (!field)
        return;
    const QString text = Text();
    const bool hasDigit =
        std::any_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    const double time = GetTime(); // throws for a time out of range
    if (hasDigit && time != kNoTimeEntered) {
        // A date-time field keeps its date; a time field (or a null one) gets the bare time.
        const double current = field->isNull() ? 0.0 : field->asDateTime();
        const double day = std::trunc(current);
        field->setAsDateTime(day < 0 ? day - time : day + time);
    } else {
        field->clear();
    }
}

bool TZbDBTimeEdit::enterEditing() {
    if (FReadOnly)
        return false;
    bool ok = false;
    RunComponentHandler([&] { ok = FDataLink->edit(); });
    return ok;
}

void TZbDBTimeEdit::keyPressEvent(QKeyEvent *e) {
    const Qt::KeyboardModifiers mods = e->modifiers();
    const QString typed = e->text();
    const bool digit = typed.size() == 1 && typed[0] >= u'0' && typed[0] <= u'9' &&
                       !(mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    const bool startsEditing = e->key() == Qt::Key_Delete ||
                               (e->key() == Qt::Key_Insert && (mods & Qt::ShiftModifier)) ||
                               e->key() == Qt::Key_Backspace || e->matches(QKeySequence::Paste) ||
                               e->matches(QKeySequence::Cut) || digit;
    if (startsEditing && !FDataLink->editing())
        enterEditing();
    TZbTimeEdit::keyPressEvent(e); // the key filter and the mask
}

void TZbDBTimeEdit::userEdited() {
    m_modified = true;
    // What is typed reaches the field as soon as it stands for a time, so that a Post without
    // leaving the edit stores it; a time out of range is left for the exit to refuse.
    if (!FDataLink->editing() || !IsValidTime())
        return;
    QScopedValueRollback guard(m_writing, true);
    try {
        UpdateData();
    } catch (const std::exception &) {
        // Written again, and reported, when the edit is left.
    }
}

void TZbDBTimeEdit::updateRecord() {
    if (!m_modified || !FDataLink->editing())
        return;
    QScopedValueRollback guard(m_writing, true);
    UpdateData(); // throws for a time out of range: the record is not posted
}

void TZbDBTimeEdit::DoExit() {
    if (!NormalizeText()) {
        RefuseExit();
        return;
    }
    if (m_modified) {
        bool written = false;
        {
            QScopedValueRollback guard(m_writing, true);
            written = RunComponentHandler([this] { UpdateData(); });
        }
        if (!written) {
            RefuseExit();
            return;
        }
        m_modified = false;
    }
    emit OnExit();
}

} // namespace zb
