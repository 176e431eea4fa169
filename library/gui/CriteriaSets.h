#pragma once

// Saved filter criteria sets: the current values of a list form's filter edits kept under a name as
// one section ("<form class>|<name>") of an INI file the application names, and brought back.
// A date filter edit stores no fixed date, only a request for the current date, typed as the
// placeholder 11.11.1111.

#include <QString>

class QWidget;

namespace zb {

class TZbGenelCmp;

// Saves the form's filter values: as a new set (SectionName empty: the user is asked for its name)
// or over the set SectionName (after the user agrees). A blank name is refused with a message and
// a silent abort. Returns the section written, or an empty text when the user cancelled or
// declined. Throws FileError when the file cannot be read or written.
QString FFormPopupKriteriKaydet(TZbGenelCmp &Genel, QWidget *Form, const QString &IniFileName,
                                const QString &SectionName);
// Clears the form's filters through its action TemizleA (when it has one) and loads the set.
void FFormPopupKriteriYukle(TZbGenelCmp &Genel, QWidget *Form, const QString &IniFileName,
                            const QString &SectionName);

// The text a date filter edit shows for "today at loading time".
QString todayPlaceholder(QChar dateSeparator);

} // namespace zb
