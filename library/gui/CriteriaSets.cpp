/*
 * Saves a list form's filter values under a named INI section and loads them back into the form's
 * filter edits. Saving rewrites the whole section from the text, number and date filter edits on
 * the form and its frames. Loading reads the section first, clears the form through its TemizleA
 * action, then fills only the form's own components whose names match the keys. Text is stored as
 * typed and numbers through SQLSayiCevir. A date is stored only as the word for today.
 */
#include "CriteriaSets.h"

#include "ComponentOwner.h"
#include "IniFile.h"
#include "SilentAbort.h"
#include "SqlValues.h"
#include "TextFile.h"
#include "ZbDateTime.h"
#include "ZbFiltreEdits.h"
#include "ZbGenel.h"

#include <QAction>

namespace zb {
namespace {
constexpr int kNameMaxLength = 255;
const QString kToday = QStringLiteral("Date");

void loadIni(IniFile &ini) {
    QString error;
    if (!ini.load(&error))
        throw FileError(error);
}
} // namespace

// With '.' this gives 11.11.1111. The separator comes from the edit, so the comparison made when
// saving matches what the edit shows.
QString todayPlaceholder(QChar sep) {
    return QStringLiteral("11") + sep + QStringLiteral("11") + sep + QStringLiteral("1111");
}

QString FFormPopupKriteriKaydet(TZbGenelCmp &Genel, QWidget *Form, const QString &IniFileName,
                                const QString &SectionName) {
    QString section = SectionName;
    // A named set is overwritten only after a yes; any other answer returns an empty text and
    // writes nothing.
    if (!section.isEmpty()) {
        if (Genel.MesajYESNO(Genel._(QStringLiteral("Seçilen kayıt değiştirilsin mi?")), MbDefButton1,
                             MbIconQuestion) != IdYes)
            return {};
    } else {
        TextPromptRequest request;
        request.caption = TZbGenelCmp::applicationTitle();
        request.label = Genel._(QStringLiteral("Kayıt Adı"));
        request.maxLength = kNameMaxLength;
        const std::optional<QString> name = Genel.prompt().askText(request);
        if (!name)
            return {};
        // A name of only blanks, such as "   ", trims to empty and ends the call after the message
        // without writing.
        if (name->trimmed().isEmpty()) {
            Genel.MesajBilgi(Genel._(QStringLiteral("Geçersiz kayıt adı.")), 1);
            throw SilentAbort();
        }
        // An INI file keeps no blanks around a section name, so the set is named without them.
        section = SettingsClassName(Form) + u'|' + name->trimmed();
    }
    IniFile ini(IniFileName);
    loadIni(ini);
    // Erasing first means a filter emptied since the last save drops out of the set.
    ini.eraseSection(section);
    for (QObject *c : ownedComponentsThroughFrames(Form)) {
        try {
            if (auto *e = qobject_cast<TZbFiltreEdit *>(c)) {
                if (!e->text().trimmed().isEmpty())
                    ini.writeString(section, e->objectName(), e->text());
            } else if (auto *n = qobject_cast<TZbFiltreCalcEdit *>(c)) {
                // A zero or negative number is the empty filter and is not stored.
                if (n->Value() > 0)
                    ini.writeString(section, n->objectName(), SQLSayiCevir(n->Value()));
            } else if (auto *d = qobject_cast<TZbFiltreDateEdit *>(c)) {
                // Only a date edit that shows the placeholder is stored; a fixed date is not kept.
                if (d->Text() == todayPlaceholder(d->DateSeparator()))
                    ini.writeString(section, d->objectName(), kToday);
            }
        } catch (const std::exception &) {
            // One component that cannot be read does not stop the others.
        }
    }
    QString error;
    if (!ini.save(&error))
        throw FileError(error);
    return section;
}

void FFormPopupKriteriYukle(TZbGenelCmp &Genel, QWidget *Form, const QString &IniFileName,
                            const QString &SectionName) {
    Q_UNUSED(Genel);
    IniFile ini(IniFileName);
    loadIni(ini);
    // The file holds section names without surrounding blanks, whatever name the caller kept.
    const QString section = SectionName.trimmed();
    QList<IniFile::Entry> lines;
    for (const QString &key : ini.keys(section))
        lines.append({key, ini.readString(section, key)});
    if (auto *clear = qobject_cast<QAction *>(ownedComponent(Form, QStringLiteral("TemizleA"))))
        clear->trigger(); // the form's own clearing, when it has one connected
    for (const IniFile::Entry &line : lines) {
        QObject *c = nullptr;
        for (QObject *o : ownedComponents(Form)) // the form's own components, not a frame's
            if (o->objectName() == line.key) {
                c = o;
                break;
            }
        // A key with no matching component leaves c null, and qobject_cast of null yields null, so
        // that key is skipped.
        if (auto *e = qobject_cast<TZbFiltreEdit *>(c)) {
            e->setText(line.value);
        } else if (auto *n = qobject_cast<TZbFiltreCalcEdit *>(c)) {
            n->SetValue(double(SQLdenSayiCevir(line.value, 0)));
        } else if (auto *d = qobject_cast<TZbFiltreDateEdit *>(c)) {
            // Any other stored date text is ignored, and the edit keeps what the clearing left.
            if (line.value == kToday)
                d->SetDate(dateToValue(d->today()));
        }
    }
}

} // namespace zb
