#pragma once

#include "AracRecords.h"
#include "FormHeader.h" // ImageList
#include "Prompt.h"

#include <QAction>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

#include <QMenu>

namespace zb {

class TZBFormHeader;

// A menu item of the tools menu: ItemNo is the index of its entry.
class TAraclarMenuItem : public QAction {
    Q_OBJECT
    Q_PROPERTY(int ItemNo READ ItemNo WRITE setItemNo)
public:
    using QAction::QAction;
    int ItemNo() const { return FItemNo; }
    void setItemNo(int v) { FItemNo = v; }
    bool fixedEntry = false; // an entry of Sabitler (else of Tanimlar)

private:
    int FItemNo = 0;
};

// The tools menu of external programs under a menu of the host: fixed entries declared by the
// host (their captions and hints translated; the user may change only the program and the
// shortcut) and user entries, both kept in record files.
class TZbAraclar : public ToolMenuEntries {
    Q_OBJECT
    Q_PROPERTY(QString SbtFileName READ SbtFileName WRITE setSbtFileName)
    Q_PROPERTY(QString TnmFileName READ TnmFileName WRITE setTnmFileName)
public:
    using ClickEvent = std::function<void(TAraclarMenuItem *item)>;

    explicit TZbAraclar(QObject *owner = nullptr);
    ~TZbAraclar() override;

    QString SbtFileName() const { return FSbtFileName; }
    void setSbtFileName(const QString &v) { FSbtFileName = v; }
    QString TnmFileName() const { return FTnmFileName; }
    void setTnmFileName(const QString &v) { FTnmFileName = v; }
    QMenu *MenuItem() const { return FMenuItem; }
    void setMenuItem(QMenu *menu) { FMenuItem = menu; }
    zb::ImageList *imageList() const { return FImageList; }
    void setImageList(zb::ImageList *list) { FImageList = list; }

    // Sabitler, Tanimlar and ZbGenel are the entries'; set ZbGenel before AraclarYukle.
    ClickEvent OnSbtClick;
    ClickEvent OnTnmClick;

    // Rebuilds the menu from the two files.
    Q_INVOKABLE void AraclarYukle();
    // Runs the editor, then saves both files and rebuilds the menu. False when saving failed (the
    // failure has been reported and the menu is left as it was).
    bool MenuDuzenle(TZBFormHeader *header = nullptr);

    // Reads the two files into the entries. Unreadable or damaged files are reported and kept.
    // False when a file could not be read whole.
    bool LoadItemFiles();
    // Writes both files atomically. False (and the failure reported) when one could not be
    // written; a file that could not be written keeps its old content. A file the last load could
    // not read whole (unreadable, damaged, not a file) is written over only when the user says
    // yes to the question why; otherwise it stays as it is and the result is false.
    bool SaveItemFiles();
    // Removes the menu items this component added; the host's own items stay.
    void ClearMenuItems();

    // The menu items of the last build, in menu order (the separator included).
    QList<QAction *> menuItems() const;
    // The images this component appended to the image list at the last build.
    QList<int> appendedImages() const { return m_appendedImages; }

private:
    QString tr_(const QString &text) const;
    void report(const QString &text) const;
    int ask(const PromptRequest &request) const;
    TAraclarMenuItem *addMenuItem(const TAraclarItem &item, bool fixed, int index, const QString &caption,
                                  const QString &hint, int imageIndex);

    QString FSbtFileName;
    QString FTnmFileName;
    QPointer<QMenu> FMenuItem;
    QPointer<zb::ImageList> FImageList;
    QList<QPointer<QAction>> m_items;
    QList<int> m_appendedImages;
    // Why a file was not read whole at the last load (empty: read whole, or not there).
    QString m_sbtNotWhole;
    QString m_tnmNotWhole;
};

} // namespace zb
