/*
 * Implements filter edits that each turn their content into a condition fragment for one filter
 * group. Each GetFilterCode first compares the requested group with F_FiltreGrubu and returns an
 * empty string on a mismatch, and a non-empty FieldName argument overrides F_FieldName. Text edits
 * build their fragment through ApplySQLCode or BuildFilterCode, dates through DateFilterCode,
 * numbers through CalcFilterCode and times through TimeFilterCode. A date edit with a linked time
 * edit reads that edit's time and passes it on, while the linked time edit gives no fragment
 * itself. Errors are shown to the user and give an empty fragment.
 */
#include "ZbFiltreEdits.h"

#include <QKeyEvent>

namespace zb {
namespace {

QString fieldOf(const QString &FieldName, const QString &own) {
    return FieldName.isEmpty() ? own : FieldName;
}

// The error's text is looked up and its placeholder is filled with errorValue before it is shown.
void tellUser(const FilterCodeResult &result, QWidget *control) {
    ShowComponentMessage(ComponentText(result.error).arg(result.errorValue), control);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// TZbFiltreEdit

TZbFiltreEdit::TZbFiltreEdit(QWidget *parent) : TZbBtnEdit(parent) {
    SetShowButton(false);
    Button()->resize(0, Button()->height());
    Button()->setCursor(Qt::PointingHandCursor);
    connect(this, &QLineEdit::textChanged, this, [this](const QString &now) {
        // Copies each change to the linked edit. The comparison keeps two edits linked to each
        // other from echoing changes back and forth.
        if (FSyncEdit && FSyncEdit->text() != now)
            FSyncEdit->setText(now);
    });
}

QString TZbFiltreEdit::GetTanim() const {
    return QStringLiteral("ZEMBRAKO TZbFiltreEdit\r\nZembrako Yazılım\r\n29.06.2005");
}

QString TZbFiltreEdit::GetFilterCode(const QString &FieldName, const QString &FiltreGrubu) {
    if (FFiltreGrubu != FiltreGrubu)
        return QString();
    const QString value = text();
    FilterCodeResult result;
    // F_SQLCode is used only when both it and the text are non-blank. A blank text always goes
    // through BuildFilterCode with the column, separator, collation and types.
    if (!FSQLCode.trimmed().isEmpty() && !value.trimmed().isEmpty())
        result = ApplySQLCode(FSQLCode, value, FCollate);
    else
        result = BuildFilterCode(fieldOf(FieldName, FFieldName), value, FAyirac, FCollate, FFieldType,
                                 FFilterType, FUpperType);
    // Any error is shown and gives no fragment, even if a code was built.
    if (!result.error.isEmpty()) {
        tellUser(result, this);
        return QString();
    }
    return result.code;
}

void TZbFiltreEdit::keyPressEvent(QKeyEvent *e) {
    if (FFieldType == Filtre::ftInteger) {
        // Whole numbers only: Backspace, Enter and the digits pass; other characters are dropped
        // (keys without a character, such as arrows and shortcuts, still work).
        const QString typed = e->text();
        // Keys held with Ctrl, Alt or Meta pass unfiltered.
        const bool withCommand = e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
        if (typed.size() == 1 && !withCommand) {
            const char16_t c = typed[0].unicode();
            // Control characters (below 0x20, and DEL) also pass. A printable non-digit is
            // accepted here, so it never reaches the edit.
            const bool allowed = c == 8 || c == 13 || (c >= u'0' && c <= u'9') || c < 0x20 || c == 0x7f;
            if (!allowed) {
                e->accept();
                return;
            }
        }
    }
    TZbBtnEdit::keyPressEvent(e);
}

// ---------------------------------------------------------------------------------------------
// TZbFiltreDateEdit

TZbFiltreTimeEdit *TZbFiltreDateEdit::F_ZbFltTimeEdit() const {
    // FTimeEdit is a guarded QObject pointer, so this gives null once the time edit is destroyed
    // or if the object is not a time edit.
    return qobject_cast<TZbFiltreTimeEdit *>(FTimeEdit.data());
}

void TZbFiltreDateEdit::SetF_ZbFltTimeEdit(TZbFiltreTimeEdit *edit) {
    FTimeEdit = edit;
}

QString TZbFiltreDateEdit::GetTanim() const {
    return QStringLiteral("ZEMBRAKO TZbFiltreDateEdit\r\nZembrako Yazılım\r\n29.06.2005");
}

QString TZbFiltreDateEdit::GetFilterCode(const QString &FieldName, const QString &FiltreGrubu) {
    if (FFiltreGrubu != FiltreGrubu)
        return QString();
    const QString field = fieldOf(FieldName, FFieldName);
    if (field.trimmed().isEmpty())
        return QString();
    std::optional<double> linkedTime;
    // A linked time edit must give a valid time. If it does not, filterTime has already told the
    // user, and no fragment is built. Without a link, no time is passed on.
    if (TZbFiltreTimeEdit *timeEdit = F_ZbFltTimeEdit()) {
        linkedTime = timeEdit->filterTime();
        if (!linkedTime)
            return QString();
    }
    // Date() gives 0 for an empty or incomplete date.
    return DateFilterCode(field, FFilterType, Date(), linkedTime, DatabaseType);
}

// ---------------------------------------------------------------------------------------------
// TZbFiltreCalcEdit

QString TZbFiltreCalcEdit::GetTanim() const {
    return QStringLiteral("ZEMBRAKO TZbFiltreCalcEdit\r\nZembrako Yazılım\r\n29.06.2005");
}

QString TZbFiltreCalcEdit::GetFilterCode(const QString &FieldName, const QString &FiltreGrubu) {
    if (FFiltreGrubu != FiltreGrubu)
        return QString();
    return CalcFilterCode(fieldOf(FieldName, FFieldName), FFilterType, value());
}

QString TZbFiltreCalcEdit::FiltreKoduBul(const QString &Value) const {
    const QString op = FilterOperator(FFilterType);
    // The value is appended as given, with no quoting.
    return op.isEmpty() ? FFieldName : FFieldName + op + Value;
}

// ---------------------------------------------------------------------------------------------
// TZbFiltreTimeEdit

QString TZbFiltreTimeEdit::GetTanim() const {
    return QStringLiteral("ZEMBRAKO TZbFiltreTimeEdit\r\nZembrako Yazılım\r\n22.09.2008");
}

// GetTime reports a bad time by throwing TimeEditError. The message is shown here and turned into
// nullopt.
std::optional<double> TZbFiltreTimeEdit::filterTime() {
    try {
        return GetTime();
    } catch (const TimeEditError &error) {
        ShowComponentMessage(error.message(), this);
        return std::nullopt;
    }
}

QString TZbFiltreTimeEdit::GetFilterCode(const QString &FieldName, const QString &FiltreGrubu) {
    if (FFiltreGrubu != FiltreGrubu)
        return QString();
    const QString field = fieldOf(FieldName, FFieldName);
    // A time edit linked to a date edit gives nothing, since the date edit includes this time in
    // its own fragment.
    if (field.trimmed().isEmpty() || FDateEdit)
        return QString();
    const std::optional<double> time = filterTime();
    if (!time)
        return QString();
    return TimeFilterCode(field, FFilterType, *time, FFieldType, false, DatabaseType);
}

} // namespace zb
