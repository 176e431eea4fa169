#pragma once

#include <QPointer>
#include <QStringList>
#include <QWidget>

class QPushButton;
class QTabWidget;
class QTreeWidget;

namespace zb::backup {
class WindowServices;
}

// The log views of the management window's "Bildirimler" tab: a tab control with the backup log
// ("Yedekleme Logları") and the restore log ("Geri Yükleme Logları"), each a read-only list of
// seven columns with the newest line first, read from the program's in-memory copies of the
// logs, and a button that empties the log.
class TLogViewsPanel : public QWidget {
    Q_OBJECT
public:
    explicit TLogViewsPanel(zb::backup::WindowServices &services, QWidget *parent = nullptr);

    // Refills both lists from the program's copies (the main form's RichBackup, RichRestore).
    void Yenile();
    // Refills the backup list when backup is set, else the restore list.
    void LoglariGoster(bool backup);
    // Refills the list of the log page that is active; the window calls it whenever its log tab
    // becomes the active page. Changing the log page refills the new page's list by itself.
    void refreshActiveLog();

    // Asks "Logları silmek istediğinizden emin misiniz?"; on Yes deletes the log file and empties
    // the copy and the list. A file that cannot be deleted is reported, and the copy and the list
    // keep their lines. The two buttons call it.
    void clearLog(bool backup);

    QTabWidget *logTabs() const { return m_tabs; }
    QTreeWidget *ListBackup = nullptr;
    QTreeWidget *ListRestore = nullptr;
    QPushButton *ClearBackupButton = nullptr;
    QPushButton *ClearRestoreButton = nullptr;

    // The columns: caption and width.
    static QStringList columnCaptions();
    static QList<int> columnWidths();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    static constexpr int kStatusColumn = 6;
    QTreeWidget *makeList(const char *name);
    // Gives "Durumu" the width the other columns leave, at least its designed width.
    void fitStatusColumn(QTreeWidget *list);
    QStringList *copyOf(bool backup) const;

    QPointer<zb::backup::WindowServices> m_services;
    QTabWidget *m_tabs = nullptr;
};
