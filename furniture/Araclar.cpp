/*
 * Builds a tools menu of external programs inside a host menu from two record files: the one named
 * by FSbtFileName overlays the program and shortcut of the host-declared entries in Sabitler, and
 * the one named by FTnmFileName replaces the user entries in Tanimlar. AraclarYukle removes the
 * images and actions it added at the last build, reloads both files and adds one action per entry,
 * with a separator between the groups. MenuDuzenle runs the editor and rebuilds the menu only when
 * SaveItemFiles succeeds. Saving asks before writing over a file the last load could not read
 * whole, as noted in m_sbtNotWhole or m_tnmNotWhole.
 */
#include "Araclar.h"

#include "AracEditors.h"
#include "FormHeader.h"
#include "MessageBoxPrompt.h"
#include "ShortcutText.h"
#include "ZbButtons.h"
#include "ZbGenel.h"

#include <QFileIconProvider>
#include <QFileInfo>
#include <QMenu>

#include <algorithm>

namespace zb {

TZbAraclar::TZbAraclar(QObject *owner) : ToolMenuEntries(owner) {}

TZbAraclar::~TZbAraclar() {
    // The actions are children of the host menu, not of this object, so without this they would
    // outlive it.
    ClearMenuItems();
}

QString TZbAraclar::tr_(const QString &text) const {
    return ZbGenel ? ZbGenel->_(text) : text;
}

// Uses the first prompt available: ZbGenel's, then the global GenelCmp's, then a plain message
// box; returns the id of the button chosen.
int TZbAraclar::ask(const PromptRequest &request) const {
    if (ZbGenel)
        return ZbGenel->prompt().ask(request);
    if (::GenelCmp)
        return ::GenelCmp->prompt().ask(request);
    MessageBoxPrompt prompt;
    return prompt.ask(request);
}

void TZbAraclar::report(const QString &text) const {
    if (ZbGenel)
        ZbGenel->MesajBilgi(text, 1);
    else
        ShowComponentMessage(text);
}

bool TZbAraclar::LoadItemFiles() {
    // Turns false only when a file exists but is not a file or cannot be read; a missing file, an
    // empty name or a damaged file read in part leave it true.
    bool whole = true;
    // Each file's state is noted: one not read whole is not written over without the user's yes.
    auto load = [&](const QString &name, QList<TAraclarItem> *items, QString *notWhole) {
        // Cleared first, so a file that is now missing or read whole no longer makes the next save
        // ask.
        notWhole->clear();
        const QString path = name.trimmed();
        if (path.isEmpty())
            return false;
        const QFileInfo info(path);
        // A dangling symbolic link is not taken as missing: it fails the isFile test below and is
        // reported.
        if (!info.exists() && !info.isSymLink())
            return false; // nothing kept yet
        QString problem;
        if (!info.isFile()) {
            problem = tr_(QStringLiteral("Bu bir dosya değil."));
        } else if (readRecordFile(path, items, &problem)) {
            if (problem.isEmpty())
                return true;
            *notWhole = tr_(QStringLiteral("dosyası bozuk; okunabilen kayıtlar kullanıldı."));
            report(path + u' ' + *notWhole);
            return true;
        }
        // The file stays as it is, and so do the entries held so far.
        whole = false;
        *notWhole = tr_(QStringLiteral("dosyası okunamadı.")) + QStringLiteral("\r\n") + problem;
        report(path + u' ' + *notWhole);
        return false;
    };
    QList<TAraclarItem> fixed;
    if (load(FSbtFileName, &fixed, &m_sbtNotWhole)) {
        // Only the program and the shortcut of a fixed entry are the user's; the rest is declared.
        for (int i = 0; i < fixed.size() && i < Sabitler.count(); ++i) {
            Sabitler.GetItem(i).FileName = fixed.at(i).FileName;
            Sabitler.GetItem(i).ShortCut = fixed.at(i).ShortCut;
        }
    }
    QList<TAraclarItem> user;
    if (load(FTnmFileName, &user, &m_tnmNotWhole)) {
        // User entries are replaced only on a successful load; a missing or unreadable file leaves
        // the current ones in place.
        Tanimlar.ClearItems();
        for (const TAraclarItem &item : user)
            Tanimlar.AddItem() = item;
    }
    return whole;
}

bool TZbAraclar::SaveItemFiles() {
    bool ok = true;
    auto save = [&](const QString &name, const TAraclarItems &items, QString &notWhole) {
        const QString path = name.trimmed();
        // An empty file name writes nothing and is not counted as a failure.
        if (path.isEmpty())
            return;
        if (!notWhole.isEmpty()) {
            // What could not be read would be lost with the file: only the user may let it go.
            PromptRequest request;
            request.caption = TZbGenelCmp::applicationTitle() + QStringLiteral(" Soru");
            request.text = path + u' ' + notWhole + QStringLiteral("\r\n") +
                           tr_(QStringLiteral("Dosya yeniden yazılırsa okunamayan kayıtları kaybolur. "
                                              "Yine de yazılsın mı?"));
            request.icon = PromptIcon::Question;
            request.buttons = {IdYes, IdNo};
            request.defaultButton = IdNo;
            // Any answer but Yes leaves the file and its note untouched, so the next save asks
            // again.
            if (ask(request) != IdYes) {
                ok = false;
                return;
            }
        }
        QString error;
        if (!writeRecordFile(path, items.items(), &error)) {
            ok = false;
            report(path + u' ' + tr_(QStringLiteral("dosyası yazılamadı.")) + QStringLiteral("\r\n") + error);
            return;
        }
        notWhole.clear(); // the file now holds the entries whole
    };
    // Both files are always attempted; a refusal or failure on the first does not stop the second.
    save(FSbtFileName, Sabitler, m_sbtNotWhole);
    save(FTnmFileName, Tanimlar, m_tnmNotWhole);
    return ok;
}

void TZbAraclar::ClearMenuItems() {
    for (const QPointer<QAction> &action : std::as_const(m_items))
        delete action.data();
    m_items.clear();
}

QList<QAction *> TZbAraclar::menuItems() const {
    QList<QAction *> out;
    for (const QPointer<QAction> &action : m_items)
        if (action)
            out << action.data();
    return out;
}

TAraclarMenuItem *TZbAraclar::addMenuItem(const TAraclarItem &item, bool fixed, int index,
                                          const QString &caption, const QString &hint, int imageIndex) {
    // The object name joins the group and the index, e.g. the user entry at index 2 becomes
    // AraclarTanim2.
    auto *action = new TAraclarMenuItem(caption, FMenuItem);
    action->setObjectName((fixed ? QStringLiteral("AraclarSabit") : QStringLiteral("AraclarTanim")) +
                          QString::number(index));
    action->setToolTip(hint);
    action->setStatusTip(hint);
    action->setShortcut(textToShortCut(item.ShortCut));
    action->setShortcutContext(Qt::WindowShortcut);
    action->setProperty("ImageIndex", imageIndex);
    action->setProperty("Tag", -1);
    // An index of -1, or one past the list, leaves the action without an icon.
    if (FImageList && imageIndex >= 0 && imageIndex < FImageList->Count())
        action->setIcon(QIcon(FImageList->Image(imageIndex)));
    action->setItemNo(index);
    action->fixedEntry = fixed;
    // The handler is looked up at click time, so OnSbtClick and OnTnmClick may be set after the
    // build.
    connect(action, &QAction::triggered, this, [this, action, fixed] {
        const ClickEvent &event = fixed ? OnSbtClick : OnTnmClick;
        if (event)
            event(action);
    });
    FMenuItem->addAction(action);
    m_items << action;
    return action;
}

void TZbAraclar::AraclarYukle() {
    if (!FMenuItem)
        return;
    // Only the images this component appended go; the host's own images stay where they are.
    if (FImageList) {
        // Removed from the highest index down, so an index removed later is not shifted by an
        // earlier removal.
        std::sort(m_appendedImages.begin(), m_appendedImages.end(), std::greater<int>());
        for (int index : std::as_const(m_appendedImages))
            if (index < FImageList->Count())
                FImageList->Delete(index);
    }
    m_appendedImages.clear();
    ClearMenuItems();
    LoadItemFiles();

    for (int i = 0; i < Sabitler.count(); ++i) {
        const TAraclarItem &item = Sabitler.GetItem(i);
        // Captions and hints of fixed entries are translated; those of user entries below are
        // shown as typed.
        addMenuItem(item, true, i, tr_(item.Caption), tr_(item.Hint), item.ImageIndex);
    }
    if (!Tanimlar.isEmpty()) {
        auto *separator = new QAction(FMenuItem);
        separator->setSeparator(true);
        FMenuItem->addAction(separator);
        m_items << separator;
    }
    for (int j = 0; j < Tanimlar.count(); ++j) {
        const TAraclarItem &item = Tanimlar.GetItem(j);
        int image = -1;
        // A user entry gets its program file's system icon at the image list's size; a missing
        // file or a null pixmap leaves it at -1 and appends nothing.
        if (FImageList && QFileInfo(item.FileName).isFile()) {
            const QIcon icon = QFileIconProvider().icon(QFileInfo(item.FileName));
            const QPixmap picture = icon.pixmap(FImageList->Width(), FImageList->Height());
            if (!picture.isNull()) {
                image = FImageList->Add(picture);
                m_appendedImages << image;
            }
        }
        addMenuItem(item, false, j, item.Caption, item.Hint, image);
    }
}

bool TZbAraclar::MenuDuzenle(TZBFormHeader *header) {
    {
        QWidget *host = FMenuItem ? FMenuItem->parentWidget() : nullptr;
        TK_ZbAracMenuF editor(this, host ? host->window() : nullptr);
        if (header)
            editor.ZBFormHeader1->AssignComponent(header, false);
        editor.exec();
    }
    // On a failed save the menu is not rebuilt; the edited entries stay in memory and the failure
    // has been reported.
    if (!SaveItemFiles())
        return false;
    AraclarYukle();
    return true;
}

} // namespace zb
