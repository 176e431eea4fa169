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
    if (!MainMenu)
        return;
    Genel.VeritabaniDilIslemi = true;
    QStringList forms;
    for (QAction *item : menuItems(MainMenu)) {
        if (!HasClickHandler(item))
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
    Genel.VeritabaniDilIslemi = false;
}

} // namespace zb
