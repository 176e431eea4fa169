#include "LanguageExtraction.h"

#include "ComponentOwner.h"
#include "ListSettingsFiles.h"
#include "MenuShortcuts.h"
#include "TextFile.h"
#include "ZbGenel.h"
#include "ZbLangComboBox.h"

#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QScopeGuard>

namespace zb {

void VeritabaniDilDosyasiCikarTek(const QString &DosyaAdi, QWidget *Form) {
    if (!developerMarkerExists() || !Form)
        return;
    QObject *frame = ownedComponent(Form, QStringLiteral("FR_FilterSort1"));
    auto *combo =
        qobject_cast<TZbLangComboBox *>(ownedComponent(frame ? frame : Form, QStringLiteral("ComboSIRA2")));
    if (!combo)
        return;
    QStringList skeleton = readNameValueFile(DosyaAdi).value_or(QStringList());
    addSkeletonLines(skeleton, combo->FieldList().mid(1));
    writeNameValueFile(DosyaAdi, skeleton);
}

namespace {
QList<QAction *> menuItems(const QWidget *menu) {
    QList<QAction *> out;
    for (QAction *a : menu->actions()) {
        out << a;
        if (QMenu *sub = a->menu())
            out += menuItems(sub);
    }
    return out;
}
} // namespace

void VeritabaniDilDosyasiCikarToplu(TZbGenelCmp &Genel, const QString &DosyaAdi, QMenuBar *MainMenu,
                                    QMdiArea *MdiArea) {
    QFile::remove(DosyaAdi);
    // Only a developer's machine opens every form of the program to collect their fields.
    if (!MainMenu || !developerMarkerExists())
        return;
    Genel.VeritabaniDilIslemi = true;
    // The forms stay quiet only while the run lasts, also when a form's skeleton cannot be written.
    const auto quietUntilDone = qScopeGuard([&Genel] { Genel.VeritabaniDilIslemi = false; });
    QStringList forms;
    // A menu that is rebuilt while forms open and close (a window list) may take items away.
    QList<QPointer<QAction>> items;
    for (QAction *item : menuItems(MainMenu))
        items << item;
    for (const QPointer<QAction> &item : items) {
        if (!item || !HasClickHandler(item))
            continue;
        try {
            item->trigger();
        } catch (const std::exception &) {
            // A form that fails to open does not stop the walk.
        }
        QMdiSubWindow *child = MdiArea ? MdiArea->activeSubWindow() : nullptr;
        if (!child)
            continue;
        QWidget *form = child->widget() ? child->widget() : child;
        forms << form->objectName();
        writeNameValueFile(activeFormListFile(), forms);
        QEvent notice(QEvent::Type(QEvent::User + kLanguageExtractionEvent));
        QCoreApplication::sendEvent(form, &notice);
        VeritabaniDilDosyasiCikarTek(DosyaAdi, form);
        child->close();
        QCoreApplication::processEvents();
    }
}

} // namespace zb
